# Two headless race runs on a fresh data directory: each prints exactly one line per race on
# standard output (beside the ad lines, one per ad request), and the second carries on from the
# level the first reached.
file(REMOVE_RECURSE ${DATA_DIR})
set(line "race level=([0-9]+) track=track_[0-9]+ position=[0-9]+ time=[0-9]+\\.[0-9] coins=[0-9]+\n")
foreach(run 1 2)
    execute_process(COMMAND ${PROGRAM} --headless --races 2 --seed 3 --data-dir ${DATA_DIR}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "run ${run} exited with ${result}:\n${output}\n${errors}")
    endif()
    string(REGEX REPLACE "ad (interstitial|rewarded|playable) location=[a-z_]* result=[a-z_]+\n" "" output "${output}")
    math(EXPR first "${run} * 2 - 1")
    math(EXPR second "${run} * 2")
    string(REPLACE "([0-9]+)" "${first}" want1 "${line}")
    string(REPLACE "([0-9]+)" "${second}" want2 "${line}")
    if(NOT output MATCHES "^${want1}${want2}$")
        message(FATAL_ERROR "run ${run} printed:\n${output}\nexpected levels ${first} and ${second}\n${errors}")
    endif()
endforeach()
file(REMOVE_RECURSE ${DATA_DIR})
