# Threads, events, critical sections and waits of the platform layer.
vz_add_test(platform_threads_test SOURCES test_threads.cpp LIBS vz_platform LABELS tsan)
