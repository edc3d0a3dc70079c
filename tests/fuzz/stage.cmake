# Fuzz target of the stage layout reader.
vz_add_fuzzer(stage_locate SOURCES ${CMAKE_CURRENT_LIST_DIR}/stage_locate.cpp
              LIBS vz_stage SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/locate)
