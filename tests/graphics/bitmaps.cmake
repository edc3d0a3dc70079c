# Tests of the bitmap classes: the BMP loader and the DIB library.
vz_add_test(test_bmploader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bmploader.cpp LIBS vz_graphics vz_archive)
vz_add_test(test_dib SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dib.cpp LIBS vz_graphics vz_archive)
