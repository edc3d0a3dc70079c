# Frames of the game's kind on our software renderer, against SDL2's software renderer (SDL is
# linked here for the comparison only) and a plain copy of the frame's pixels.
find_package(SDL2 REQUIRED)
add_executable(bench_raster ${CMAKE_CURRENT_LIST_DIR}/bench_raster.cpp)
target_link_libraries(bench_raster PRIVATE vz_platform SDL2::SDL2 benchmark::benchmark benchmark::benchmark_main vz_warnings)
