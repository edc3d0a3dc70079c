# The X-file model loader and renderer, the reader of text X files behind it, and the 3D math
# helpers (matrices and quaternions).
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/xfileparser.cpp ${CMAKE_CURRENT_LIST_DIR}/d3dfile.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/d3dmath.cpp)
