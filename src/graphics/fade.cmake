# The screen fade.
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Fade.cpp)
