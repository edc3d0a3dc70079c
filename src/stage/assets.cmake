# What every stage shares for the whole run: the pictures loaded at start-up and the singletons.
target_sources(vz_stage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/StageAssets.h ${CMAKE_CURRENT_LIST_DIR}/StageAssets.cpp)
