# The message queue, input, joysticks and the single-instance mutex (plain, with fake hosts), and
# the SDL host on SDL's dummy drivers.
vz_add_test(platform_messages_test SOURCES test_messages.cpp LIBS vz_platform)

add_executable(platform_instance_probe instance_probe.cpp)
target_link_libraries(platform_instance_probe PRIVATE vz_platform vz_warnings)
vz_add_test(platform_instance_test SOURCES test_instance.cpp LIBS vz_platform)
target_compile_definitions(platform_instance_test PRIVATE VZ_INSTANCE_PROBE="$<TARGET_FILE:platform_instance_probe>")
add_dependencies(platform_instance_test platform_instance_probe)

find_package(SDL2 REQUIRED)
vz_add_test(platform_sdl_host_test SOURCES test_sdl_host.cpp LIBS vz_sdl_host vz_platform SDL2::SDL2)

# SDL stays inside the SDL host: no other source of the game or the platform layer names it.
add_test(NAME platform_sdl_confined
         COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -DALLOWED=${PROJECT_SOURCE_DIR}/src/platform/sdl
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_sdl_confined.cmake)
# The check itself notices a source that does.
add_test(NAME platform_sdl_confined_catches_a_leak
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/data/sdl_leak -DALLOWED=/nonexistent
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_sdl_confined.cmake)
set_tests_properties(platform_sdl_confined_catches_a_leak PROPERTIES WILL_FAIL TRUE)
