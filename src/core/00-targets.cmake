# Core services: vz_core (timers, slot arrays, render sets, diagnostics, utilities, comparators,
# the line scrambler) and vz_records (record files, record templates, the parameter file), which
# reads through the file layer of vz_pack. Each module's fragment adds its sources.
add_library(vz_core STATIC debug.h)
set_target_properties(vz_core PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(vz_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_core PUBLIC vz_platform PRIVATE vz_warnings)

add_library(vz_records STATIC debug.h)
set_target_properties(vz_records PROPERTIES LINKER_LANGUAGE CXX)
target_link_libraries(vz_records PUBLIC vz_core vz_pack PRIVATE vz_warnings)
