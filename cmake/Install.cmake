# Installing and packaging: cmake --install puts the programs into bin/ and
# what they ship with into share/quarvane/, where the programs look after
# their own folder (../share/quarvane, relative to the executable), plus the
# desktop's files (launcher, file types, icons, software-centre entry) and
# the command line's manual page. cpack -G DEB makes a Debian package.
include(GNUInstallDirs)

if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
    message(WARNING "The programs look for their data in ../share/quarvane beside bin/; "
        "with CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} "
        "an installed copy will not find it.")
endif()

set(QUARVANE_APP_ID org.quarvane.Quarvane)
set(linux_dir ${CMAKE_SOURCE_DIR}/data/linux)

# The program's icon in the theme's PNG sizes, drawn by the program's own
# icon code.
add_executable(quarvane-icon tools/RenderAppIcon.cpp)
target_link_libraries(quarvane-icon PRIVATE quarvane_ui_common)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/256x256/apps/${QUARVANE_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quarvane-icon> ${CMAKE_BINARY_DIR}/icons
    DEPENDS quarvane-icon
    COMMENT "Drawing the program's icon")
add_custom_target(quarvane_icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/256x256/apps/${QUARVANE_APP_ID}.png)

# The manual page of quarvane-cli, from its own help texts. Both tools also
# run in the sanitizer build, where Qt's own leaks at exit are not ours.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/quarvane-cli.1
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:quarvane-cli> -DOUTPUT=${CMAKE_BINARY_DIR}/quarvane-cli.1
        -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    DEPENDS quarvane-cli ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
    COMMENT "Writing the manual page of quarvane-cli")
add_custom_target(quarvane_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/quarvane-cli.1)

install(TARGETS quarvane quarvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(data_dest ${CMAKE_INSTALL_DATADIR}/quarvane)
install(FILES data/Dav131.knw data/Ed278.ini data/AIEd.ini data/aidefs.inc ${CMAKE_BINARY_DIR}/demo.war
    DESTINATION ${data_dest})
install(DIRECTORY data/help DESTINATION ${data_dest})
install(FILES ${linux_dir}/${QUARVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_dir}/${QUARVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_dir}/quarvane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${linux_dir}/${QUARVANE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_BINARY_DIR}/quarvane-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvane)

# The Debian package: its dependencies are the shared libraries the
# programs link (found by dpkg-shlibdeps) and the soundfont music plays with.
set(CPACK_PACKAGE_NAME quarvane)
set(CPACK_PACKAGE_VENDOR "The Quarvane developers")
set(CPACK_PACKAGE_CONTACT "The Quarvane developers <quarvane@quarvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer and editor for the data archives of Warcraft II")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the programs load only when first needed (the synthesizer,
# StormLib, FFmpeg's) are no link dependency dpkg-shlibdeps could find: the
# packages that hold them are named here, as this machine's packages do.
set(quarvane_loaded_packages "")
foreach(library ${QUARVANE_FLUIDSYNTH_PATH} ${QUARVANE_STORMLIB_LIBRARY} ${QUARVANE_AVFORMAT_PATH}
        ${QUARVANE_AVCODEC_PATH} ${QUARVANE_AVUTIL_PATH} ${QUARVANE_SWSCALE_PATH} ${QUARVANE_SWRESAMPLE_PATH})
    get_filename_component(real ${library} REALPATH)
    execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE found)
    if(found EQUAL 0)
        string(REGEX REPLACE "^([^:]+):.*" "\\1" owner "${owner}")
        string(STRIP "${owner}" owner)
        list(APPEND quarvane_loaded_packages ${owner})
    endif()
endforeach()
list(JOIN quarvane_loaded_packages ", " quarvane_loaded_depends)
if(quarvane_loaded_depends)
    set(quarvane_loaded_depends "${quarvane_loaded_depends}, ")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${quarvane_loaded_depends}timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_STRIP_FILES ON)
include(CPack)
