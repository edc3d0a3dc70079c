# The platform layer: our stand-in for the Windows interfaces the game calls.
# vz_platform: kernel32/user32/gdi/winmm subsets in plain C++ (no SDL here).
# vz_platform_entry: the program's main(), which enters the game's WinMain.
add_library(vz_platform STATIC include/win32.h)
set_target_properties(vz_platform PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(vz_platform PRIVATE vz_warnings)

add_library(vz_platform_entry OBJECT)
target_link_libraries(vz_platform_entry PUBLIC vz_platform PRIVATE vz_warnings)

# vz_raster: surfaces, blits and the triangle pipeline of the software renderer, in plain C++ with
# no dependency at all (included as "raster/....h").
add_library(vz_raster STATIC raster/surface.h)
set_target_properties(vz_raster PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_raster PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vz_raster PRIVATE vz_warnings)
target_link_libraries(vz_platform PUBLIC vz_raster)
