# GDI: regions, fonts and text on FreeType, DCs over DIB sections and surfaces, BitBlt and BMP files.
find_package(Freetype REQUIRED)
target_sources(vz_platform PRIVATE
  include/gdi.h
  gdi/gdi_objects.h gdi/pixels.h gdi/surface_dc.h
  gdi/regions.cpp gdi/objects.cpp gdi/pixels.cpp gdi/bitmaps.cpp gdi/text.cpp)
# surface_dc.h is included as "surface_dc.h" by the DirectDraw surfaces.
target_include_directories(vz_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gdi)
target_link_libraries(vz_platform PRIVATE Freetype::Freetype)
