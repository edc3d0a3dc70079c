# Tests of the archive tool.
vz_add_test(test_tool_pelkpack SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pelkpack.cpp LIBS vz_archive)
target_include_directories(test_tool_pelkpack PRIVATE ${PROJECT_SOURCE_DIR}/tests/pack)
target_compile_definitions(test_tool_pelkpack PRIVATE PELKPACK_EXE="$<TARGET_FILE:pelkpack>")
add_dependencies(test_tool_pelkpack pelkpack)
