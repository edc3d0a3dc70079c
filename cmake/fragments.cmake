# Each source folder keeps its build rules in small fragments (one per module), so that modules
# can be added side by side without touching one shared list.
macro(vz_include_fragments)
  file(GLOB _vz_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _vz_fragments)
  foreach(_f IN LISTS _vz_fragments)
    include(${_f})
  endforeach()
endmacro()

# vz_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [OWN_FOLDERS]
#             [TIMEOUT <seconds>])
# A GoogleTest executable whose tests ctest runs one by one, from a scratch folder of its own.
# The tests of one executable share that folder, so they hold a lock on it and never overlap;
# different executables still run side by side. The folder is the tests' runtime folder too, so the
# single-instance lock files and sockets they make stay in it; the tests of the single-instance
# guard itself make a short private runtime folder of their own instead (tests/platform/
# runtime_folder.h), as a work folder's path may be too long for a socket address or open to the
# group. With OWN_FOLDERS each test makes a folder of its own inside the scratch folder and works
# there, so they need no lock and run side by side too. TIMEOUT ends a test that runs longer (a
# hang) sooner than ctest's own limit would.
function(vz_add_test name)
  cmake_parse_arguments(T "OWN_FOLDERS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock vz_warnings)
  set(_work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${_work})
  set(_extra RESOURCE_LOCK ${name})
  if(T_OWN_FOLDERS)
    set(_extra)
  endif()
  if(T_TIMEOUT)
    list(APPEND _extra TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${_work} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VZ_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${_extra}
                                  ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=set:${_work}"
                                  LABELS "${T_LABELS}")
endfunction()
