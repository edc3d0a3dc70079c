# Tests of the input: key sets, joysticks and player modes over a fake event host.
vz_add_test(app_input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_input.cpp LIBS vz_app)
