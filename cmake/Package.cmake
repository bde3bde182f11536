# The Debian package of the launcher (cpack -G DEB from the build folder): the
# program in /usr/bin, its menu entry, hicolor icons, AppStream metadata, the
# manual page and the Debian copyright and changelog files. The per-user
# self-installation is unchanged: a packaged launcher copies itself into the
# user's data home on start, as any other copy does.

set(KORVANE_APP_ID io.korvane.Launcher)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

# Debian wants manual pages and changelogs compressed, without a time stamp.
set(compressed ${CMAKE_BINARY_DIR}/packaging)
foreach(pair IN ITEMS "korvane.1|korvane.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${compressed}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND gzip -9nc ${packaging}/${source} > ${compressed}/${output}
    DEPENDS ${packaging}/${source} VERBATIM)
  list(APPEND compressed_files ${compressed}/${output})
endforeach()
add_custom_target(korvane_package_docs ALL DEPENDS ${compressed_files})

include(GNUInstallDirs)
install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/${KORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${KORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${packaging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${compressed}/korvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${compressed}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${KORVANE_FILE_VERSION})
set(CPACK_PACKAGE_CONTACT "The Korvane developers <developers@korvane.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the browser game Korvane")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://korvane.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION "Opens a skinned login window with the game operator's web login page,
keeps itself up to date, and shows the game in its own window once the
player has logged in.

Each user who starts it gets a copy of the launcher in their data folder,
with menu entries and an uninstaller of their own.")
include(CPack)
