# Installs the editor like a desktop application and packages it for Debian:
#
#   bin/quorvel, bin/quorvel-publish               (src/app)
#   share/quorvel/Defaults/, share/quorvel/Help/   found by ProgramDirFor() from bin/
#   share/applications/, share/metainfo/, share/mime/packages/, share/icons/hicolor/
#
#   cmake --install build --prefix /usr/local      or      cd build && cpack -G DEB
include(GNUInstallDirs)

set(desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
install(TARGETS quorvel quorvel-publish RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/Defaults" "${PROJECT_SOURCE_DIR}/resources/Help"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/quorvel" PATTERN ".gitattributes" EXCLUDE)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${desktop}/org.quorvel.Quorvel.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${desktop}/org.quorvel.Quorvel.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
configure_file("${desktop}/org.quorvel.Quorvel.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for small web sites with placeholders replaced on publishing")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvel keeps a small web site as a project, edits its pages and scripts in tabs with a\n"
    "preview, and publishes it with its tag placeholders replaced; quorvel-publish does the\n"
    "same from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SVG icons and the fallback icon theme of the buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, breeze-icon-theme")
include(CPack)
