# The drawing classes: vz_graphics holds the sprites, big sprites, bitmaps, plane surfaces and the
# other classes of this folder, the texture cache and 3D helpers of src/xfile, the effect library
# of src/effect, and the surface and bitmap helpers of the core's util (which make text sprites
# and so stand above the sprites). Each module's fragment adds its sources.
add_library(vz_graphics STATIC ${PROJECT_SOURCE_DIR}/src/core/util.h)
set_target_properties(vz_graphics PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_graphics PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_graphics PUBLIC vz_records vz_core vz_pack vz_platform PRIVATE vz_warnings)
