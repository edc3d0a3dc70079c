# The screen pictures (caution, logo, title, stage backgrounds, clear, ending, wallpapers) and the
# contact sheet run over a generated game folder.
vz_add_test(test_screen_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_screen_pictures.cpp
            LIBS vz_content vz_archive)
target_compile_definitions(test_screen_pictures PRIVATE VZ_CONTACTSHEET_EXE="$<TARGET_FILE:vzcontactsheet>")
add_dependencies(test_screen_pictures vzcontactsheet)
