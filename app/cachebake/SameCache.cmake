# Bakes the server cache into a scratch file and checks that it is the committed one byte for byte.
#   cmake -DPROGRAM=<cachebake> -DOUT=<scratch file> -DCOMMITTED=<assets/cache/...bytes> -P SameCache.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE "${OUT}")
execute_process(COMMAND "${PROGRAM}" --out "${OUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cachebake failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${COMMITTED}" RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${COMMITTED} differs from what cachebake writes; run cachebake and commit the file")
endif()
