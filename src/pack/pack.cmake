# Sources of the file layer.
target_sources(vz_pack PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pelkfile.h
  ${CMAKE_CURRENT_LIST_DIR}/pelkfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pack_stdio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pelklzss.h
  ${CMAKE_CURRENT_LIST_DIR}/pelklzss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smart_array.h
  ${CMAKE_CURRENT_LIST_DIR}/smart_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pelkdir.h
  ${CMAKE_CURRENT_LIST_DIR}/pelkdir.cpp)
