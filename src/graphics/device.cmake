# The graphics device and the surface and bitmap helpers of the core's util.
target_sources(vz_graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsDevice.cpp
  ${PROJECT_SOURCE_DIR}/src/core/util_surface.cpp)
