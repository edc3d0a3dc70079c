# Fuzz targets of the bitmap readers: the BMP loader, the DIB loader and the texture cache's TGA reader.
vz_add_fuzzer(bitmaps_bmp_loader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmaps_bmp_loader.cpp LIBS vz_graphics
              SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/bmp_loader)
vz_add_fuzzer(bitmaps_dib_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmaps_dib.cpp LIBS vz_graphics
              SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/dib)
vz_add_fuzzer(bitmaps_tga_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmaps_tga.cpp LIBS vz_xfile
              SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/tga)
