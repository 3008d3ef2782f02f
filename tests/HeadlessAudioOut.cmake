# The run's mix as WAV: a race from the same seed on fresh data writes the same file, and the file
# holds sound.
file(MAKE_DIRECTORY ${DATA_DIR})
foreach(run a b)
    file(REMOVE_RECURSE ${DATA_DIR}/${run})
    execute_process(COMMAND ${PROGRAM} --headless --races 1 --seed 7 --data-dir ${DATA_DIR}/${run}
                            --audio-out ${DATA_DIR}/${run}.wav
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "run ${run} exited with ${status}")
    endif()
    file(SHA256 ${DATA_DIR}/${run}.wav digest_${run})
endforeach()
if(NOT digest_a STREQUAL digest_b)
    message(FATAL_ERROR "the same seed wrote two different files")
endif()
file(SIZE ${DATA_DIR}/a.wav bytes)
if(bytes LESS 480000)
    message(FATAL_ERROR "the file holds ${bytes} bytes, less than a race's sound")
endif()
file(READ ${DATA_DIR}/a.wav header LIMIT 12 HEX)
if(NOT header MATCHES "^52494646........57415645$")
    message(FATAL_ERROR "not a RIFF WAVE file: ${header}")
endif()
# Five seconds in, the race's countdown and music are playing.
file(READ ${DATA_DIR}/a.wav samples OFFSET 960044 LIMIT 96000 HEX)
if(NOT samples MATCHES "[1-9a-f]")
    message(FATAL_ERROR "the race is silent")
endif()
