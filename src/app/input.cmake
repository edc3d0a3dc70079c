# The game code of the application frame: input.
add_library(vz_app STATIC ${CMAKE_CURRENT_LIST_DIR}/Input.cpp)
target_include_directories(vz_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_app PUBLIC vz_graphics vz_platform PRIVATE vz_warnings)
