# The busiest stage frame (update and draw through the real platform layer), in one run with
# bench_raster's frames and its plain frame copy.
if(TARGET vz_app)
  add_executable(bench_stage ${CMAKE_CURRENT_LIST_DIR}/bench_stage.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_raster.cpp)
  target_link_libraries(bench_stage PRIVATE vz_app vz_sound vz_platform SDL2::SDL2 benchmark::benchmark
                                            benchmark::benchmark_main vz_warnings)
  target_compile_definitions(bench_stage PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
  add_dependencies(bench_stage game_content)
endif()
