# SPDX-License-Identifier: MIT
# Run by `cmake --install` (and by CPack's): the manual pages name the
# folders where this install puts the songs and the documents, so each page
# is configured with the prefix of the install itself, then compressed as
# Debian keeps pages (man reads them so) and installed. Set before it:
# tunbox_source, tunbox_build, tunbox_datadir, tunbox_docdir, tunbox_mandir
# (the last three as GNUInstallDirs gives them, relative or absolute).
foreach(kind datadir docdir mandir)
    if(IS_ABSOLUTE "${tunbox_${kind}}")
        set(${kind} ${tunbox_${kind}})
    else()
        set(${kind} ${CMAKE_INSTALL_PREFIX}/${tunbox_${kind}})
    endif()
endforeach()
set(SONGS_DIR ${datadir}/tunbox/songs)
set(DOC_DIR ${docdir})
set(pages)
foreach(page tunbox songmenu songtool)
    set(configured ${tunbox_build}/man/${page}.1)
    configure_file(${tunbox_source}/man/${page}.1.in ${configured} @ONLY)
    execute_process(COMMAND gzip -9 -n -c ${configured} OUTPUT_FILE ${configured}.gz
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${configured}")
    endif()
    list(APPEND pages ${configured}.gz)
endforeach()
file(INSTALL DESTINATION ${mandir}/man1 TYPE FILE FILES ${pages})
