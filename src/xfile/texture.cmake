# The texture cache and the 3D helpers.
target_sources(vz_xfile PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/d3dtextr.h ${CMAKE_CURRENT_LIST_DIR}/d3dtextr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dutil.h ${CMAKE_CURRENT_LIST_DIR}/d3dutil.cpp)
