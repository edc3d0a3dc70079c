# Reading a layout of a great many object lines past the bound: time, peak heap and what is kept.
add_executable(bench_locate ${CMAKE_CURRENT_LIST_DIR}/bench_locate.cpp)
target_link_libraries(bench_locate PRIVATE vz_stage benchmark::benchmark vz_warnings)
