# The effect library: effect base and registry, explosion, spray, rings, and the debris particle.
target_sources(vz_graphics PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffect.h
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffectDraw.h
  ${CMAKE_CURRENT_LIST_DIR}/VPXSprayEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXBombEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXRingEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebrisParticle.h
  ${CMAKE_CURRENT_LIST_DIR}/DebrisParticle.cpp)
