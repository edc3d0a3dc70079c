# Sources of the effect library and the debris particle.
target_sources(vz_effect PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffect.h
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXEffectDraw.h
  ${CMAKE_CURRENT_LIST_DIR}/VPXSprayEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXBombEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VPXRingEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebrisParticle.h
  ${CMAKE_CURRENT_LIST_DIR}/DebrisParticle.cpp)
