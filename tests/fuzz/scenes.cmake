# Fuzz targets of the screens' own files: the map move's map and flags files, and the clear
# screen's message reader.
vz_add_fuzzer(scenes_map_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenes_map.cpp
              LIBS vz_app SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/scenes_map)
vz_add_fuzzer(scenes_flags_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenes_flags.cpp
              LIBS vz_app SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/scenes_flags)
vz_add_fuzzer(scenes_messages_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenes_messages.cpp
              LIBS vz_app SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/scenes_messages)
