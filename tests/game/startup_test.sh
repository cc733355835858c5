#!/usr/bin/env bash
# Whole-program start-up: base group search, choice, identification, map load, exit status.
# Usage: startup_test.sh <build folder>
set -u
bin=$(cd "$1" && pwd)
game=$bin/vask3d
gen=$bin/vaskgen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

"$gen" demo "$work/data" >/dev/null || { echo "vaskgen demo failed"; exit 1; }
demo=$work/data/vask3d_demo.grp

# run <name> <stdin text> ; leaves output in $out and status in $rc.
# A game that reaches its frame loop runs until it is interrupted (Ctrl-C),
# which is an ordinary quit. Without a setup file of its own a case gets one
# that turns the title screens off, so the map loads at once.
run() {
    local dir=$work/$1
    [ -e "$dir/vask3d.cfg" ] || printf '[Misc]\nShowCinematics = 0\n' >"$dir/vask3d.cfg"
    out=$(cd "$dir" && printf '%s' "$2" | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT -k 20 4 "$game" /l1 2>&1)
    rc=$?
}
expect() {   # expect <case> <want status> <text>...
    local name=$1 want=$2
    shift 2
    if [ "$rc" != "$want" ]; then echo "FAIL $name: exit $rc, want $want"; echo "$out"; fail=1; fi
    for t in "$@"; do
        if ! grep -qF -- "$t" <<<"$out"; then echo "FAIL $name: missing '$t'"; echo "$out"; fail=1; fi
    done
}
refute() {   # refute <case> <text>
    if grep -qF -- "$2" <<<"$out"; then echo "FAIL $1: unexpected '$2'"; echo "$out"; fail=1; fi
}

# the handshake's fatal texts take their code-0 form (the support line), with
# the error's exit status
support="the project's issue tracker"
mkdir -p "$work/none"
run none ""
expect none 1 "Can't find vask3d*.grp" "$support"
refute none "ERROR: Please copy that screen"

mkdir -p "$work/one" && cp "$demo" "$work/one/"
run one ""
expect one 0 "*** xVask v19.8 ***" "Searching vask3d*.grp:" "Found GRP #1:" "GRP identified as:" "Generated Demo Data" "filename=E1L1.MAP" "Press any key to continue..."
refute one "Choose a base GRP"

# case does not matter for the search
mkdir -p "$work/upper" && cp "$demo" "$work/upper/VASK3D_DEMO.GRP"
run upper ""
expect upper 0 "GRP identified as:" "filename=E1L1.MAP"

mkdir -p "$work/two" && cp "$demo" "$work/two/vask3d_a.grp" && cp "$demo" "$work/two/vask3d_b.grp"
run two "2"
expect two 0 "-> Choose a base GRP file from 1 to 2: 2" "filename=E1L1.MAP"
run two ""
expect two-eof 1 "Choose a base GRP file from 1 to 2" "No base GRP file was chosen (end of input)"
refute two-eof "filename=E1L1.MAP"
# not on a terminal, a wrong answer is a refusal (a repeating pipe must not loop for ever)
run two "x2"
expect two-wrong 1 "the answer 'x' is not one of 1 to 2" "$support"
refute two-wrong "filename=E1L1.MAP"
out=$(cd "$work/two" && yes y | timeout -k 5 10 "$game" 2>&1)
rc=$?
expect two-yes 1 "the answer 'y' is not one of 1 to 2"

# Ctrl-C or SIGTERM at a prompt ends the program at once, by the signal
mkfifo "$work/held"
exec 7<>"$work/held"   # a writer that never writes: the prompt waits
for sig in INT TERM; do
    (cd "$work/two" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" <"$work/held" >"$work/sig.out" 2>&1) &
    gpid=$!
    for _ in $(seq 100); do grep -qF "Choose a base GRP" "$work/sig.out" 2>/dev/null && break; sleep 0.1; done
    kill -s "$sig" "$gpid"
    for _ in $(seq 50); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$gpid" 2>/dev/null; then
        echo "FAIL prompt-$sig: still waiting 5 s after the signal"; kill -9 "$gpid"; fail=1
    fi
    wait "$gpid"
    rc=$?
    [ "$rc" -ne 0 ] || { echo "FAIL prompt-$sig: exit status 0"; fail=1; }
done
exec 7>&-

mkdir -p "$work/ten"
for i in 0 1 2 3 4 5 6 7 8 9; do cp "$demo" "$work/ten/vask3d_$i.grp"; done
run ten "9"
expect ten 0 "Found GRP #9:" "from 1 to 9: 9" "filename=E1L1.MAP"
refute ten "Found GRP #10:"

# an unknown CRC asks before going on; trailing bytes after the data change only the CRC
mkdir -p "$work/unknown" && cp "$demo" "$work/unknown/vask3d_mod.grp" && printf 'X' >>"$work/unknown/vask3d_mod.grp"
run unknown "n"
expect unknown-n 0 "is corrupted. CRC=" "Do you want to continue anyway? (Y/N): n"
refute unknown-n "filename=E1L1.MAP"
run unknown "Y"
expect unknown-y 0 "Do you want to continue anyway? (Y/N): y" "filename=E1L1.MAP"
run unknown "qY"
expect unknown-wrong 0 "The answer 'q' is not Y or N: taken as N."
refute unknown-wrong "filename=E1L1.MAP"
run unknown ""
expect unknown-eof 0 "Do you want to continue anyway? (Y/N):" "No answer (end of input): taken as N."
refute unknown-eof "filename=E1L1.MAP"

mkdir -p "$work/bad" && printf 'NotAGroupFileAtAll' >"$work/bad/vask3d.grp"
run bad ""
expect bad 1 "Could not initialize any original BASE vask3d*.grp file" "$support" "vask3d.grp: not a group file"
refute bad "ERROR: Please copy that screen"
refute bad "vask3d.grp: vask3d.grp"

# The first start: no setup file, the intro runs (Ctrl-C ends it before the
# map), and the setup file is written at exit; a second start reads it.
mkdir -p "$work/intro" && cp "$demo" "$work/intro/"
out=$(cd "$work/intro" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT -k 20 4 "$game" </dev/null 2>&1)
rc=$?
expect intro 0 "vask3d.cfg does not exist. Don't forget to set it up!" "Using Setup file: 'vask3d.cfg'" "CONFIG_WriteSetup..."
refute intro "filename=E1L1.MAP"
cfg=$work/intro/vask3d.cfg
for line in "Executions = 1" "ShowCinematics = 1" "Move_Forward = \"Up\" \"Kpad8\"" "PlayerName = \"XVASK\""; do
    grep -qxF "$line" "$cfg" || { echo "FAIL intro: the written setup file lacks '$line'"; cat "$cfg"; fail=1; }
done
sed -i 's/^ShowCinematics = 1$/ShowCinematics = 0/' "$cfg"
run intro ""
expect intro-again 0 "CONFIG_ReadSetup..." "filename=E1L1.MAP"
refute intro-again "does not exist"
grep -qxF "Executions = 2" "$cfg" || { echo "FAIL intro-again: Executions is not 2"; cat "$cfg"; fail=1; }

# a setup file that cannot be replaced at exit is reported; the game still ends normally
mkdir -p "$work/readonly" && cp "$demo" "$work/readonly/"
printf '[Misc]\nShowCinematics = 0\n' >"$work/readonly/vask3d.cfg"
mkdir "$work/readonly/vask3d.cfg.tmp"   # the temporary file's name is taken
run readonly ""
expect readonly 0 "filename=E1L1.MAP" "Could not write the setup file vask3d.cfg"

exit $fail
