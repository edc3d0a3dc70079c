# Fuzz target of the stage layout reader and of the objects the stage makes from a layout, with
# the game's records and pictures from the game folder that the build makes.
vz_add_fuzzer(stage_locate SOURCES ${CMAKE_CURRENT_LIST_DIR}/stage_locate.cpp
              LIBS vz_app SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/locate)
target_compile_definitions(stage_locate PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
if(TARGET game_content)
  add_dependencies(stage_locate game_content)
endif()
