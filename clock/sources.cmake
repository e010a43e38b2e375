# SPDX-License-Identifier: MIT
# The clock driver's sources, for the build on the emulated PC and the DOS build.
set(clock_sources
    ${CMAKE_CURRENT_LIST_DIR}/clock_interrupt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock_rate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock_state.cpp
)
