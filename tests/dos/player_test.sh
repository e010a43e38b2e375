#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# TUNBOX.COM in DOSBox: the card found and not found, the texts and exit
# statuses of its usage and version, a missing argument, a missing file and
# a file too large, a song played to its end, and the BIOS clock keeping
# time meanwhile.
#     tests/dos/player_test.sh DOS_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
programs=$1
. "$here/songs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v dosbox >/dev/null || { echo "DOSBox is not installed: skipped"; exit 77; }
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect_file NAME EXPECTED_TEXT (printf format)
expect_file() {
    local name=$1 expected
    expected=$(mktemp -p "$work")
    printf "$2" > "$expected"
    if [ ! -f "$folder/$name" ]; then
        fail "$name was not written"
    elif ! cmp -s "$expected" "$folder/$name"; then
        fail "$name: expected $(od -An -c "$expected" | tr -s ' ' | head -c 200), got $(od -An -c "$folder/$name" | tr -s ' ' | head -c 200)"
    fi
}

# The exit status that RUN.BAT recorded for a case, from its IF ERRORLEVEL lines.
expect_status() {
    local got
    got=$(tr -d '\r\n ' < "$folder/$1.ST" 2>/dev/null || true)
    [ "$got" = "$2" ] || fail "$1: exit status $2 expected, got '${got}'"
}

# Each case: the command's standard output to CASE.OUT, its status to CASE.ST.
# DOSBox's shell opens the file of an IF line's redirection even when the
# condition is false, so the two lines append.
batch_case() {
    printf '%s > %s\r\nIF ERRORLEVEL 1 ECHO 1 >> %s.ST\r\nIF NOT ERRORLEVEL 1 ECHO 0 >> %s.ST\r\n' \
        "$2" "$3" "$1" "$1"
}

new_folder() {
    folder=$work/$1
    mkdir -p "$folder"
    cp "$programs/TUNBOX.COM" "$programs/test_programs/TICKS.COM" "$folder/"
}

# ---- With the card ----
new_folder card
write_scale_song "$folder/SCALE.DAT"
head -c 65535 /dev/zero > "$folder/LARGEST.DAT"
head -c 65536 /dev/zero > "$folder/BIG.DAT"
{
    batch_case NOARG "TUNBOX" NOARG.OUT
    batch_case HELP "TUNBOX --help" HELP.OUT
    batch_case VERSION "TUNBOX --version" VERSION.OUT
    batch_case MISSING "TUNBOX NOTHERE.DAT" MISSING.OUT
    batch_case LARGEST "TUNBOX LARGEST.DAT" LARGEST.OUT
    batch_case BIG "TUNBOX BIG.DAT EXTRA.DAT" BIG.OUT
    printf 'TICKS > BEFORE.OUT\r\n'
    batch_case SCALE "TUNBOX SCALE.DAT" FORMSET.DAT
    printf 'TICKS > AFTER.OUT\r\n'
} > "$folder/RUN.BAT"
"$here/dosbox.sh" "$folder" 60 || fail "DOSBox did not end by itself (status $?)"

# Without an argument the usage goes to standard error (the screen, since
# DOSBox's shell cannot redirect it): nothing on standard output.
expect_file NOARG.OUT ''
expect_status NOARG 1
expect_status HELP 0
head -n 1 "$folder/HELP.OUT" | cmp -s - <(printf 'usage: TUNBOX SONGFILE\r\n') ||
    fail "HELP.OUT does not begin with the usage line: $(head -c 80 "$folder/HELP.OUT" | od -An -c | tr -s ' ')"
grep -q 'S          switches the sound off and on' "$folder/HELP.OUT" || fail "HELP.OUT does not name the keys"
expect_status VERSION 0
grep -qx $'TUNBOX [0-9.]*\r' "$folder/VERSION.OUT" || fail "VERSION.OUT: $(od -An -c "$folder/VERSION.OUT" | tr -s ' ')"
# A file that cannot be read ends with status 1; its reason goes to
# standard error.
expect_file MISSING.OUT "Can't read file.\n"
expect_status MISSING 1
# 65535 bytes fit in the block but are no song.
expect_file LARGEST.OUT "Can't read file.\n"
expect_status LARGEST 1
expect_file BIG.OUT "File too large.\nCan't read file.\n"
expect_status BIG 1
expect_file FORMSET.DAT "\n%38s\n    \n" ""
expect_status SCALE 0

# The BIOS clock runs at 18.2 ticks a second through the song, while the
# timer interrupts at the song's rate (960 and then 1920 a second): the
# ticks counted across the run are those of the song's length, plus the
# little that loading the player takes.
if [ -f "$folder/BEFORE.OUT" ] && [ -f "$folder/AFTER.OUT" ]; then
    before=$(tr -d '\r\n' < "$folder/BEFORE.OUT")
    after=$(tr -d '\r\n' < "$folder/AFTER.OUT")
    elapsed=$((after - before))
    expected=$((scale_song_seconds * 182065 / 10000))
    echo "BIOS ticks across the song: $elapsed (its length: $expected)"
    if [ $elapsed -lt $((expected - 1)) ] || [ $elapsed -gt $((expected + 4)) ]; then
        fail "the BIOS clock counted $elapsed ticks across a song of $expected"
    fi
else
    fail "TICKS.COM wrote no tick counts"
fi

# ---- Without the card ----
new_folder nocard
write_scale_song "$folder/SCALE.DAT"
{
    batch_case NOCARD "TUNBOX SCALE.DAT" NOCARD.OUT
    batch_case NEITHER "TUNBOX" NEITHER.OUT
    batch_case HELP "TUNBOX -h" HELP.OUT
} > "$folder/RUN.BAT"
TUNBOX_DOSBOX_CARD=none TUNBOX_DOSBOX_OPL=none "$here/dosbox.sh" "$folder" 30 || fail "DOSBox did not end by itself (status $?)"
expect_file NOCARD.OUT "\nAdlib board not found!"
expect_status NOCARD 1
expect_file NEITHER.OUT "\nAdlib board not found!"
expect_status NEITHER 1
# Its usage it tells without a card too.
expect_status HELP 0
head -n 1 "$folder/HELP.OUT" | cmp -s - <(printf 'usage: TUNBOX SONGFILE\r\n') || fail "no usage without the card"

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "TUNBOX.COM in DOSBox: all checks passed"
