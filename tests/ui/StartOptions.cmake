# The desktop program answers --version, --help, --data-paths and a wrong
# option on the command line without a display (no window system at all),
# with the exit status of POSIX tools. Needs APP (the executable).
function(expect wanted_rc pattern)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
            ASAN_OPTIONS=detect_leaks=0 ${APP} ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT "${rc}" MATCHES "${wanted_rc}" OR NOT "${out}${err}" MATCHES "${pattern}")
        message(FATAL_ERROR "quarvane ${ARGN}: exit status ${rc} (wanted ${wanted_rc})\n${out}\n${err}")
    endif()
endfunction()

expect("^0$" "^quarvane [0-9]" --version)
expect("^0$" "^Usage: quarvane \\[ARCHIVE\\]" --help)
# Whether the shipped files lie beside a build is not the question here.
expect("^[01]$" "Knowledge base: " --data-paths)
expect("^2$" "unknown option --no-such-option" --no-such-option)
message(STATUS "the start options answer without a display")
