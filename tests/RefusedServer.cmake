# A launch with a server URL the game may not send to stops before start-up with exit code 2 and
# says why; nothing is written to the data directory.
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${PROGRAM} --headless --races 1 --data-dir ${DATA_DIR} --server ${URL}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 2)
    message(FATAL_ERROR "--server ${URL}: exit code ${rc}, expected 2 (${err})")
endif()
if(NOT err MATCHES "--server")
    message(FATAL_ERROR "--server ${URL}: the refusal gives no reason: ${err}")
endif()
if(EXISTS ${DATA_DIR})
    message(FATAL_ERROR "--server ${URL}: the refused launch touched ${DATA_DIR}")
endif()
