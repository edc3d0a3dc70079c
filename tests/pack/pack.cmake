# Tests of the file layer.
vz_add_test(test_pack_lzss SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lzss.cpp LIBS vz_pack vz_archive)
vz_add_test(test_pack_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pelkfile.cpp LIBS vz_pack vz_archive)
vz_add_test(test_pack_stdio SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pack_stdio.cpp LIBS vz_pack vz_archive)
vz_add_test(test_pack_dir SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pelkdir.cpp LIBS vz_pack vz_archive)
