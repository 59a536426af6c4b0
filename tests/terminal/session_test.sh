#!/usr/bin/env bash
# An operator's session in a real terminal (a tmux pane), with the keys a
# terminal sends: two units declared, loaded from Intel hex and from
# S-records (every 2nd byte), dumped, edited byte by byte, summed and
# written back to files that must hold exactly the bytes loaded; a function
# key defined and pressed, a line recalled with Up; the settings saved with
# QY, and a second start in the same directory that finds the units, their
# load defaults and the keys again and repeats the loads with a bare L.
#   session_test.sh path/to/zv
set -u
zv=$(realpath "$1")
. "$(dirname "$0")/tmux_lib.sh"
need_tools tmux objcopy perl od cmp
start_test_dir session
cd "$dir" || exit 1

# The fixtures. image.bin fills a 27512, each 256-byte block a different
# permutation, with a text at 1230 to read on the screen; wide.bin is the
# program of a 16-bit target, whose odd bytes go to a 2764.
perl -e 'print pack("C*", map { ($_ * 131 + ($_ >> 8) * 7 + 5) & 255 } 0..65535)' > image.bin
printf 'OPERATOR SESSION' | dd of=image.bin bs=1 seek=$((0x1230)) conv=notrunc status=none
perl -e 'print pack("C*", map { ($_ * 29 + ($_ >> 7) * 3 + 1) & 255 } 0..16383)' > wide.bin
objcopy -I binary -O ihex image.bin image.hex
objcopy -I binary -O srec wide.bin wide.srec
objcopy -I binary -O binary --interleave=2 --byte=1 wide.bin odd.bin
# What the 27512 holds after the edit at 2000.
cp image.bin edited.bin
printf '\x12\xff\xc3\x09' | dd of=edited.bin bs=1 seek=$((0x2000)) conv=notrunc status=none

cat > run.sh <<SCRIPT
cd "$dir"
"$zv"
echo "first run ended: \$?"
"$zv"
echo "second run ended: \$?"
exec sleep 600
SCRIPT

# Enough scrollback for the whole session, so that line numbers stay put.
echo "set -g history-limit 50000" > tmux.conf
tmux -L "$sock" -u -f tmux.conf new-session -d -s main -x 100 -y 40 "$clean_env bash $dir/run.sh"

tm() { tmux -L "$sock" "$@"; }
everything() { tm capture-pane -p -S - -t main; }
# The cursor's line counted from the top of the scrollback.
pos() {
    local h y
    read -r h y < <(tm display -p -t main '#{history_size} #{cursor_y}')
    echo $((h + y))
}
cursor_text() {
    local y
    y=$(tm display -p -t main '#{cursor_y}')
    tm capture-pane -p -t main -S "$y" -E "$y"
}
fail() {
    echo "FAILED: $1" >&2
    echo "---- screen since the last command:" >&2
    printf '%s\n' "$out" >&2
    echo "---- pane:" >&2
    tm capture-pane -p -t main >&2
    exit 1
}
# Polls the pane until the test gives true, for at most 60 s (loads under
# the sanitizers take a while).
wait_for() {
    local what=$1 deadline=$((SECONDS + 60))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || fail "the terminal never showed $what"
        sleep 0.05
    done
}
at_prompt_below() { (($(pos) > $1)) && [[ $(cursor_text) =~ ^P[0-9A-F]+U[0-3]\>$ ]]; }
cursor_shows() { [ "$(cursor_text)" = "${1%"${1##*[! ]}"}" ]; }  # the pane drops blanks at line ends
screen_has() { everything | grep -qF -- "$1"; }
# The lines from line $1 to the line before the cursor.
grab() { out=$(everything | sed -n "$(($1 + 1)),$(pos)p"); }

out=""
# Sends tmux keys that end in a submitted line, waits for the next prompt,
# and leaves in $out what the screen showed from the line typed on.
press() {
    local from
    from=$(pos)
    tm send-keys -t main "$@"
    wait_for "a prompt after the keys $*" at_prompt_below "$from"
    grab "$from"
}
# Types a line as text and Enter.
run() {
    local from
    from=$(pos)
    tm send-keys -t main -l "$1"
    tm send-keys -t main Enter
    wait_for "a prompt after $1" at_prompt_below "$from"
    grab "$from"
}
# A whole line of $out; the pane drops blanks at line ends.
shows() {
    local want
    want=$(printf '%s' "$1" | sed 's/ *$//')
    grep -qxF -- "$want" <<<"$out" || fail "no line: $want"
}
lacks() { ! grep -qF -- "$1" <<<"$out" || fail "unexpected: $1"; }

# The dump line D shows for $3 bytes at $2 (hexadecimal) of file $1, in a
# dump whose rows are $3 bytes.
dump_line() {
    local file=$1 at=$((16#$2)) n=$3 hex="" text="" b v
    for b in $(od -An -v -tx1 -j "$at" -N "$n" "$file"); do
        b=${b^^}
        v=$((16#$b))
        hex+="$b "
        if ((v >= 0x20 && v <= 0x7e)); then text+=$(printf "\\x$b"); else text+="."; fi
    done
    printf '%04X: %s %s' "$at" "$hex" "$text"
}
checksum() { od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%04X", s % 65536 }'; }
byte_at() { od -An -tx1 -j "$(($2))" -N 1 "$1" | tr -d ' ' | tr a-f A-F; }

# ---- First run: no ZARVO.CFG here yet.
wait_for "the first prompt" at_prompt_below -1
grab 0
shows "Zarvo Interactive Control Program, Version 2.9"
cursor_shows "P1U0>" || fail "the first prompt is not P1U0>"
[ ! -e ZARVO.CFG ] || fail "ZARVO.CFG exists before anything was saved"

run "P1 U0 T27512"
shows "Checking P1U0 as 27512"
run "Limage.hex"
shows "Hex-File Load of all bytes from offset 0 to offset 0"
shows "Load Completed with no errors (10000 Bytes Loaded)"
run "U1 T2764"
shows "Checking P1U1 as 2764"
run "Lwide.srec,1,,,2"
shows "S-File Load of all bytes from every 2nd byte at offset 1 to offset 0"
shows 'Sign On: "wide.srec"'
shows "Program Entry: 000000"
shows "Load Completed with no errors (2000 Bytes Loaded)"

run "D1FF0,20"
shows "$(dump_line odd.bin 1FF0 16)"
shows "$(dump_line odd.bin 0000 16)"
run "S"
shows "Computing Checksum of 0000 - 1FFF"
shows "CHECKSUM = $(checksum odd.bin)"
run "Wsave64.bin"
shows "Writing 2000 bytes to file"
cmp save64.bin odd.bin || fail "the 2764 was written to save64.bin with other bytes than its odd source bytes"

# Byte by byte on the 27512: hex, decimal, a character, Backspace into the
# previous byte and a typing slip mended with Backspace.
run "U0"
from=$(pos)
tm send-keys -t main -l "E2000"
tm send-keys -t main Enter
wait_for "the edit field" cursor_shows "2000:   $(byte_at image.bin 0x2000)="
tm send-keys -t main 1 2 Space '#' 2 5 5 Space "'" A Space BSpace BSpace BSpace c 3 Space 7 BSpace 9 Enter
wait_for "a prompt after the edit" at_prompt_below "$from"
grab "$from"
shows "2000:   $(byte_at image.bin 0x2000)=12   $(byte_at image.bin 0x2001)=FF   $(byte_at image.bin 0x2002)=C3   $(byte_at image.bin 0x2003)=09"
run "D1FFC,8,8"
shows "$(dump_line edited.bin 1FFC 8)"
run "Wsave512.bin"
shows "Writing 10000 bytes to file"
cmp save512.bin edited.bin || fail "the 27512 was written to save512.bin with other bytes than loaded and edited"

# A typing key and a line-replacing key, pressed.
run 'KF5,"D1230,10,10\r"'
run 'KC4,"\rS%0,%1\r"'
press F5
shows "P1U0>D1230,10,10"
shows "1230: 4F 50 45 52 41 54 4F 52 20 53 45 53 53 49 4F 4E  OPERATOR SESSION"
tm send-keys -t main -l "1230 10"
press C-F4
shows "P1U0>S1230,10"
shows "Computing Checksum of 1230 - 123F"
shows "CHECKSUM = $(printf 'OPERATOR SESSION' | od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%04X", s }')"

# Up recalls the lines before, newest first.
tm send-keys -t main Up
wait_for "the last line recalled" cursor_shows "P1U0>S1230,10"
tm send-keys -t main Up
wait_for "the line before it recalled" cursor_shows "P1U0>D1230,10,10"
press Enter
shows "1230: 4F 50 45 52 41 54 4F 52 20 53 45 53 53 49 4F 4E  OPERATOR SESSION"

run "U1"
from=$(pos)
tm send-keys -t main -l "QY"
tm send-keys -t main Enter
wait_for "the end of the first run" screen_has "first run ended: 0"
[ -s ZARVO.CFG ] || fail "QY saved no ZARVO.CFG"
cp ZARVO.CFG saved.cfg

# ---- Second run in the same directory: everything comes back from ZARVO.CFG.
wait_for "the second prompt" at_prompt_below "$from"
grab "$from"
shows "Checking P1U0 as 27512"
shows "Checking P1U1 as 2764"
cursor_shows "P1U1>" || fail "the second run did not start at the pair selected when saving"
run "?"
shows "1    0    27512 LOW      0000    (none)  image.hex"
shows "1    1    2764  LOW      0000    (none)  wide.srec,1,,,2"
! grep -q "^1    1    (none)" <<<"$out" || fail "the current pair was listed without its type"
run "K"
shows 'F5  "D1230,10,10\r"'
shows 'C4  "\rS%0,%1\r"'

# The units start empty; a bare L loads each as before.
run "D0,10"
shows "0000: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  ................"
run "L"
shows "Using: wide.srec,1,0,0,2"
shows "S-File Load of all bytes from every 2nd byte at offset 1 to offset 0"
shows "Load Completed with no errors (2000 Bytes Loaded)"
run "S"
shows "CHECKSUM = $(checksum odd.bin)"
printf 'stale' > save64.bin
from=$(pos)
tm send-keys -t main -l "Wsave64.bin"
tm send-keys -t main Enter
wait_for "the overwrite question" cursor_shows "OK to Overwrite existing file? (y/n): "
tm send-keys -t main n BSpace y Enter
wait_for "a prompt after the overwrite" at_prompt_below "$from"
grab "$from"
shows "OK to Overwrite existing file? (y/n): y"
shows "Writing 2000 bytes to file"
cmp save64.bin odd.bin || fail "the reloaded 2764 was written with other bytes than its odd source bytes"

run "U0"
run "L"
shows "Using: image.hex,0,0,0,0"
shows "Load Completed with no errors (10000 Bytes Loaded)"
press F5
shows "1230: 4F 50 45 52 41 54 4F 52 20 53 45 53 53 49 4F 4E  OPERATOR SESSION"
run "Wsave512.bin,,,Y"
cmp save512.bin image.bin || fail "the reloaded 27512 was written with other bytes than its source"

# The dump address moved, so Q asks; no leaves the saved file as it was.
from=$(pos)
tm send-keys -t main -l "Q"
tm send-keys -t main Enter
wait_for "the update question" cursor_shows "OK to Update Configuration? (y/n): "
tm send-keys -t main n Enter
wait_for "the end of the second run" screen_has "second run ended: 0"
cmp ZARVO.CFG saved.cfg || fail "ZARVO.CFG changed although the update was refused"
echo "session test passed"
