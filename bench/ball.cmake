# A stage frame's worth of balls and wires on the headless device: the update pass (movement and
# bounces in the field's frame) and the draw pass, with the game's own records and pictures.
if(TARGET vz_app)
  add_executable(bench_balls ${CMAKE_CURRENT_LIST_DIR}/bench_balls.cpp)
  target_link_libraries(bench_balls PRIVATE vz_app vz_sound benchmark::benchmark vz_warnings)
  target_compile_definitions(bench_balls PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
  add_dependencies(bench_balls game_content)
endif()
