# Fails when PROGRAM names the synthesizer library among the shared
# libraries it needs at start, or with NO_QT set any of Qt's libraries (the
# command line has no windows).
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED[^\n]*" needed "${dynamic}")
foreach(line ${needed})
    if(line MATCHES "fluidsynth")
        message(FATAL_ERROR "${PROGRAM} needs the synthesizer library at start: ${line}")
    endif()
    if(NO_QT AND line MATCHES "libQt")
        message(FATAL_ERROR "${PROGRAM} needs Qt: ${line}")
    endif()
endforeach()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} libraries needed at start, none of them the synthesizer")
