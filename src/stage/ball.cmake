# Balls and the shield rings around the players.
target_sources(vz_stage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Ball.cpp ${CMAKE_CURRENT_LIST_DIR}/RingEffect.cpp)
