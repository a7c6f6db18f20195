# Installation for a Linux desktop and the Debian package built from it.
#
# `cmake --install` puts the three programs in bin/ and, beside them, what the
# desktop needs: the desktop entry, the icons, the AppStream metainfo, the
# udev rule for the pedal's USB bridge, the man pages and the command line's
# bash completion. CPack makes a .deb
# of the same installation (tools/build-package.sh). Their sources are in
# packaging/.

include(GNUInstallDirs)

set(STRELLX_APP_ID audio.tavrin.StrellXEditor)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH STRELLX_SOURCE_ROOT)
set(STRELLX_PACKAGING_DIR ${STRELLX_SOURCE_ROOT}/packaging)
# udev reads rules from lib/udev/rules.d under /usr and /usr/local, never from
# the multiarch library folder, so this is not CMAKE_INSTALL_LIBDIR.
set(STRELLX_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING
    "Where the udev rule for the pedal's USB bridge is installed, relative to the prefix")

install(TARGETS strellx-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS strellx-webview LIBRARY DESTINATION ${STRELLX_WEBVIEW_INSTALL_DIR})
if(TARGET strellx-pedal-sim)
    install(TARGETS strellx-pedal-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS strellx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# bash-completion loads completions/<command> when the command is first
# completed.
install(FILES ${STRELLX_PACKAGING_DIR}/completion/strellx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES ${STRELLX_PACKAGING_DIR}/${STRELLX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${STRELLX_PACKAGING_DIR}/${STRELLX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# hicolor/scalable/apps/<id>.svg and hicolor/<n>x<n>/apps/<id>.png
install(DIRECTORY ${STRELLX_PACKAGING_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${STRELLX_PACKAGING_DIR}/udev/70-strellx.rules
        DESTINATION ${STRELLX_UDEV_RULES_DIR})

# Man pages go in compressed, as Debian has them; they are built with the
# programs, so installing after building just the programs works.
set(STRELLX_MAN_PAGES)
foreach(page strellx-editor.1 strellx-pedal-sim.1 strellx.1)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${STRELLX_PACKAGING_DIR}/man/${page} > ${out}
        DEPENDS ${STRELLX_PACKAGING_DIR}/man/${page}
        COMMENT "Compressing the man page ${page}"
        VERBATIM)
    list(APPEND STRELLX_MAN_PAGES ${out})
endforeach()
add_custom_target(strellx-man-pages ALL DEPENDS ${STRELLX_MAN_PAGES})
add_dependencies(strellx-editor strellx-man-pages)
add_dependencies(strellx strellx-man-pages)
install(FILES ${STRELLX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the Debian package ----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strellx-editor)
set(CPACK_PACKAGE_VENDOR Tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrin <support@tavrin-audio.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor of the Strell X guitar-effects pedal")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.tavrin-audio.example/)
# The dependencies are the Debian packages holding the libraries the
# programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary on the Description: line and this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The desktop editor of the Strell X, a programmable digital guitar-effects
pedal on USB: it uploads effects from its built-in catalogue to the pedal,
edits them live, assigns their parameters to the pedal's controls, saves and
loads presets, merges impulse responses from WAV files and updates the
pedal's firmware. The strellx command does the same from a terminal or a
script. A simulated pedal is built in (strellx-editor --simulate, strellx
--simulate, and strellx-pedal-sim on a pseudo-terminal).
.
A udev rule gives the user logged in at the seat access to the pedal's
FT230X USB bridge and keeps ModemManager off it.")
include(CPack)

# --- check -----------------------------------------------------------------
# Installs into a scratch folder and validates what landed there, then builds
# the .deb from this build folder and reads its control data.
add_test(NAME packaging
         COMMAND ${STRELLX_SOURCE_ROOT}/tests/packaging/check-install.sh ${CMAKE_BINARY_DIR} ${STRELLX_APP_ID})
set_tests_properties(packaging PROPERTIES
    ENVIRONMENT "CMAKE=${CMAKE_COMMAND};CPACK=${CMAKE_CPACK_COMMAND};QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false"
    TIMEOUT 300)
