# The sound folder of the content generator: formats, lengths, levels, loops and determinism.
vz_add_test(test_sounds SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sounds.cpp LIBS vz_content)
