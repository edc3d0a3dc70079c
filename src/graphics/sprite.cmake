# Sprites, big sprites and plane surfaces.
target_sources(vz_graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigSprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaneSurface.cpp)
