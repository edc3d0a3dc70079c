# The thread and lock classes.
vz_add_test(mcl_test SOURCES test_mcl.cpp LIBS vz_mcl LABELS tsan)
