# Tests of the graphics device, the shared drawing fixture and the surface helpers.
vz_add_test(graphics_device_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device.cpp LIBS vz_graphics)
vz_add_test(graphics_util_surface_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_util_surface.cpp
            LIBS vz_graphics vz_archive)
