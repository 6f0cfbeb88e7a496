#!/bin/bash
# A closed output is an ending like any other: `| head -c 10` behind --diff,
# --dump - and --watch PFB --csv /dev/stdout ends the run with status 141,
# the port's lock given back, the --log complete to its "closed" line and
# nothing said about the pipe. An output that takes nothing is no success. For --diff and --dump - the reader is gone
# before the program writes (head has read its 10 bytes from a FIFO that
# the program then writes into), so the closed pipe is met every time.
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
  for f in "$work"/err "$work"/head.got "$work"/serial.log "$work"/sim.err; do
    [ -f "$f" ] && { echo "--- $f:"; cat -v "$f"; }
  done
  echo "--- port locks:"
  ls -l "$KLVD_LOCK_DIR"
  exit 1
}

"$sim" --baud 9600 --link "$work/hx" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
wait_until 30 linked "$work/hx" "$work/sim.out" || fail "the simulator made no link"

program() {
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$work/hx" \
      timeout 60 "$bin" --port COM1 --baud 9600 --log "$work/serial.log" "$@")
}

# ended_cleanly WHAT STATUS: status 141, no lock left, the log complete,
# nothing on standard error about the pipe.
ended_cleanly() {
  [ "$2" = 141 ] || fail "$1 into a closed pipe ended with status $2, not 141"
  [ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "$1 left a lock: $(ls -A "$KLVD_LOCK_DIR")"
  [ "$(tail -n 1 "$work/serial.log" | cut -d' ' -f2-)" = "-- closed" ] ||
    fail "$1: the log does not end with the port's close"
  grep -qi "pipe\|cannot write" "$work/err" && fail "$1 spoke of the closed pipe"
  [ "$(wc -c < "$work/head.got")" = 10 ] || fail "$1: head did not get its 10 bytes"
}

# after_head ARGS...: head -c 10 reads 10 bytes from a FIFO and ends; the
# program then writes its standard output into that FIFO.
after_head() {
  rm -f "$work/pipe" "$work/serial.log"
  mkfifo "$work/pipe"
  head -c 10 < "$work/pipe" > "$work/head.got" &
  local head_pid=$!
  exec 3> "$work/pipe"
  printf '0123456789' >&3
  wait "$head_pid"
  program "$@" < /dev/null >&3 2> "$work/err"
  status=$?
  exec 3>&-
}

printf 'KP=20\r\nKV=150\r\n' > "$work/home/M.DVA"
after_head --diff M.DVA
ended_cleanly "--diff" "$status"
after_head --dump -
ended_cleanly "--dump -" "$status"

# The watch writes its samples until the reader goes: the plain pipe.
rm -f "$work/serial.log"
program --watch PFB --csv /dev/stdout < /dev/null 2> "$work/err" | head -c 10 > "$work/head.got"
ended_cleanly "--watch PFB --csv /dev/stdout" "${PIPESTATUS[0]}"
[ "$(cat "$work/head.got")" = '"TIME","PF' ] || fail "the watch's log did not reach the pipe"

# The diff (every variable the same) into a plain `| head -c 10`: whether
# the reader has gone before the last write is a race here, so the status
# is the diff's own or the closed pipe's, and the port is given back.
rm -f "$work/serial.log"
program --diff M.DVA < /dev/null 2> "$work/err" | head -c 10 > "$work/head.got"
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || [ "$status" = 141 ] || fail "--diff | head -c 10 ended with status $status"
[ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "--diff | head -c 10 left a lock"
# An output that takes nothing (/dev/full, opened by the shell): status 4
# and said, never the saved notice or success.
if [ -w /dev/full ]; then
  for args in "--dump -" "--diff M.DVA"; do
    # shellcheck disable=SC2086
    program $args < /dev/null > /dev/full 2> "$work/err"
    status=$?
    [ "$status" = 4 ] || fail "$args into a full output ended with status $status, not 4"
    grep -qxF "kelvadrome: cannot write to standard output" "$work/err" || fail "$args: not said"
    grep -qF "saved" "$work/err" && fail "$args into a full output was announced as saved"
  done
fi
echo PASS
