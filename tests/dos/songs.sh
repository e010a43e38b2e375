# SPDX-License-Identifier: MIT
# Song files for the DOS tests (sourced).

# The scale song: one track at 480 ticks a quarter note; four notes of a
# quarter each at the start-up tempo (0.5 s a note), then a tempo of 250000
# microseconds a quarter and four more (0.25 s each): 3 seconds in all.
# Notes: A4 C5 E5 A5, then C6 G5 E5 C5.
scale_song_seconds=3
scale_song_notes="69 72 76 81 84 79 76 72"
write_scale_song() {
    local track="" note
    local i=0
    for note in $scale_song_notes; do
        if [ $i -eq 4 ]; then track+='\x00\xff\x51\x03\x03\xd0\x90'; fi
        track+=$(printf '\\x00\\x90\\x%02x\\x64\\x83\\x60\\x80\\x%02x\\x00' "$note" "$note")
        i=$((i + 1))
    done
    track+='\x00\xff\x2f\x00'
    local length
    length=$(printf "$track" | wc -c)
    {
        printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
        printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
        printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
        printf "$track"
    } > "$1"
}
