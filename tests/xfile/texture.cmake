# Tests of the texture cache and the 3D helpers.
vz_add_test(test_texture_tga SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_texture_tga.cpp LIBS vz_xfile)
vz_add_test(test_texture SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_texture.cpp LIBS vz_xfile vz_archive)
