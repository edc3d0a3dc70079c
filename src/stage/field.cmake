# The field: blocks and the block grid, gates, ground wipers, enemies and the frame effect.
target_sources(vz_stage PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroundWiper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Enemy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameEffect.cpp)
