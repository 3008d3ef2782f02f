# Runs jsoncheck once and checks what a shell script calling it would see.
#   cmake -DPROGRAM=<jsoncheck> -DARGS=<list> -DEXPECT_EXIT=<status>
#         [-DEXPECT_STDOUT_FILE=<file>]  stdout must equal the file byte for byte (else stdout is empty)
#         [-DEXPECT_STDERR=<regex>]      stderr must match
#         [-DSPARSE_FILE=<path> -DSPARSE_BYTES=<n>]  first makes a sparse file of n zero bytes
#         -P ExpectRun.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED SPARSE_FILE AND NOT SPARSE_FILE STREQUAL "")
    get_filename_component(sparseDir "${SPARSE_FILE}" DIRECTORY)
    file(MAKE_DIRECTORY "${sparseDir}")
    file(REMOVE "${SPARSE_FILE}")
    execute_process(COMMAND truncate -s ${SPARSE_BYTES} "${SPARSE_FILE}" RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "could not make ${SPARSE_FILE}")
    endif()
endif()

execute_process(COMMAND "${PROGRAM}" ${ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(DEFINED SPARSE_FILE AND NOT SPARSE_FILE STREQUAL "")
    file(REMOVE "${SPARSE_FILE}")
endif()

set(failures "")
if(NOT status STREQUAL "${EXPECT_EXIT}")
    string(APPEND failures "exit status ${status}, expected ${EXPECT_EXIT}\n")
endif()
set(wantOut "")
if(DEFINED EXPECT_STDOUT_FILE AND NOT EXPECT_STDOUT_FILE STREQUAL "")
    file(READ "${EXPECT_STDOUT_FILE}" wantOut)
endif()
if(NOT out STREQUAL wantOut)
    string(APPEND failures "stdout was\n[${out}]\nexpected\n[${wantOut}]\n")
endif()
if(DEFINED EXPECT_STDERR AND NOT EXPECT_STDERR STREQUAL "" AND NOT err MATCHES "${EXPECT_STDERR}")
    string(APPEND failures "stderr was\n[${err}]\nexpected to match\n[${EXPECT_STDERR}]\n")
endif()

if(failures)
    message(FATAL_ERROR "${PROGRAM} ${ARGS}:\n${failures}")
endif()
