#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: once in a plain optimised build (the one a
# user makes), with the web edition built beside it and its page tested in
# headless Chromium; once with the address and undefined-behaviour
# sanitizers; then runs each fuzz target for 25 seconds, built with clang
# under the same sanitizers. Compiler warnings are errors in all of them,
# and every C++ file must be formatted as .clang-format says.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-packages" test
jobs=$(nproc)

"$top/scripts/check-format"

"$top/web/build" "$top/build-web" -DTUNBOX_WERROR=ON
"$top/scripts/build" "$top/build-test" -DCMAKE_BUILD_TYPE=Release -DTUNBOX_WERROR=ON \
    -DTUNBOX_WEB_SITE="$top/build-web/site"
ctest --test-dir "$top/build-test" --output-on-failure --parallel "$jobs"

"$top/scripts/build" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTUNBOX_SANITIZE=ON -DTUNBOX_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure --parallel "$jobs"

"$top/fuzz/run" 25 "$top/build-test-fuzz"
