# SPDX-License-Identifier: MIT
# Removes what the last `cmake --install` of this build put in place, as its
# manifest lists it, and the folders of our own that it leaves empty (one
# named tunbox, or in one: share/tunbox/songs, share/doc/tunbox); the
# prefix's shared folders stay.
#     cmake -DMANIFEST=FILE -P uninstall.cmake
if(NOT EXISTS ${MANIFEST})
    message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (install first)")
endif()
file(STRINGS ${MANIFEST} installed)
set(folders)
foreach(file IN LISTS installed)
    set(path "$ENV{DESTDIR}${file}")
    if(EXISTS ${path} OR IS_SYMLINK ${path})
        message(STATUS "Removing ${path}")
        file(REMOVE ${path})
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    list(APPEND folders ${folder})
endforeach()
# The deepest folders first, so that a parent is empty when it comes.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    while(IS_DIRECTORY ${folder})
        get_filename_component(name ${folder} NAME)
        get_filename_component(parent ${folder} DIRECTORY)
        get_filename_component(parent_name ${parent} NAME)
        if(NOT name STREQUAL "tunbox" AND NOT parent_name STREQUAL "tunbox")
            break()
        endif()
        file(GLOB left ${folder}/*)
        if(left)
            break()
        endif()
        file(REMOVE_RECURSE ${folder})
        set(folder ${parent})
    endwhile()
endforeach()
