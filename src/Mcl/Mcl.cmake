# The thread and lock classes over the platform's kernel objects (included as "Mcl/CMclKernel.h").
add_library(vz_mcl STATIC CMclKernel.h CMclKernel.cpp)
target_include_directories(vz_mcl PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_mcl PUBLIC vz_platform PRIVATE vz_warnings)
