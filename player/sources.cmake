# SPDX-License-Identifier: MIT
# The player's sources, for the build on the emulated PC and the DOS build:
# song loading, the track table, the sequencer and playback control, and
# the program's entry.
set(player_sources
    ${CMAKE_CURRENT_LIST_DIR}/playback.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequencer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/song.cpp
    ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
)
set(tunbox_entry_source ${CMAKE_CURRENT_LIST_DIR}/tunbox_entry.cpp)
