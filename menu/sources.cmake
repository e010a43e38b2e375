# SPDX-License-Identifier: MIT
# The song menu's sources, for the build on the emulated PC and the DOS build.
set(menu_sources ${CMAKE_CURRENT_LIST_DIR}/menu.cpp)
set(songmenu_main_source ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
