# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, in the standard folders of the
# prefix: the three programs, the thirteen songs and the instrument banks
# (where an installed tunbox and songmenu look for the songs, seen from the
# programs' folder), the manual pages and the documents; and a Debian
# package of the same with CPack (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS tunbox songmenu songtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB installed_songs ${CMAKE_SOURCE_DIR}/songs/form-*.dat ${CMAKE_SOURCE_DIR}/songs/*.bank)
install(FILES ${installed_songs} DESTINATION ${CMAKE_INSTALL_DATADIR}/tunbox/songs)

# The manual pages, compressed as Debian keeps them (man reads them so).
set(manual_pages)
foreach(page tunbox songmenu songtool)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${compressed}
        DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1
        COMMENT "Compressing the manual page of ${page}")
    list(APPEND manual_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/score-format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tunbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The tunbox team <tunbox@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "thirteen tunes on an emulated FM sound card, with a text menu")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "songmenu draws a text menu of thirteen tunes and plays the chosen one with\n"
    "tunbox, which plays a song file on the YM3812 chip of an emulated PC's FM\n"
    "card: through the sound device, or into WAV, FLAC or VGM files. songtool\n"
    "compiles scores and imports MIDI files into song files, describes them and\n"
    "exports them.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the programs link, found by dpkg-shlibdeps; the sound and
# sound-file libraries, which the programs load when an output needs them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsndfile1")
include(CPack)
