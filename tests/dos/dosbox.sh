#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs FOLDER/RUN.BAT in DOSBox, headless, with FOLDER as drive C:, and ends
# DOSBox after it: tests/dos/dosbox.sh FOLDER SECONDS [SOUND_FILE]
#
# The machine: a 386-class PC with a colour screen and a Sound Blaster whose
# FM chip (an OPL2) answers at 388h. Without SOUND_FILE nothing is mixed;
# with it DOSBox's mixed sound (signed 16-bit stereo at 32000 Hz, little
# endian) is written to that file as it is played, in real time. The run is
# cut off after SECONDS; the exit status is then 124. TUNBOX_DOSBOX_CARD=none and
# TUNBOX_DOSBOX_OPL=none leave the card out.
set -euo pipefail
folder=$(cd "$1" && pwd)
seconds=$2
sound=${3:-}

nosound=true
[ -n "$sound" ] && nosound=false
cat > "$folder/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=$folder
[cpu]
core=normal
cputype=386
cycles=fixed 30000
[mixer]
nosound=$nosound
rate=32000
blocksize=1024
prebuffer=10
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=${TUNBOX_DOSBOX_CARD:-sb2}
oplmode=${TUNBOX_DOSBOX_OPL:-opl2}
oplrate=32000
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[dos]
keyboardlayout=none
[autoexec]
mount c "$folder"
c:
call RUN.BAT
exit
CONF

# The disk driver writes one block of 1024 frames every 32 ms: the rate at
# which the mixer makes them.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${sound:-/dev/null} SDL_DISKAUDIODELAY=32
# DOSBox writes a settings file of its own into the home folder.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
timeout --kill-after=5 "$seconds" dosbox -conf "$folder/dosbox.conf" -noconsole >"$folder/dosbox.log" 2>&1
