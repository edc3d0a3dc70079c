# Blits of the game's kind (full-frame copy, keyed sprites, stretches, fills) on the raster core,
# against a plain memcpy of the same bytes.
add_executable(bench_blit ${CMAKE_CURRENT_LIST_DIR}/bench_blit.cpp)
target_link_libraries(bench_blit PRIVATE vz_raster benchmark::benchmark benchmark::benchmark_main vz_warnings)
