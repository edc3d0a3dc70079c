# Timers, slot arrays, render sets, utilities and CPU detection.
vz_add_test(test_timer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_timer.cpp LIBS vz_core)
vz_add_test(test_vpxarray SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vpxarray.cpp LIBS vz_core)
vz_add_test(test_renderset SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_renderset.cpp LIBS vz_core)
vz_add_test(test_util SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_util.cpp LIBS vz_core)
vz_add_test(test_cpuinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cpuinfo.cpp LIBS vz_core)
