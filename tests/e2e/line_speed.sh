#!/bin/bash
# A drive left at another rate by the run before: the simulator takes the
# program's rate from the pty's settings, so after each change of rate the
# drive answers the first carriage return at its old one (noise to the
# program). Each --dump, at 9600, 19200, 4800 and 9600 again, still gets the
# listing on its first try; so do --diff and batch mode after a change.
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
  for f in "$work"/out "$work"/err "$work"/sim.err; do
    [ -f "$f" ] && { echo "--- $f:"; cat "$f"; }
  done
  echo "--- drive received:"
  cat -v "$work/received" 2> /dev/null
  echo
  exit 1
}

"$sim" --baud 9600 --follow-line-speed --link "$work/tty" --log "$work/received" \
  > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
wait_until 30 linked "$work/tty" "$work/sim.out" || fail "the simulator made no link"

# run RATE ARGS...: the program at RATE on COM1 = the simulator, no terminal.
run() {
  local rate=$1
  shift
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$work/tty" \
      timeout 60 "$bin" --port COM1 --baud "$rate" "$@" < /dev/null > "$work/out" 2> "$work/err")
}

for rate in 9600 19200 4800 9600; do
  rm -f "$work/home/saved.dva"
  run "$rate" --dump saved.dva || fail "--dump at $rate ended with status $?"
  grep -q $'^KP=' "$work/home/saved.dva" || fail "the dump at $rate holds no KP"
  echo "ok: --dump at $rate"
done
run 19200 --diff saved.dva || fail "--diff at 19200 after 9600 ended with status $?"
echo "ok: --diff at 19200"
printf 'KP=31\r\n' > "$work/home/MOTOR.DVA"
run 2400 /LMOTOR.DVA || fail "batch mode at 2400 after 19200 ended with status $?"
run 2400 --diff MOTOR.DVA || fail "the batch load at 2400 did not set KP=31"
echo "ok: batch mode at 2400"
echo PASS
