# The effect library and the debris particle.
vz_add_test(test_effect_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_effect_core.cpp LIBS vz_effect)
vz_add_test(test_effect_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_effect_draw.cpp LIBS vz_effect)
vz_add_test(test_debris_particle SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_debris_particle.cpp LIBS vz_effect)
