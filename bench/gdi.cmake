# GDI copies of stage start-up's kinds (picture files into surfaces, sprite cutting between
# texture formats), through the platform layer's BitBlt and StretchDIBits.
add_executable(bench_gdi ${CMAKE_CURRENT_LIST_DIR}/bench_gdi.cpp)
target_link_libraries(bench_gdi PRIVATE vz_platform benchmark::benchmark benchmark::benchmark_main vz_warnings)
target_include_directories(bench_gdi PRIVATE ${PROJECT_SOURCE_DIR}/src/platform ${PROJECT_SOURCE_DIR}/src/platform/gdi)
