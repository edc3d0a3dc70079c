# The archive tool: pelkpack makes archives of folders (the content build ships folders with
# it), lists and unpacks them. vz_archive holds its code for the tests, seeds and benchmarks.
add_library(vz_archive STATIC ${CMAKE_CURRENT_LIST_DIR}/archive.cpp ${CMAKE_CURRENT_LIST_DIR}/archive.h)
target_include_directories(vz_archive PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vz_archive PUBLIC vz_pack PRIVATE vz_warnings)

add_executable(pelkpack ${CMAKE_CURRENT_LIST_DIR}/pelkpack.cpp)
target_link_libraries(pelkpack PRIVATE vz_archive vz_warnings)
