# cmake -DROOT=<folder> -DPLATFORM=<folder> -DSDL=<folder> -P check_confined.cmake
# Fails when a source under ROOT breaks the platform layer's walls:
#  - outside SDL (the SDL host), a source includes an SDL header or calls SDL;
#  - outside PLATFORM (that is, in game code), a source includes an internal folder of the
#    platform layer (raster/, audio/, d3d/, ddraw/, dxfile/, entry/, gdi/, sdl/, win32/) or one of
#    the headers meant for the host and the tests only (platform_host.h, platform_testing.h,
#    audio_testing.h, sdl_host.h, sdl_audio.h). Game code includes the headers of
#    src/platform/include and nothing else of the platform.
file(GLOB_RECURSE _sources ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.c ${ROOT}/*.cc ${ROOT}/*.cpp ${ROOT}/*.inl)
set(_internal "(raster|audio|d3d|ddraw|dxfile|entry|gdi|sdl|win32)/")
set(_host "(platform_host|platform_testing|audio_testing|sdl_host|sdl_audio)\\.h")
set(_found "")
foreach(_file IN LISTS _sources)
  string(FIND "${_file}" "${SDL}/" _in_sdl)
  if(NOT _in_sdl EQUAL 0)
    file(STRINGS ${_file} _lines REGEX "(#[ \t]*include[ \t]*[<\"]SDL)|(^|[^A-Za-z0-9_])SDL_[A-Za-z]")
    if(_lines)
      list(APPEND _found "${_file}: SDL outside the SDL host: ${_lines}")
    endif()
  endif()
  string(FIND "${_file}" "${PLATFORM}/" _in_platform)
  if(NOT _in_platform EQUAL 0)
    file(STRINGS ${_file} _lines REGEX "#[ \t]*include[ \t]*[<\"](${_internal}|([^\">]*/)?${_host})")
    if(_lines)
      list(APPEND _found "${_file}: game code includes platform internals: ${_lines}")
    endif()
  endif()
endforeach()
list(LENGTH _sources _count)
if(_found)
  string(REPLACE ";" "\n" _report "${_found}")
  message(FATAL_ERROR "${_report}")
endif()
message(STATUS "${_count} sources checked: SDL only in ${SDL}, platform internals only in ${PLATFORM}")
