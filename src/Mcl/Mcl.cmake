# Sources of the thread and lock classes.
target_sources(vz_mcl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CMclKernel.h ${CMAKE_CURRENT_LIST_DIR}/CMclKernel.cpp)
