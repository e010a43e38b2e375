#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Songs converted from our MIDI fixtures by songtool import, played by
# TUNBOX.COM in DOSBox: each plays to its end with status 0, and the BIOS
# clock counts their length (the converter's tick rate holds on DOS too).
#     tests/dos/import_test.sh DOS_BUILD_DIR SONGTOOL WRITE_MIDI_FIXTURES
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
programs=$1 songtool=$2 write_fixtures=$3
command -v dosbox >/dev/null || { echo "DOSBox is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir "$work/midi" "$work/box"
"$write_fixtures" "$work/midi"
folder=$work/box
cp "$programs/TUNBOX.COM" "$programs/test_programs/TICKS.COM" "$folder/"
# The short fixtures, under DOS names; their lengths in the song's ticks
# come from the player's own analysis.
songs="chords drums controllers bendrange smpte notempo running tracks20"
total_seconds=0
{
    printf 'TICKS > BEFORE.OUT\r\n'
    for name in $songs; do
        dos=$(echo "${name:0:8}" | tr a-z A-Z)
        "$songtool" import "$work/midi/$name.mid" "$folder/$dos.DAT" > "$work/$name.import"
        seconds=$(sed -n 's/.* played in \([0-9]*\):\([0-9.]*\),.*/\1 \2/p' "$work/$name.import" |
            awk '{ printf "%.3f", $1 * 60 + $2 }')
        total_seconds=$(awk -v a="$total_seconds" -v b="$seconds" 'BEGIN { printf "%.3f", a + b }')
        # DOSBox's shell opens the file of an IF line's redirection even when
        # the condition is false, so both lines append.
        printf 'TUNBOX %s.DAT > %s.OUT\r\nIF ERRORLEVEL 1 ECHO 1 >> %s.ST\r\nIF NOT ERRORLEVEL 1 ECHO 0 >> %s.ST\r\n' \
            "$dos" "$dos" "$dos" "$dos"
    done
    printf 'TICKS > AFTER.OUT\r\n'
} > "$folder/RUN.BAT"
"$here/dosbox.sh" "$folder" 120 || fail "DOSBox did not end by itself (status $?)"

ended=$(printf '\n%38s\n    \n' '')
for name in $songs; do
    dos=$(echo "${name:0:8}" | tr a-z A-Z)
    [ "$(tr -d '\r\n ' < "$folder/$dos.ST" 2>/dev/null)" = 0 ] || fail "$dos.DAT: TUNBOX.COM did not end with status 0"
    [ "$(tr -d '\r' < "$folder/$dos.OUT" 2>/dev/null)" = "$ended" ] || fail "$dos.DAT was not played to its end"
done

# The songs' length on the BIOS clock (18.2 ticks a second), against the
# length the import reports; loading the player eight times adds a little,
# and DOSBox's timer runs a little fast at the songs' rate (a count of 597).
if [ -f "$folder/BEFORE.OUT" ] && [ -f "$folder/AFTER.OUT" ]; then
    elapsed=$(($(tr -d '\r\n' < "$folder/AFTER.OUT") - $(tr -d '\r\n' < "$folder/BEFORE.OUT")))
    expected=$(awk -v s="$total_seconds" 'BEGIN { printf "%d", s * 18.2065 }')
    echo "BIOS ticks across the songs: $elapsed (their length: $expected)"
    if [ "$elapsed" -lt $((expected * 98 / 100 - 1)) ] || [ "$elapsed" -gt $((expected + 12)) ]; then
        fail "the BIOS clock counted $elapsed ticks across songs of $expected"
    fi
else
    fail "TICKS.COM wrote no tick counts"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "Imported songs on TUNBOX.COM in DOSBox: all checks passed"
