# Direct3D 7 on our software rasterizer: the triangle pipeline (plain C++, in vz_raster) and the
# COM-style Direct3D objects over it (vz_platform), which DirectDraw hands out on
# QueryInterface(IID_IDirect3D7).
target_sources(vz_raster PRIVATE
  raster/pipeline.h raster/pipeline.cpp raster/pipeline_raster.cpp)
target_sources(vz_platform PRIVATE
  include/direct3d.h include/d3dx.h
  d3d/d3d_internal.h d3d/device.h d3d/device.cpp d3d/direct3d.cpp d3d/d3dx.cpp)
target_include_directories(vz_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/d3d)
