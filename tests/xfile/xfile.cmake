# Tests of the X-file reader, the model loader and renderer, and the 3D math helpers.
vz_add_test(xfile_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_xfile_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/test_xfile_loader.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/test_xfile_render.cpp ${CMAKE_CURRENT_LIST_DIR}/test_xfile_math.cpp
            LIBS vz_graphics)
target_include_directories(xfile_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
