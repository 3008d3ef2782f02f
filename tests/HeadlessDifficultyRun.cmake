# One seed of the difficulty check: the autopilot (which buys nothing) races RACES races on a fresh
# data directory and its race lines are kept in OUT for HeadlessDifficultyCheck.cmake.
#   cmake -DPROGRAM=<skidline> -DSEED=<n> -DRACES=<n> -DDATA_DIR=<scratch> -DOUT=<file>
#         [-DASSETS_DIR=<assets to race on instead of the checkout's>] -P HeadlessDifficultyRun.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${DATA_DIR}")
file(REMOVE "${OUT}")
set(assets "")
if(ASSETS_DIR)
    set(assets --assets-dir "${ASSETS_DIR}")
endif()
execute_process(COMMAND "${PROGRAM}" --headless --races ${RACES} --seed ${SEED} --data-dir "${DATA_DIR}" ${assets}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${DATA_DIR}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "seed ${SEED}: skidline exited with ${status}:\n${output}\n${errors}")
endif()
string(REGEX MATCHALL "race level=[0-9]+ track=[^ ]+ position=[0-9]+[^\n]*" races "${output}")
list(LENGTH races count)
if(NOT count EQUAL RACES)
    message(FATAL_ERROR "seed ${SEED}: ${count} race lines of ${RACES}:\n${output}")
endif()
string(REPLACE ";" "\n" lines "${races}")
file(WRITE "${OUT}" "${lines}\n")
