# The message queue, input, joysticks and the single-instance mutex (plain, with fake hosts), and
# the SDL host on SDL's dummy drivers.
vz_add_test(platform_messages_test SOURCES test_messages.cpp LIBS vz_platform)

add_executable(platform_instance_probe instance_probe.cpp)
target_link_libraries(platform_instance_probe PRIVATE vz_platform vz_warnings)
vz_add_test(platform_instance_test SOURCES test_instance.cpp LIBS vz_platform)
target_compile_definitions(platform_instance_test PRIVATE VZ_INSTANCE_PROBE="$<TARGET_FILE:platform_instance_probe>")
add_dependencies(platform_instance_test platform_instance_probe)

find_package(SDL2 REQUIRED)
vz_add_test(platform_sdl_host_test SOURCES test_sdl_host.cpp LIBS vz_sdl_host SDL2::SDL2)

# SDL stays inside the SDL host, and game code (src outside src/platform) includes only the
# platform's public headers: neither its internal folders nor the host's and the tests' headers.
set(_vz_check ${PROJECT_SOURCE_DIR}/cmake/check_confined.cmake)
add_test(NAME platform_confined
         COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/src -DPLATFORM=${PROJECT_SOURCE_DIR}/src/platform
                 -DSDL=${PROJECT_SOURCE_DIR}/src/platform/sdl -P ${_vz_check})
# The check itself notices a source that breaks each rule.
foreach(_leak sdl_leak host_leak internal_leak)
  add_test(NAME platform_confined_catches_${_leak}
           COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/data/${_leak} -DPLATFORM=/nonexistent
                   -DSDL=/nonexistent -P ${_vz_check})
  set_tests_properties(platform_confined_catches_${_leak} PROPERTIES WILL_FAIL TRUE)
endforeach()
