# SPDX-License-Identifier: MIT
# Writes the Debian copyright file (the machine-readable format) from the
# project's LICENSE, so that the two never differ:
#     cmake -DLICENSE=FILE -DOUT=FILE -P debian_copyright.cmake
file(STRINGS ${LICENSE} lines)
set(holder)
set(text)
set(in_text FALSE)
foreach(line IN LISTS lines)
    if(NOT holder AND line MATCHES "^Copyright \\(c\\) (.+)$")
        set(holder ${CMAKE_MATCH_1})
        set(in_text TRUE)
        continue()
    endif()
    if(NOT in_text)
        continue()
    endif()
    # The licence's text follows its copyright line; a paragraph's break
    # becomes the format's " ." line.
    if(line STREQUAL "")
        if(text)
            string(APPEND text " .\n")
        endif()
    else()
        string(APPEND text " ${line}\n")
    endif()
endforeach()
if(NOT holder OR NOT text)
    message(FATAL_ERROR "${LICENSE} has no copyright line followed by the licence's text")
endif()
file(WRITE ${OUT}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: tunbox\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    "${text}")
