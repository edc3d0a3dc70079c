# The graphics device and the surface and bitmap helpers.
target_sources(vz_graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util_surface.h
  ${CMAKE_CURRENT_LIST_DIR}/util_surface.cpp)
