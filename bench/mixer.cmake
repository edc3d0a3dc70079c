# The DirectSound mixer at the game's worst load: every effect and the music playing at once.
add_executable(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/bench_mixer.cpp)
target_link_libraries(bench_mixer PRIVATE vz_audio benchmark::benchmark benchmark::benchmark_main vz_warnings)
