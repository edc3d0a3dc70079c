# The X-file model loader and renderer, and the 3D math helpers (matrices and quaternions).
target_sources(vz_xfile PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/d3dfile.h ${CMAKE_CURRENT_LIST_DIR}/d3dfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dmath.h ${CMAKE_CURRENT_LIST_DIR}/d3dmath.cpp)
