# Tests of the platform layer.
vz_add_test(platform_files_test SOURCES test_files.cpp LIBS vz_platform)
vz_add_test(platform_basics_test SOURCES test_basics.cpp test_rand_headers.cpp LIBS vz_platform)
vz_add_test(platform_windows_test SOURCES test_windows.cpp LIBS vz_platform)

# The entry point runs a probe program whose WinMain reports what it was given.
add_executable(platform_entry_probe entry_probe.cpp)
target_link_libraries(platform_entry_probe PRIVATE vz_platform_entry vz_platform vz_warnings)
vz_add_test(platform_entry_test SOURCES test_entry.cpp LIBS vz_platform)
target_compile_definitions(platform_entry_test PRIVATE VZ_ENTRY_PROBE="$<TARGET_FILE:platform_entry_probe>")
add_dependencies(platform_entry_test platform_entry_probe)
