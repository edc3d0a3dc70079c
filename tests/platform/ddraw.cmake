# Tests of the surfaces and blits (vz_raster alone) and of DirectDraw over them.
vz_add_test(raster_blit_test SOURCES test_blit.cpp LIBS vz_raster)
vz_add_test(platform_ddraw_test SOURCES test_ddraw.cpp LIBS vz_platform)
