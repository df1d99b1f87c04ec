# Draws the demo archive's map entries 220 and 222 with their units into
# SCREENSHOT_DIR/demo-map.png (the picture at the top of the README) and
# SCREENSHOT_DIR/garden-map.png (copy them to docs/ to update them): each
# entry is extracted, then rendered with the archive's own tilesets and
# sprites.
foreach(var CLI DEMO SCREENSHOT_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
file(MAKE_DIRECTORY ${SCREENSHOT_DIR})
foreach(pair "220;demo-map" "222;garden-map")
    list(GET pair 0 entry)
    list(GET pair 1 name)
    set(map ${SCREENSHOT_DIR}/${name}.pud)
    execute_process(COMMAND ${CLI} extract ${DEMO} ${entry} -o ${map} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "extracting entry ${entry} failed")
    endif()
    execute_process(COMMAND ${CLI} pud render ${map} --archive ${DEMO} -o ${SCREENSHOT_DIR}/${name}.png
        RESULT_VARIABLE status ERROR_VARIABLE notes)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "rendering entry ${entry} failed")
    endif()
    if(NOT notes STREQUAL "")
        message(FATAL_ERROR "rendering entry ${entry} left units without pictures: ${notes}")
    endif()
    file(SIZE ${SCREENSHOT_DIR}/${name}.png size)
    message(STATUS "${name}.png: ${size} bytes")
endforeach()
