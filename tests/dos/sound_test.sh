#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sound of one song from TUNBOX.COM in DOSBox against the Linux
# player's render of it: the same notes at the same times.
#     tests/dos/sound_test.sh DOS_BUILD_DIR LINUX_TUNBOX SOUND_COMPARE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
programs=$1 linux_tunbox=$2 compare=$3
command -v dosbox >/dev/null || { echo "DOSBox is not installed: skipped"; exit 77; }
. "$here/songs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/box
mkdir "$folder"

cp "$programs/TUNBOX.COM" "$folder/"
write_scale_song "$folder/SCALE.DAT"
printf 'TUNBOX SCALE.DAT > FORMSET.DAT\r\n' > "$folder/RUN.BAT"
"$here/dosbox.sh" "$folder" 60 "$work/dosbox.raw"

(cd "$work" && TUNBOX_OUTPUT="wav:$work/linux.wav" "$linux_tunbox" "$folder/SCALE.DAT" > /dev/null)
"$compare" "$work/dosbox.raw" "$work/linux.wav" "$scale_song_seconds"
