# Runs trackgen into a scratch folder and checks that it wrote the committed catalogue byte for byte.
#   cmake -DPROGRAM=<trackgen> -DOUT=<scratch folder> -DCATALOGUE=<assets/tracks> -P SameCatalogue.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" --out "${OUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "trackgen failed: ${status}")
endif()

file(GLOB written RELATIVE "${OUT}" "${OUT}/*.json")
file(GLOB committed RELATIVE "${CATALOGUE}" "${CATALOGUE}/*.json")
list(SORT written)
list(SORT committed)
if(NOT written STREQUAL committed)
    message(FATAL_ERROR "trackgen wrote ${written}; the catalogue holds ${committed}")
endif()
foreach(name IN LISTS written)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${CATALOGUE}/${name}"
        RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "${name} differs from what trackgen writes; run trackgen and commit the catalogue")
    endif()
endforeach()
