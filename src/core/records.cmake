# Comparators and the line scrambler (core), record files, record templates and the parameter
# file (records, over the file layer).
target_sources(vz_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Compare.h
  ${CMAKE_CURRENT_LIST_DIR}/Compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.h
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.cpp)
target_sources(vz_records PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/elasticrecordhelper.h
  ${CMAKE_CURRENT_LIST_DIR}/elasticrecordhelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elasticrecord.h
  ${CMAKE_CURRENT_LIST_DIR}/elasticrecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElasticRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/ElasticRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharTemplateSet.h
  ${CMAKE_CURRENT_LIST_DIR}/CharTemplateSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param.h
  ${CMAKE_CURRENT_LIST_DIR}/param.cpp)
