# The DirectX file interface: the reader of text X files (objects, members, children, references,
# and refusals of bad input). Its fixtures are the X files of tests/xfile/data.
vz_add_test(platform_dxfile_test SOURCES test_dxfile.cpp LIBS vz_platform)
