# Fuzz target of GDI's BMP reader (LoadImageA) and the drawing of what it loads. GDI's sources are
# built into the target (rather than taken from vz_platform) so that they carry the fuzzer's
# coverage instrumentation and guide it.
set(_vz_gdi_src ${PROJECT_SOURCE_DIR}/src/platform/gdi)
find_package(Freetype REQUIRED)
vz_add_fuzzer(gdi_bmp_fuzz
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bmp.cpp ${_vz_gdi_src}/bitmaps.cpp ${_vz_gdi_src}/pixels.cpp
                      ${_vz_gdi_src}/objects.cpp ${_vz_gdi_src}/regions.cpp ${_vz_gdi_src}/text.cpp
              LIBS vz_platform vz_raster Freetype::Freetype
              SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/gdi_bmp)
target_include_directories(gdi_bmp_fuzz PRIVATE ${_vz_gdi_src} ${PROJECT_SOURCE_DIR}/src/platform/win32)
