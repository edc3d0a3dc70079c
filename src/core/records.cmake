# Comparators and the line scrambler; record files (ElasticRecord) and their typed fields
# (fields/elasticrecord, fields/elasticrecordhelper: kept in a folder of their own so that no two
# paths differ only in case), record templates and the parameter file.
target_sources(vz_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Compare.h
  ${CMAKE_CURRENT_LIST_DIR}/Compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.h
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/elasticrecordhelper.h
  ${CMAKE_CURRENT_LIST_DIR}/fields/elasticrecordhelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/elasticrecord.h
  ${CMAKE_CURRENT_LIST_DIR}/fields/elasticrecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElasticRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/ElasticRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CharTemplateSet.h
  ${CMAKE_CURRENT_LIST_DIR}/CharTemplateSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param.h
  ${CMAKE_CURRENT_LIST_DIR}/param.cpp)
