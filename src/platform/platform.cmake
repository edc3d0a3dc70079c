# Sources of the platform layer (the targets are made in CMakeLists.txt).
target_sources(vz_platform PRIVATE
  include/win32.h include/user32.h include/debugheap.h include/processor.h
  include/direct3d.h include/platform_testing.h include/platform_host.h
  win32/handles.cpp win32/paths.cpp win32/files.cpp win32/time.cpp win32/debug.cpp
  win32/strings.cpp win32/debugheap.cpp win32/processor.cpp win32/system.cpp win32/d3dtypes.cpp
  win32/windows.cpp win32/controls.cpp win32/dialogs.cpp)
target_include_directories(vz_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32)

target_sources(vz_platform_entry PRIVATE entry/main.cpp)
