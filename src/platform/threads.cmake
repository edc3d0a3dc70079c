# Threads, events, critical sections and the waits on kernel objects.
target_sources(vz_platform PRIVATE win32/threads.cpp win32/events.cpp)
