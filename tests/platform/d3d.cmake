# Tests of Direct3D on the software rasterizer: the pipeline alone (vz_raster) and the device.
vz_add_test(platform_pipeline_test SOURCES test_pipeline.cpp LIBS vz_raster)
vz_add_test(platform_d3d_device_test SOURCES test_d3d_device.cpp LIBS vz_platform)
# The fast paths of the rasterizer and the blits against the reference path, pixel for pixel.
vz_add_test(raster_paths_test SOURCES test_raster_paths.cpp LIBS vz_raster)
# What the device tells on the debug output about requests the rasterizer does not honour.
vz_add_test(platform_d3d_ignored_test SOURCES test_d3d_ignored.cpp LIBS vz_platform)
