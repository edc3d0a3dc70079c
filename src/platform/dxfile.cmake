# The DirectX file interface (DirectXFileCreate and its objects) over our reader of text X files.
target_sources(vz_platform PRIVATE include/dxfile.h dxfile/xfileparser.cpp)
