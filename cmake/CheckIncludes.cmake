cmake_minimum_required(VERSION 3.22)
# Checks that every include of a project file in src/ follows the layout's
# directions: the core folders include only the folders below them, nothing
# includes the windows (ui) or the command line (cli), and a subsystem's
# windows include only the shared window pieces and the windows of the
# subsystems its core builds on. Includes in quotes or angle brackets count
# alike, and a relative path ("../ui/…") is read from the including file's
# folder. A folder of src/ that the check has no rule for fails it, so a new
# folder gets its rule when it is made. Run as: cmake -DSOURCE_DIR=… -P CheckIncludes.cmake

set(core base archive images maps music texts unitscript ai campaign kit)

set(allowed_base base)
set(allowed_archive archive base)
set(allowed_images images archive base)
set(allowed_maps maps images archive base)
set(allowed_music music base)
set(allowed_texts texts base)
set(allowed_unitscript unitscript base)
set(allowed_ai ai base)
set(allowed_campaign campaign archive base)
set(allowed_kit kit images maps music texts archive base)
set(allowed_cli cli ${core})
set(known ${core} ui cli)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(violations "")
foreach(source ${sources})
    string(REPLACE "/" ";" parts ${source})
    list(GET parts 0 folder)
    list(LENGTH parts depth)
    if(depth GREATER 1 AND NOT folder IN_LIST known)
        list(APPEND violations "src/${source}: in the folder \"${folder}\", which has no include rule")
        continue()
    endif()
    get_filename_component(sourcedir ${SOURCE_DIR}/src/${source} DIRECTORY)
    if(folder STREQUAL "ui" AND depth GREATER 2)
        list(GET parts 1 uifolder)
    else()
        set(uifolder "")
    endif()

    file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
        set(written "${included}")
        if(included MATCHES "^\\.\\.?/")
            # Relative to the including file: named from src/ when it lands there.
            get_filename_component(resolved "${sourcedir}/${included}" ABSOLUTE)
            file(RELATIVE_PATH included ${SOURCE_DIR}/src "${resolved}")
        endif()
        string(REPLACE "/" ";" iparts "${included}")
        list(LENGTH iparts ilength)
        if(ilength LESS 2)
            continue()
        endif()
        list(GET iparts 0 target)
        if(NOT target IN_LIST core AND NOT target STREQUAL "ui" AND NOT target STREQUAL "cli")
            continue()
        endif()

        set(ok FALSE)
        if(folder STREQUAL "ui")
            if(target IN_LIST core)
                set(ok TRUE)   # windows call any part of the core
            elseif(target STREQUAL "ui")
                list(GET iparts 1 itarget)
                if(uifolder STREQUAL "app" OR uifolder STREQUAL "" OR itarget STREQUAL "common"
                        OR itarget STREQUAL uifolder)
                    set(ok TRUE)
                elseif(uifolder IN_LIST core AND NOT uifolder STREQUAL "common")
                    # A subsystem's windows may use the windows of what its core builds on.
                    if(itarget IN_LIST allowed_${uifolder})
                        set(ok TRUE)
                    endif()
                endif()
            endif()
        elseif(DEFINED allowed_${folder})
            if(target IN_LIST allowed_${folder})
                set(ok TRUE)
            endif()
        else()
            set(ok TRUE)
        endif()
        if(NOT ok)
            list(APPEND violations "src/${source}: #include \"${written}\"")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the layout's directions:\n  ${text}")
endif()
