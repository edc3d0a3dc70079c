# The stage pictures of the content generator: names, sizes, cell layouts, keying and determinism.
vz_add_test(test_stage_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stage_pictures.cpp LIBS vz_content)
