# Tests of GDI: regions and fonts, drawing between DIB sections and surfaces, BMP files and text,
# and the row paths of its copies against the pixel-by-pixel path.
vz_add_test(platform_gdi_test SOURCES test_gdi.cpp LIBS vz_platform)
vz_add_test(platform_gdi_draw_test SOURCES test_gdi_draw.cpp gdi_test_util.h LIBS vz_platform)
target_include_directories(platform_gdi_draw_test PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/gdi)
vz_add_test(platform_gdi_text_test SOURCES test_gdi_text.cpp gdi_test_util.h LIBS vz_platform)
target_include_directories(platform_gdi_text_test PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/gdi)
vz_add_test(platform_gdi_rows_test SOURCES test_gdi_rows.cpp gdi_test_util.h LIBS vz_platform)
target_include_directories(platform_gdi_rows_test PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/gdi)
