# The file layer: the file object with pack archives, LZSS, the stdio-like functions and shared
# arrays, and the archive directory walker.
add_library(vz_pack STATIC ${CMAKE_CURRENT_SOURCE_DIR}/../core/debug.h)
set_target_properties(vz_pack PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_pack PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_pack PUBLIC vz_core vz_platform PRIVATE vz_warnings)
