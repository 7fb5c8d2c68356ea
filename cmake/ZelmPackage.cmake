# The Debian package, made by CPack (scripts/package.sh): zelm_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelm developers <zelm@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make one HTML link page from Internet shortcuts")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelm turns a folder tree of Internet shortcut files (.url, the Windows
favourites) into one HTML link page: list the shortcuts, tick the ones to
include, choose a template and five colours, preview the page in the browser,
and save it. The window speaks Japanese; pages are written in Shift_JIS.
.
The package also holds zelm-page, which builds a page from the command line,
zelm-import, which turns a browser's bookmark export into shortcuts, and
zelm-check, which finds the dead links among the shortcuts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelm.example/")
# The libraries come from dpkg-shlibdeps; what is loaded at run time is named here: Qt's
# platform plugins, the Japanese font, Qt's Japanese dialogs and the desktop's "open".
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What Debian asks of every package: its copyright and its (native) change log.
include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
add_custom_target(zelm_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelm)
include(CPack)
