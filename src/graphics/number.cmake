# The number displays and the frame-rate display.
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Number.cpp)
