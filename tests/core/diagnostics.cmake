# Diagnostics: debug output routing, log files, debug windows, debug primitives, heap checkpoints.
vz_add_test(test_debug
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_debug_output.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_debug_window.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_debug_prim.cpp
  LIBS vz_core)
