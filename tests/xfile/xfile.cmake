# Tests of the model loader and renderer and the 3D math helpers (the X-file reader under them is
# the platform's DirectX file interface, tested in tests/platform).
vz_add_test(xfile_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_xfile_loader.cpp ${CMAKE_CURRENT_LIST_DIR}/test_xfile_render.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_xfile_math.cpp
            LIBS vz_xfile)
target_include_directories(xfile_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
