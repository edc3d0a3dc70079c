# The game's hand-written data and the built game folder: records, parameters, stage layouts,
# the map and message files, the files the stages name, and the ending's archive.
vz_add_test(test_content_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_data.cpp LIBS vz_core)
target_compile_definitions(test_content_data PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
# The checks read the game folder that the content build fills.
add_dependencies(test_content_data game_content)
