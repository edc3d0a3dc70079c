# Tests of the sprites, big sprites and plane surfaces.
vz_add_test(graphics_sprite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sprite.cpp
  LIBS vz_graphics)
vz_add_test(graphics_bigsprite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bigsprite.cpp
  LIBS vz_graphics)
vz_add_test(graphics_planesurface_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_planesurface.cpp
  LIBS vz_graphics)
