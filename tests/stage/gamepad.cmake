# A gamepad plays the stage: SDL's virtual joysticks read through the SDL host on SDL's dummy
# drivers, on the whole-stage fixture.
find_package(SDL2 REQUIRED)
vz_add_test(stage_gamepad_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamepad.cpp
            LIBS vz_app vz_sound vz_sdl_host SDL2::SDL2 LABELS stage)
vz_use_game_folder(stage_gamepad_test)
target_include_directories(stage_gamepad_test PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/sdl)
