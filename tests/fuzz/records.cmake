# Fuzz targets of the record-file reader and the parameter file.
vz_add_fuzzer(records_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_reader.cpp
              LIBS vz_core SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/record)
vz_add_fuzzer(records_param SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_param.cpp
              LIBS vz_core SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/param)
