# Surfaces and blits of the software renderer (vz_raster), and DirectDraw 7 over them (vz_platform).
target_sources(vz_raster PRIVATE raster/surface.h raster/surface.cpp raster/blit.h raster/blit.cpp)
target_sources(vz_platform PRIVATE
  include/com.h include/directdraw.h
  ddraw/ddraw_internal.h ddraw/ddraw_objects.h
  ddraw/directdraw.cpp ddraw/surface.cpp ddraw/clipper.cpp ddraw/formats.cpp)
