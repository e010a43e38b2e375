#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything (installing what is missing) and starts the song menu in
# the folder of the song files.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-packages" run
"$top/scripts/build" "$top/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cd "$top/songs"
if [ -x "$top/build/bin/songmenu" ]; then
    exec "$top/build/bin/songmenu"
fi
exec "$top/build/bin/tunbox" "$@"
