# Benchmarks of the file layer: LZSS Decode against zlib's inflate of the same data (zlib is here
# for comparison only), and loading a member from an archive against loading the file from disk.
find_package(ZLIB REQUIRED)
add_executable(bench_pack ${CMAKE_CURRENT_LIST_DIR}/bench_pack.cpp)
target_link_libraries(bench_pack PRIVATE vz_pack vz_archive benchmark::benchmark ZLIB::ZLIB vz_warnings)
