# SPDX-License-Identifier: MIT
# The FM driver's sources, for the build on the emulated PC and the DOS build.
set(fm_sources
    ${CMAKE_CURRENT_LIST_DIR}/chip_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fm_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/operators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pitch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rhythm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timbre.cpp
)
