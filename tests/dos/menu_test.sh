#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SONGMENU.COM in DOSBox: keys from a file (TUNBOX_KEYS) choose tune A, then
# tune B, then S; each tune runs the player through DOSBox's command
# interpreter into formset.dat, the menu comes back to its list and takes
# the next key, and S ends it with the credits on the screen.
#     tests/dos/menu_test.sh DOS_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
programs=$1
command -v dosbox >/dev/null || { echo "DOSBox is not installed: skipped"; exit 77; }
. "$here/songs.sh"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cp "$programs/TUNBOX.COM" "$programs/SONGMENU.COM" "$programs/test_programs/SCREEN.COM" "$folder/"
# Tune A plays form-03.dat, tune B form-06.dat; a key outside the table
# (x) is passed over.
write_scale_song "$folder/FORM-03.DAT"
write_scale_song "$folder/FORM-06.DAT"
printf 'axbS' > "$folder/KEYS.TXT"
printf 'SET TUNBOX_KEYS=C:\\KEYS.TXT\r\nSONGMENU\r\nIF ERRORLEVEL 1 ECHO 1 >> MENU.ST\r\nIF NOT ERRORLEVEL 1 ECHO 0 >> MENU.ST\r\nSCREEN > SCREEN.OUT\r\nDIR /B > FILES.OUT\r\n' > "$folder/RUN.BAT"
"$here/dosbox.sh" "$folder" 60 || fail "DOSBox did not end by itself (status $?)"

status=$(tr -d '\r\n ' < "$folder/MENU.ST" 2>/dev/null || true)
[ "$status" = 0 ] || fail "songmenu's exit status: 0 expected, got '$status'"
# Both tunes were played to their end by the player the interpreter ran.
printf '\n%38s\n    \n' '' > "$folder/expected"
cmp -s "$folder/expected" "$folder/FORMSET.DAT" || fail "formset.dat does not hold the player's texts: $(od -An -c "$folder/FORMSET.DAT" 2>&1 | head -c 200)"
runs=$(grep -c 'Redirect output to formset.dat' "$folder/dosbox.log" || true)
[ "$runs" = 2 ] || fail "the interpreter ran $runs tunes, 2 expected"
# The credits, as S leaves them on the cleared screen.
screen=$(tr -d '\r' < "$folder/SCREEN.OUT" 2>/dev/null || true)
for line in "Dit programma is gemaakt door de tunbox-ploeg." "Utrecht, 22 december 2026" "Tel. 01632 960 483"; do
    grep -qxF "$line" <<<"$screen" || fail "the screen lacks the line '$line':
$screen"
done

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "SONGMENU.COM in DOSBox: all checks passed"
