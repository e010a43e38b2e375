# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, in the standard folders of the
# prefix: the three programs, the thirteen songs with their scores and the
# instrument banks (where the installed programs look for the songs, seen
# from the programs' folder), the manual pages, the bash completions, the
# documents with the copyright file (the licence) and the changelog; an
# `uninstall` target that takes it all away again; and a Debian package of
# the same with CPack (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS tunbox songmenu songtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB installed_songs ${CMAKE_SOURCE_DIR}/songs/form-*.dat ${CMAKE_SOURCE_DIR}/songs/*.score
     ${CMAKE_SOURCE_DIR}/songs/*.bank)
install(FILES ${installed_songs} DESTINATION ${CMAKE_INSTALL_DATADIR}/tunbox/songs)

# The manual pages name the install's own folders: they are configured by
# the install, whatever prefix it is given.
install(CODE "
    set(tunbox_source \"${CMAKE_SOURCE_DIR}\")
    set(tunbox_build \"${CMAKE_BINARY_DIR}\")
    set(tunbox_datadir \"${CMAKE_INSTALL_DATADIR}\")
    set(tunbox_docdir \"${CMAKE_INSTALL_DOCDIR}\")
    set(tunbox_mandir \"${CMAKE_INSTALL_MANDIR}\")
    set(TUNBOX_VERSION \"${PROJECT_VERSION}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/install_manual_pages.cmake\")")

# Where bash-completion looks for a command's completion, under the prefix
# (its own folder under /usr, and the data folders' for /usr/local).
install(FILES ${CMAKE_SOURCE_DIR}/completions/tunbox ${CMAKE_SOURCE_DIR}/completions/songmenu
              ${CMAKE_SOURCE_DIR}/completions/songtool
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_PACKAGE_CONTACT "The tunbox team <tunbox@example.org>")

# The Debian copyright file, made from LICENSE; the Debian changelog, made
# from CHANGELOG.md, compressed as Debian keeps it.
set(debian_files ${CMAKE_BINARY_DIR}/debian)
add_custom_command(OUTPUT ${debian_files}/copyright
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${debian_files}/copyright
            -P ${CMAKE_SOURCE_DIR}/cmake/debian_copyright.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/debian_copyright.cmake
    COMMENT "Writing the Debian copyright file from LICENSE")
add_custom_command(OUTPUT ${debian_files}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DCHANGES=${CMAKE_SOURCE_DIR}/CHANGELOG.md
            "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DOUT=${debian_files}/changelog
            -P ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
    COMMAND gzip -9 -n -f ${debian_files}/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
    COMMENT "Writing the Debian changelog from CHANGELOG.md"
    VERBATIM)
add_custom_target(debian_files ALL DEPENDS ${debian_files}/copyright ${debian_files}/changelog.gz)

# The copyright file holds the licence, and changelog.gz the releases of
# CHANGELOG.md: neither is installed a second time.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/score-format.md
              ${debian_files}/copyright ${debian_files}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what the last install put in place")

set(CPACK_PACKAGE_NAME tunbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
# The libraries the programs link, found by dpkg-shlibdeps. The sound and
# sound-file libraries are loaded only when an output needs them: without
# them the programs still play silently and write VGM captures.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libsndfile1")
include(CPack)
