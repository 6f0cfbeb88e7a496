#!/bin/bash
# One mode per run and the axis everywhere, on the real binary with no
# terminal: command lines that ask for two modes, and a bad --axis in every
# mode, end with status 2 and a message naming both modes (or the axis),
# and nothing reaches the drive. Batch mode with --axis 3 on a simulated
# line of axes 0, 3 and 5 programs only the drive at axis 3; an axis no
# drive answers is "no drive".
set -u
. "$(dirname "$0")/lib/wait.bash"
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR" "$work/home"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out "$work"/err "$work"/line.received "$work"/sim.err; do
    [ -f "$f" ] && { echo "--- $f:"; cat -v "$f"; }
  done
  exit 1
}

# start_line AXES: a simulated multi-drop line behind $work/line, a fresh
# log of what it receives.
start_line() {
  [ -n "$sim_pid" ] && { kill -TERM "$sim_pid"; wait "$sim_pid" 2> /dev/null; }
  rm -f "$work/line" "$work/sim.out" "$work/line.received"
  "$sim" --baud 9600 --axes "$1" --link "$work/line" --log "$work/line.received" \
    > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  wait_until 30 linked "$work/line" "$work/sim.out" || fail "the simulator made no link"
}

# run ARGS...: the program on COM1 = the line, no terminal; status in $status.
run() {
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$work/line" \
      timeout 60 "$bin" --port COM1 --baud 9600 "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
}

printf 'KP=77\r\n' > "$work/home/MOTOR.DVA"
printf 'x\r\n' > "$work/home/S.CSV"
start_line 0,3,5

# Each line: the two modes the message names, then the arguments.
while IFS='|' read -r first second args; do
  # shellcheck disable=SC2086 # the arguments of the case, split on blanks
  run $args
  [ "$status" = 2 ] || fail "'$args' ended with status $status, not 2"
  grep -qxF "kelvadrome: $first and $second: one mode per run" "$work/err" ||
    fail "'$args' did not name $first and $second"
  [ -s "$work/line.received" ] && fail "'$args' sent something to the drive"
done << 'CASES'
batch mode (/L)|--watch|/LMOTOR.DVA --watch PFB
batch mode (/L)|--dump|--dump OUT.DVA /LMOTOR.DVA
--watch|--list-ports|--watch PFB --list-ports
--dump|--diff|--dump OUT.DVA --diff MOTOR.DVA
--dump-tl|--send-changed|--send-changed MOTOR.DVA --dump-tl OUT.DTL
batch mode (/L)|--plot|/LMOTOR.DVA --plot S.CSV --png S.PNG
--diff|--keys|--keys --diff MOTOR.DVA
CASES

# A bad axis, in every mode.
for args in "/LMOTOR.DVA" "--dump OUT.DVA" "--diff MOTOR.DVA" "--watch PFB --csv W.CSV" ""; do
  # shellcheck disable=SC2086
  run --axis G $args
  [ "$status" = 2 ] || fail "--axis G with '$args' ended with status $status, not 2"
  grep -qxF "kelvadrome: --axis takes one of 0-9 and A-F" "$work/err" ||
    fail "--axis G with '$args' was not refused by name"
  [ -s "$work/line.received" ] && fail "--axis G with '$args' sent something to the drive"
done
[ -z "$(ls -A "$work/home" | grep -v -x -e MOTOR.DVA -e S.CSV)" ] || fail "a refused run left a file"

# Batch mode at axis 3: the drive there gets KP=77, the others keep 20.
run /LMOTOR.DVA --axis 3
[ "$status" = 0 ] || fail "batch mode at axis 3 ended with status $status"
received=$(tr '\r' '\n' < "$work/line.received")
grep -qx 'KP=77' <<< "$received" || fail "the line did not get KP=77"
[ "$(grep -n -x -e '\\3' -e 'KP=77' <<< "$received" | head -n 1 | cut -d: -f2)" = '\3' ] ||
  fail "axis 3 was not addressed before the file's first line"
for axis in 0 3 5; do
  run --diff MOTOR.DVA --axis "$axis"
  expected="KP: differs: file 77 drive 20"
  [ "$axis" = 3 ] && expected="KP: same"
  [ "$(cat "$work/out")" = "$expected" ] || fail "axis $axis holds another KP: $(cat "$work/out")"
done

# An axis no drive answers: no drive, and nothing sent.
start_line 0,3,5
run /LMOTOR.DVA --axis 4
[ "$status" = 3 ] || fail "batch mode at the silent axis 4 ended with status $status, not 3"
grep -qF "AXIS 4 DID NOT ANSWER" "$work/out" || fail "no notice that axis 4 did not answer"
grep -aqF "KP=77" "$work/line.received" && fail "the file was sent although axis 4 did not answer"
echo PASS
