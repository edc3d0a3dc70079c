# The automatic player: every stage played through by keys, and the replay of a recorded play.
foreach(_t autoplay replay)
  vz_add_test(stage_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
              LIBS vz_app vz_sound LABELS stage autoplay)
  target_include_directories(stage_${_t}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics
                             ${PROJECT_SOURCE_DIR}/tests/scenes)
  target_compile_definitions(stage_${_t}_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
  add_dependencies(stage_${_t}_test game_content)
endforeach()
# Sanitizer builds run about three times slower: they play stage 1 only.
if(VZ_SANITIZE)
  target_compile_definitions(stage_autoplay_test PRIVATE VZ_AUTOPLAY_SHORT=1)
endif()
