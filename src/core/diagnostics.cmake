# Diagnostics: debugger print, flag-routed output, log files, debug windows, debug primitives and
# debug-heap checkpoints.
target_sources(vz_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debugwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debugprim.h
  ${CMAKE_CURRENT_LIST_DIR}/debugprim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memorycheck.h
  ${CMAKE_CURRENT_LIST_DIR}/memorycheck.cpp)
