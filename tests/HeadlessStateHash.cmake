# One headless run on a fresh data directory must end in the committed state hash: the same seed
# gives the same races bit for bit, on any machine and at any optimisation level.
#   cmake -DPROGRAM=<skidline> -DDATA_DIR=<dir> -DEXPECTED_HASH=<16 hex digits> -P HeadlessStateHash.cmake
file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR})
execute_process(COMMAND ${PROGRAM} --headless --races 2 --seed 7 --data-dir ${DATA_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${DATA_DIR})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "exited with ${result}:\n${output}\n${errors}")
endif()
if(NOT errors MATCHES "state hash ([0-9a-f]+)\n$")
    message(FATAL_ERROR "no state hash on the last line of standard error:\n${errors}")
endif()
set(hash ${CMAKE_MATCH_1})
if(NOT hash STREQUAL EXPECTED_HASH)
    message(FATAL_ERROR "state hash ${hash}, expected ${EXPECTED_HASH}: a change moved the game's "
        "state; if it is meant to, commit the new value with a reason\n${output}")
endif()
