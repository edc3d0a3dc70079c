# The render-state blocks and the green surface fill.
target_sources(vz_graphics PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RenderStateBlock.cpp)
