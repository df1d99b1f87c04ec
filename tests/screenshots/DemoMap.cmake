# Draws the demo archive's map entry 220 with its units into
# SCREENSHOT_DIR/demo-map.png, the picture at the top of the README
# (copy it to docs/ to update it): the entry is extracted, then rendered
# with the archive's own tilesets and sprites.
foreach(var CLI DEMO SCREENSHOT_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
file(MAKE_DIRECTORY ${SCREENSHOT_DIR})
set(map ${SCREENSHOT_DIR}/demo-map.pud)
execute_process(COMMAND ${CLI} extract ${DEMO} 220 -o ${map} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "extracting entry 220 failed")
endif()
execute_process(COMMAND ${CLI} pud render ${map} --archive ${DEMO} -o ${SCREENSHOT_DIR}/demo-map.png
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "rendering the demo map failed")
endif()
file(SIZE ${SCREENSHOT_DIR}/demo-map.png size)
message(STATUS "demo-map.png: ${size} bytes")
