# Two headless runs on a fresh data directory: both exit cleanly, the second sees the first's boot.
file(REMOVE_RECURSE ${DATA_DIR})
foreach(run 1 2)
    execute_process(COMMAND ${PROGRAM} --headless --frames 120 --seed 7 --data-dir ${DATA_DIR}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "run ${run} exited with ${result}:\n${output}\n${errors}")
    endif()
    if(NOT output MATCHES "boot ${run}, 120 frames")
        message(FATAL_ERROR "run ${run} printed:\n${output}\n${errors}")
    endif()
endforeach()
file(REMOVE_RECURSE ${DATA_DIR})
