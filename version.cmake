# SPDX-License-Identifier: MIT
# The version of the programs, for the build on Linux and the DOS build.
set(tunbox_version 1.0.0)
