#!/usr/bin/env bash
# Builds and runs every test: once in a plain build, once with the address
# and undefined-behaviour sanitizers; then runs each fuzz target for 25
# seconds, built with clang under the same sanitizers.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-packages"
jobs=$(nproc)

"$top/scripts/build" "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$top/build-test" --output-on-failure --parallel "$jobs"

"$top/scripts/build" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTUNBOX_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-asan" --output-on-failure --parallel "$jobs"

"$top/fuzz/run" 25 "$top/build-test-fuzz"
