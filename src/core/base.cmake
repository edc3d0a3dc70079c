# Timers, slot arrays, render sets, the vector and matrix toolkit, utilities and CPU detection.
target_sources(vz_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timer.h
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vpxarray.h
  ${CMAKE_CURRENT_LIST_DIR}/renderset.h
  ${CMAKE_CURRENT_LIST_DIR}/vpxmath.h
  ${CMAKE_CURRENT_LIST_DIR}/vpxmath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/util.h
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpuinfo.h
  ${CMAKE_CURRENT_LIST_DIR}/cpuinfo.cpp)
