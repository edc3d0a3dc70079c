# vzcontactsheet <gameDir> <outDir>: one labelled PNG per screen with every picture of a game
# folder (and mock-ups of the title, logo, clear and ending screens), to look at all the art at once.
add_executable(vzcontactsheet ${CMAKE_CURRENT_LIST_DIR}/contactsheet/contactsheet.cpp)
target_link_libraries(vzcontactsheet PRIVATE vz_content vz_archive vz_warnings)
