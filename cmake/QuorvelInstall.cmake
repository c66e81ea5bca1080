# Installs the editor like a desktop application and packages it for Debian:
#
#   bin/quorvel, bin/quorvel-publish               (src/app)
#   lib/quorvel/plugins/quorvel-webengine.so       the preview's browser engine (src/preview)
#   share/quorvel/Defaults/, share/quorvel/Help/   found by ProgramDirFor() from bin/
#   share/applications/, share/metainfo/, share/mime/packages/, share/icons/hicolor/
#   share/man/man1/, share/doc/quorvel/ (copyright, changelog.gz), share/lintian/overrides/
#
#   cmake --install build --prefix /usr/local      or      cd build && cpack -G DEB
include(GNUInstallDirs)
# The browser engine's view, loaded with the first preview from lib/quorvel/plugins/ (a private
# module: not in a folder the dynamic linker searches, so the package needs no ldconfig call).
if(TARGET quorvel-webengine)
    install(TARGETS quorvel-webengine LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quorvel/plugins")
endif()

# The date of a YYYY-MM-DD day as Debian changelogs write it ("Wed, 16 Dec 2026 12:00:00 +0000").
function(quorvel_changelog_date day out)
    if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "Not a YYYY-MM-DD date: ${day}")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(twoDigitDay ${CMAKE_MATCH_3})
    math(EXPR month "1${CMAKE_MATCH_2} - 100") # no leading zero
    math(EXPR dayOfMonth "1${CMAKE_MATCH_3} - 100")
    # Sakamoto's weekday: 0 is Sunday.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${dayOfMonth}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekdayName)
    list(GET months ${index} monthName)
    set(${out} "${weekdayName}, ${twoDigitDay} ${monthName} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

set(desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
# The installed programs are hardened as Debian builds its own: relocations read-only after start.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(quorvel PRIVATE LINKER:-z,relro,-z,now)
    target_link_options(quorvel-publish PRIVATE LINKER:-z,relro,-z,now)
endif()
install(TARGETS quorvel quorvel-publish RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/Defaults" "${PROJECT_SOURCE_DIR}/resources/Help"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/quorvel" PATTERN ".gitattributes" EXCLUDE)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${desktop}/org.quorvel.Quorvel.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${desktop}/org.quorvel.Quorvel.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
configure_file("${desktop}/org.quorvel.Quorvel.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel@example.org>")
# Manual pages, the Debian changelog, copyright and lintian overrides, compressed as Debian
# wants them (gzip -9, no name or time); none of them belongs on Windows.
if(UNIX)
    find_program(QUORVEL_GZIP gzip REQUIRED)
    quorvel_changelog_date("${QUORVEL_RELEASE_DATE}" QUORVEL_CHANGELOG_DATE)
    set(packageFiles)
    foreach(page quorvel.1 quorvel-publish.1)
        configure_file("${PROJECT_SOURCE_DIR}/resources/man/${page}.in" "${PROJECT_BINARY_DIR}/man/${page}" @ONLY)
        list(APPEND packageFiles "man/${page}")
    endforeach()
    configure_file("${PROJECT_SOURCE_DIR}/resources/debian/changelog.in" "${PROJECT_BINARY_DIR}/doc/changelog" @ONLY)
    list(APPEND packageFiles doc/changelog)
    set(compressed)
    foreach(file IN LISTS packageFiles)
        add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${file}.gz"
            COMMAND "${QUORVEL_GZIP}" -9 -n -f -k "${PROJECT_BINARY_DIR}/${file}"
            DEPENDS "${PROJECT_BINARY_DIR}/${file}" VERBATIM)
        list(APPEND compressed "${PROJECT_BINARY_DIR}/${file}.gz")
    endforeach()
    add_custom_target(quorvel_package_files ALL DEPENDS ${compressed})
    install(FILES "${PROJECT_BINARY_DIR}/man/quorvel.1.gz" "${PROJECT_BINARY_DIR}/man/quorvel-publish.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/copyright" "${PROJECT_BINARY_DIR}/doc/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvel")
    install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME quorvel)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for small web sites with placeholders replaced on publishing")
# Lines of at most 80 characters, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvel keeps a small web site as a project, edits its pages and scripts in\n"
    "tabs with a preview, and publishes it with its tag placeholders replaced;\n"
    "quorvel-publish does the same from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SVG icons, the fallback icon theme of the buttons and a spelling dictionary.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, breeze-icon-theme, hunspell-en-us | hunspell-dictionary")
include(CPack)
