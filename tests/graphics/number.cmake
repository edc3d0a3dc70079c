# Tests of the number displays on the headless device.
vz_add_test(graphics_number_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_number.cpp LIBS vz_graphics)
