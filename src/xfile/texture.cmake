# The texture cache and the 3D helpers.
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/d3dtextr.cpp ${CMAKE_CURRENT_LIST_DIR}/d3dutil.cpp)
