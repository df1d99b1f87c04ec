# Installs the build into a scratch prefix and runs what was installed there:
# the command line lists the installed demo archive with the installed
# knowledge base, the desktop program (offscreen) finds its help and
# knowledge base in share/quarvane, and the desktop files pass their
# validators where those are installed. Needs BUILD_DIR; builds nothing.
set(prefix ${BUILD_DIR}/install-test)
file(REMOVE_RECURSE ${prefix})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(data ${prefix}/share/quarvane)
foreach(file bin/quarvane bin/quarvane-cli share/quarvane/Dav131.knw share/quarvane/Ed278.ini
        share/quarvane/AIEd.ini share/quarvane/aidefs.inc share/quarvane/demo.war share/quarvane/help/index.html
        share/applications/org.quarvane.Quarvane.desktop share/metainfo/org.quarvane.Quarvane.metainfo.xml
        share/mime/packages/quarvane.xml share/icons/hicolor/scalable/apps/org.quarvane.Quarvane.svg
        share/icons/hicolor/48x48/apps/org.quarvane.Quarvane.png share/man/man1/quarvane-cli.1
        share/doc/quarvane/LICENSE)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "Not installed: ${file}")
    endif()
endforeach()

# A scratch home, so no copy of the user's own ini files takes part.
set(home ${prefix}/home)
file(MAKE_DIRECTORY ${home}/run)
file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(env ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_RUNTIME_DIR=${home}/run
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)

run(${env} ${prefix}/bin/quarvane-cli list ${data}/demo.war --knw ${data}/Dav131.knw)
if(NOT out MATCHES "demo")
    message(FATAL_ERROR "The installed quarvane-cli listed nothing recognisable:\n${out}")
endif()

# The shipped Ed278.ini and AIEd.ini are found in share/quarvane, as no
# copies lie beside bin/ or in the user's folder.
run(${env} ${prefix}/bin/quarvane-cli unitscript list "${data}/demo.war#278")
run(${env} ${prefix}/bin/quarvane-cli ai list "${data}/demo.war#277")

run(${env} ${prefix}/bin/quarvane --data-paths)
if(NOT out MATCHES "Knowledge base: ${data}/Dav131.knw\nHelp: ${data}/help/index.html")
    message(FATAL_ERROR "The installed program did not find its data in ${data}:\n${out}")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    run(${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/org.quarvane.Quarvane.desktop)
else()
    message(STATUS "SKIPPED: desktop-file-validate is not installed; the .desktop file was not validated")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    run(${APPSTREAMCLI} validate --no-net --pedantic ${prefix}/share/metainfo/org.quarvane.Quarvane.metainfo.xml)
else()
    message(STATUS "SKIPPED: appstreamcli is not installed; the metainfo file was not validated")
endif()
file(REMOVE_RECURSE ${prefix})
