# Fuzz targets of the file layer: the archive reader and LZSS.
vz_add_fuzzer(pack_archive_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_archive.cpp
              LIBS vz_pack SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/archive)
vz_add_fuzzer(pack_lzss_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_lzss.cpp
              LIBS vz_pack SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/lzss)
