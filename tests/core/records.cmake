# Record files and templates, the parameter file, comparators and the line scrambler.
vz_add_test(test_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_record_fields.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_record_file.cpp
  LIBS vz_core)
vz_add_test(test_param SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_param.cpp LIBS vz_core)
vz_add_test(test_compare SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_compare.cpp LIBS vz_core)
vz_add_test(test_scrambler SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scrambler.cpp LIBS vz_core)
