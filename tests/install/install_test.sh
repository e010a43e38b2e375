#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installation as a user gets it.
#     tests/install/install_test.sh BUILD_DIR SCRATCH_DIR
# 1. `cmake --install` into a scratch prefix puts the programs, the songs
#    with their scores and banks, the manual pages, the bash completions and
#    the copyright file and changelog in the standard folders; man reads
#    each page without a warning, and the pages name the prefix's folders.
# 2. The installed tunbox and songtool find an installed song from any
#    folder; the installed songmenu, started in tmux from a folder without
#    songs, finds the songs and tunbox (it says nothing below its prompt)
#    and writes formset.dat there, or in the user's state folder when it may
#    not. The `uninstall` target then leaves nothing of ours in the prefix.
# 3. The Debian package that CPack makes holds the same, recommends the
#    libraries loaded only when needed, passes lintian with nothing above
#    informational, installs into a scratch root with dpkg, plays from
#    there, and is removed again without a trace.
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
played=$(printf '\n%38s\n    \n' '')

# ---- 1. The install ----
prefix=$scratch/prefix/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
songs=(form-{01..13}.{dat,score} instruments.bank general-midi.bank)
installed_files=(bin/tunbox bin/songmenu bin/songtool "${songs[@]/#/share/tunbox/songs/}"
    share/man/man1/{tunbox,songmenu,songtool}.1.gz
    share/bash-completion/completions/{tunbox,songmenu,songtool}
    share/doc/tunbox/{README.md,score-format.md,copyright,changelog.gz})
for file in "${installed_files[@]}"; do
    [ -e "$prefix/$file" ] || fail "$file was not installed"
done
# The copyright file carries the licence; the changelog is Debian's.
grep -qxF "Copyright: 2026-2027 the tunbox authors" "$prefix/share/doc/tunbox/copyright" &&
    grep -qF " Permission is hereby granted, free of charge" "$prefix/share/doc/tunbox/copyright" ||
    fail "the copyright file does not carry the licence"
zcat "$prefix/share/doc/tunbox/changelog.gz" | head -1 | grep -qE '^tunbox \([0-9.]+\) unstable; urgency=' ||
    fail "the changelog is not in Debian's format"
# names_folders ROOT PREFIX: the pages under ROOT name the songs and the
# score format where PREFIX has them, and nothing is left unconfigured.
names_folders() {
    local page
    for page in tunbox songmenu songtool; do
        zcat "$1/share/man/man1/$page.1.gz" | grep -qF "$2/share/tunbox/songs" ||
            fail "man $page does not name $2/share/tunbox/songs"
        ! zgrep -q "@[A-Z_]*@" "$1/share/man/man1/$page.1.gz" || fail "man $page is not configured"
    done
    zcat "$1/share/man/man1/songtool.1.gz" | grep -qF "$2/share/doc/tunbox/score-format.md" ||
        fail "man songtool does not name $2/share/doc/tunbox/score-format.md"
}
names_folders "$prefix" "$prefix"
# The completions load in bash and complete songtool's commands.
if [ -r /usr/share/bash-completion/bash_completion ]; then
    words=$(bash -c "source /usr/share/bash-completion/bash_completion
        source '$prefix/share/bash-completion/completions/songtool'
        COMP_WORDS=(songtool re); COMP_CWORD=1; COMP_LINE='songtool re'; COMP_POINT=11
        _songtool; echo \"\${COMPREPLY[*]}\"" 2>&1)
    [ "$words" = render ] || fail "the completion of 'songtool re' gives '$words'"
fi

# Each page reads without a warning and has the sections a user looks for.
declare -A topics=(
    [tunbox]="KEYS|OPTIONS|ENVIRONMENT|TUNBOX_OUTPUT|EXIT STATUS|FILES|--version"
    [songmenu]="KEYS|ENVIRONMENT|formset.dat|EXIT STATUS|FILES"
    [songtool]="DIAGNOSTICS|EXIT STATUS|render|import|--loudness"
)
# The pages name the scratch prefix's long folders: the width grows by its
# length, so that they fit on a line as /usr's do in 80 columns.
for page in tunbox songmenu songtool; do
    text=$(MANWIDTH=$((80 + ${#prefix})) man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$scratch/warnings")
    [ -s "$scratch/warnings" ] && fail "man $page: $(head -3 "$scratch/warnings")"
    grep -q "^NAME" <<<"$text" || fail "man $page has no NAME"
    IFS='|' read -ra wanted <<<"${topics[$page]}"
    for topic in "${wanted[@]}"; do
        grep -qF -- "$topic" <<<"$text" || fail "man $page does not tell of $topic"
    done
done

# ---- 2. The installed programs, from other folders ----
# plays SONG_FOLDER_PROGRAM: tunbox from an empty folder plays form-01.dat.
plays() {
    local folder=$scratch/elsewhere-$RANDOM out status
    mkdir -p "$folder"
    out=$(cd "$folder" && TUNBOX_OUTPUT=none "$1/bin/tunbox" form-01.dat) && status=0 || status=$?
    [ "$status" = 0 ] || fail "$1/bin/tunbox ended with $status"
    [ "$out" = "$played" ] || fail "$1/bin/tunbox did not play the installed song: '$out'"
}
plays "$prefix"
# songtool's help names the installed score format.
"$prefix/bin/songtool" --help | grep -qF "$prefix/share/doc/tunbox/score-format.md" ||
    fail "songtool --help does not name $prefix/share/doc/tunbox/score-format.md"
# songtool finds an installed song as tunbox does.
info=$(cd "$scratch" && "$prefix/bin/songtool" info form-02.dat 2>&1) ||
    fail "songtool info of an installed song from another folder: $info"
grep -q "Camptown Races" <<<"$info" || fail "songtool info of form-02.dat: $info"

if command -v tmux >/dev/null; then
    socket=install-test-$$
    tmux_() { env -u TMUX tmux -L "$socket" -f /dev/null "$@"; }
    trap 'tmux_ kill-server 2>/dev/null || true' EXIT
    # menu_plays FOLDER STATE: songmenu started in FOLDER plays tune C (the
    # installed form-01.dat); formset.dat is looked for in STATE.
    menu_plays() {
        local folder=$1 formset=$2 session=s$RANDOM
        rm -f "$scratch/status"
        tmux_ new-session -d -s "$session" -x 80 -y 25 -c "$folder" \
            "XDG_STATE_HOME='$scratch/state' TUNBOX_OUTPUT=none '$prefix/bin/songmenu';
             echo \$? >'$scratch/status'; sleep 30"
        local i
        for ((i = 0; i < 500; i++)); do
            tmux_ capture-pane -p -t "$session" | sed -n 22p | grep -q "Kies een letter" && break
            sleep 0.02
        done
        local below
        below=$(tmux_ capture-pane -p -t "$session" | sed -n 23,25p | tr -d ' \n')
        [ -z "$below" ] || fail "songmenu in $folder says: $below"
        tmux_ send-keys -t "$session" c
        for ((i = 0; i < 500; i++)); do
            [ -s "$formset" ] && [ "$(cat "$formset")" = "$played" ] && break
            sleep 0.02
        done
        [ "$(cat "$formset" 2>/dev/null)" = "$played" ] ||
            fail "songmenu in $folder: no formset.dat of a tune played in $formset"
        for ((i = 0; i < 500; i++)); do
            tmux_ capture-pane -p -t "$session" | sed -n 22p | grep -q "Kies een letter" && break
            sleep 0.02
        done
        tmux_ send-keys -t "$session" S
        for ((i = 0; i < 500; i++)); do
            [ -s "$scratch/status" ] && break
            sleep 0.02
        done
        [ "$(cat "$scratch/status" 2>/dev/null)" = 0 ] || fail "songmenu in $folder did not end with 0"
    }
    mkdir -p "$scratch/home"
    menu_plays "$scratch/home" "$scratch/home/formset.dat"
    # A folder where nobody may write, whoever runs the test.
    menu_plays /proc/self "$scratch/state/tunbox/formset.dat"
else
    echo "tmux is not installed: the menu's part skipped"
fi

# The uninstall target takes away what the install put in place, and the
# folders of our own; the prefix's shared folders stay.
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
    fail "uninstall: $(tail -3 "$scratch/uninstall.log")"
left=$(find "$prefix" -type f -o -type d -name tunbox)
[ -z "$left" ] || fail "uninstall left: $left"
[ -d "$prefix/share/man/man1" ] || fail "uninstall removed the prefix's share/man/man1"

# ---- 3. The Debian package ----
if command -v dpkg >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
        fail "cpack: $(tail -5 "$scratch/cpack.log")"
    package=$(ls "$scratch"/package/tunbox_*.deb 2>/dev/null | head -1)
    if [ -n "$package" ]; then
        [ "$(dpkg-deb -f "$package" Package)" = tunbox ] || fail "the package is not named tunbox"
        # The C and C++ runtimes are the system's; the sound and sound-file
        # libraries, loaded only when an output needs them, are recommended.
        depends=$(dpkg-deb -f "$package" Depends)
        recommends=$(dpkg-deb -f "$package" Recommends)
        for library in libc6 libstdc++6; do
            grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
        done
        for library in libsdl2-2.0-0 libsndfile1; do
            grep -q "$library" <<<"$recommends" || fail "the package does not recommend $library"
            ! grep -q "$library" <<<"$depends" || fail "the package depends on $library"
        done
        contents=$(dpkg-deb -c "$package")
        for file in "${installed_files[@]}"; do
            grep -qF "./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
        done
        if command -v lintian >/dev/null; then
            lintian --display-level ">=info" "$package" >"$scratch/lintian.log" 2>&1
            grep -E '^[EWX]: ' "$scratch/lintian.log" && fail "lintian reports the above"
        else
            echo "lintian is not installed: its check skipped"
        fi
        root=$scratch/root
        mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
        touch "$root/var/lib/dpkg/status"
        # dpkg in the scratch root, which a user who is not root may change
        # as well: its files are the user's.
        dpkg_() { dpkg --force-not-root --root="$root" --log=/dev/null "$@"; }
        # The root holds no other package: what the programs depend on is
        # the host's.
        dpkg_ --force-depends -i "$package" >"$scratch/dpkg.log" 2>&1 ||
            fail "dpkg -i: $(tail -5 "$scratch/dpkg.log")"
        [ "$(dpkg_ -s tunbox 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
            fail "dpkg does not see tunbox installed"
        plays "$root/usr"
        for page in tunbox songmenu songtool; do
            MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$scratch/warnings" |
                grep -q "^NAME" || fail "the package's manual page of $page"
            [ -s "$scratch/warnings" ] && fail "the package's man $page: $(head -3 "$scratch/warnings")"
        done
        names_folders "$root/usr" /usr
        dpkg_ -r tunbox >>"$scratch/dpkg.log" 2>&1 || fail "dpkg -r"
        [ ! -e "$root/usr/bin/tunbox" ] && [ ! -e "$root/usr/share/tunbox" ] ||
            fail "dpkg -r left the package's files"
    else
        fail "cpack made no package"
    fi
else
    echo "dpkg or dpkg-shlibdeps is not installed: the package's part skipped"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "the installation: all checks passed"
