# Fuzz target of the X-file reader and the model loader over it.
vz_add_fuzzer(xfile_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/xfile_reader.cpp
              LIBS vz_xfile SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/xfile)
