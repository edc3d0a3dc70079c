# Tests of the screen fade on the headless device.
vz_add_test(graphics_fade_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fade.cpp LIBS vz_graphics)
