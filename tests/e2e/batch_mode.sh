#!/bin/bash
# Batch mode with no terminal: "/LMOTOR1.DVA" run from a script (standard
# input from /dev/null, standard output to a file) loads the file and types
# it into the simulated drive, printing the terminal window's lines, and
# exits 0; against a drive that never answers it exits with the
# no-communications status and says so.
set -u
. "$(dirname "$0")/lib/wait.bash"
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output:"
  cat "$work/out" "$work/err" 2> /dev/null
  echo "--- drive received:"
  cat -v "$work/received.log" 2> /dev/null
  echo
  echo "--- simulator:"
  cat "$work/sim.out" "$work/sim.err" 2> /dev/null
  exit 1
}

# start_sim ARGS...: the simulated drive at 9600 baud behind $work/ttyHX.
start_sim() {
  rm -f "$work/ttyHX" "$work/received.log" "$work/sim.out"
  "$sim" --baud 9600 --link "$work/ttyHX" --log "$work/received.log" "$@" \
    > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  wait_until 30 linked "$work/ttyHX" "$work/sim.out" || fail "the simulator made no link"
}
stop_sim() {
  kill -TERM "$sim_pid" 2> /dev/null
  wait "$sim_pid" 2> /dev/null
  sim_pid=""
}

# run_batch: the program in $work/home with COM1 on the link, no terminal.
run_batch() {
  (cd "$work/home" &&
    env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$work/ttyHX" \
      timeout 60 "$bin" /LMOTOR1.DVA < /dev/null > "$work/out" 2> "$work/err")
}

mkdir "$work/home"
printf 'KP = 100 ; gain\r\n; tuned by hand\r\nKV=300\r\n' > "$work/home/MOTOR1.DVA"

start_sim
run_batch
status=$?
[ "$status" = 0 ] || fail "the batch run ended with status $status"
for line in "** TRANSMITTING ALL VARIABLES TO HX **" "KP=100" "KV=300" \
    "** ALL VARIABLES TRANSMITTED TO THE HX **" \
    "** THE BATCH MODE IS FINSHED - EXITING TO DOS. **"; do
  grep -qxF -- "$line" "$work/out" || fail "no line '$line' in the output"
done
received=$(tr '\0' ' ' < "$work/received.log")
[[ "$received" == *$'KP=100\r'*$'KV=300\r'* ]] || fail "the drive did not receive the lines"
stop_sim

start_sim --fault silent
run_batch
status=$?
[ "$status" = 3 ] || fail "against a silent drive the status was $status, not 3"
grep -qxF "** SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS. **" "$work/out" ||
  fail "no communications message"
grep -qF "KP=" "$work/received.log" && fail "a silent drive was sent the file"
stop_sim

echo PASS
