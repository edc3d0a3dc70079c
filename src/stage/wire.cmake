# Wires and wire types.
target_sources(vz_stage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Wire.cpp ${CMAKE_CURRENT_LIST_DIR}/WireType.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/WireImages.cpp)
