# Bitmaps: the BMP loader (any depth, into a DIB section) and the DIB library.
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BmpLoader.cpp ${CMAKE_CURRENT_LIST_DIR}/diblib.cpp)
