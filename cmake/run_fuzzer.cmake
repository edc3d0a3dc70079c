# Runs one fuzz target for a bounded time over a fresh copy of its seeds.
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
if(SEEDS AND EXISTS ${SEEDS})
  file(GLOB _seeds ${SEEDS}/*)
  if(_seeds)
    file(COPY ${_seeds} DESTINATION ${CORPUS})
  endif()
endif()
# Each target works in a folder of its own: targets that write their input to the same file name
# (the map-move ones both write dat/map.txt) must not read each other's when ctest runs them side
# by side.
set(_dir ${CORPUS}.work)
file(MAKE_DIRECTORY ${_dir})
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 ${CORPUS}
                WORKING_DIRECTORY ${_dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${rc}")
endif()
