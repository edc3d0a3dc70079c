# Tests of the render-state blocks and the green fill on the headless device.
vz_add_test(graphics_renderstate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_renderstate.cpp LIBS vz_graphics)
