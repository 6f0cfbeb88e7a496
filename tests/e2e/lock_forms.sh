#!/bin/bash
# Lock files in every form in the way of COM1, against the real binary
# without a terminal (--dump, --list-ports, batch mode) and on the full
# screen. What is not a regular file under the lock's name (a FIFO, a
# symbolic link to one) is an unknown program's: error 52 naming the file,
# within the time-outs, the FIFO left as it was. A pid in any of the forms
# (ten characters padded, plain digits, the 4-byte binary integer) of a
# live process with the device open refuses the port with its pid and name;
# one of a dead process is taken over with a notice on standard error. A
# second copy of the program is refused with the first one's pid and name;
# a missing lock folder is said too.
set -u
E2E_NAME=lock-forms
. "$(dirname "$0")/lib/session.bash"
helpers=()
trap 'kill "${helpers[@]}" 2> /dev/null; cleanup' EXIT
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }

start_sim
device=$(readlink -f "$link")
lock="$KLVD_LOCK_DIR/LCK..${device#/dev/}"
lock=${lock//pts\//pts_}
fifo="$work/fifo"
mkfifo "$fifo"

# run ARGS...: the program on COM1 = the simulator, no terminal at all; its
# status in $status, its output in $work/out and $work/err. The time-out
# only catches a hang (status 124).
run() {
  (cd "$home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
      timeout 60 "$bin" --port COM1 --baud 9600 "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
}
fail_files=("$work/out" "$work/err" "$work/first.err")

# binary_lock PID: the pid as a 4-byte integer, as old programs wrote it.
binary_lock() { python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("=i", int(sys.argv[1])))' "$1" > "$lock"; }
padded_lock() { printf '%10d\n' "$1" > "$lock"; }
plain_lock() { printf '%d\n' "$1" > "$lock"; }

# Not a regular file: refused at once, named, left alone.
unknown="IS HELD BY AN UNKNOWN PROGRAM: $lock IS NOT A REGULAR FILE"
for form in fifo link; do
  rm -f "$lock"
  if [ "$form" = fifo ]; then mkfifo "$lock"; else ln -s "$fifo" "$lock"; fi
  run --dump saved.dva
  [ "$status" = 3 ] || fail "$form: --dump ended with status $status, not 3"
  grep -qF "$unknown" "$work/err" || fail "$form: the refusal does not name the lock file"
  grep -qF "error 52" "$work/err" || fail "$form: the refusal is not error 52"
  if [ "$form" = fifo ]; then [ -p "$lock" ]; else [ -L "$lock" ] && [ -p "$fifo" ]; fi ||
    fail "$form: the lock was replaced"
  (cd "$home" && KLVD_COM1="$link" KLVD_SYSFS="$sysfs" timeout 60 "$bin" --list-ports > "$work/out" 2> "$work/err")
  status=$?
  [ "$status" = 0 ] || fail "$form: --list-ports ended with status $status"
  grep -qF "held by an unknown program ($lock is not a regular file)" "$work/out" ||
    fail "$form: --list-ports does not name the unknown holder"
  echo "ok: a lock that is a $form"
done

# The full screen says it too and goes on, offline in effect.
rm -f "$lock"
mkfifo "$lock"
start_program
start_communications
# (The window wraps the long notice.)
wait_for 30 "IS HELD BY AN UNKNOWN PROGRAM" > /dev/null || fail "the full screen does not name the unknown holder"
screen_text | grep -qF "ERROR  52" || fail "the full screen's refusal is not error 52"
kill -TERM "$program_pid"
wait_until 30 test -s "$work/status" || fail "the full screen did not end on a terminate signal"
program_pid=""
[ -p "$lock" ] || fail "the full screen replaced the FIFO"
rm -f "$lock" "$work/status"
tm kill-server 2> /dev/null
echo "ok: the full screen with a FIFO lock"

# A live holder with the device open, in every form.
sleep 600 < "$device" &
holder=$!
helpers+=($holder)
for form in binary padded plain; do
  "${form}_lock" "$holder"
  cp "$lock" "$work/lock.before"
  run --dump saved.dva
  [ "$status" = 3 ] || fail "$form holder: --dump ended with status $status, not 3"
  grep -qF "IS LOCKED BY PROCESS $holder (sleep)" "$work/err" || fail "$form holder: not named"
  grep -qF "error 52" "$work/err" || fail "$form holder: not error 52"
  cmp -s "$lock" "$work/lock.before" || fail "$form holder: the lock was changed"
  echo "ok: a $form lock of a live holder"
done
kill "$holder"
wait "$holder" 2> /dev/null

# A dead process in every form: taken over with the notice.
sh -c 'exit 0' &
ended=$!
wait "$ended"
for form in binary padded plain; do
  "${form}_lock" "$ended"
  run --dump saved.dva
  [ "$status" = 0 ] || fail "$form stale: --dump ended with status $status"
  grep -qxF "kelvadrome: STALE LOCK OF PROCESS $ended REMOVED" "$work/err" ||
    fail "$form stale: no notice on standard error"
  [ -e "$lock" ] && fail "$form stale: the lock was left"
  echo "ok: a $form lock of an ended process"
done

# Batch mode and the watch without a terminal say it on standard error as
# well.
printf 'KP=30\r\n' > "$home/motor.dva"
padded_lock "$ended"
run /LMOTOR.DVA
[ "$status" = 0 ] || fail "batch mode ended with status $status"
grep -qxF "kelvadrome: STALE LOCK OF PROCESS $ended REMOVED" "$work/err" ||
  fail "batch mode: no notice on standard error"
echo "ok: batch mode's notice"
padded_lock "$ended"
run --watch PFB --csv "$work/watch.csv" --seconds 1
[ "$status" = 0 ] || fail "the watch ended with status $status"
grep -qxF "kelvadrome: STALE LOCK OF PROCESS $ended REMOVED" "$work/err" ||
  fail "the watch: no notice on standard error"
echo "ok: the watch's notice"

# A missing lock folder: no lock, said, the drive reached.
(cd "$home" &&
  env -u TERM KLVD_COM1="$link" KLVD_SYSFS="$sysfs" KLVD_LOCK_DIR="$work/no-locks" \
    timeout 60 "$bin" --port COM1 --baud 9600 --dump saved.dva < /dev/null > "$work/out" 2> "$work/err")
status=$?
[ "$status" = 0 ] || fail "without a lock folder --dump ended with status $status"
grep -qxF "kelvadrome: LOCK FOLDER $work/no-locks IS MISSING - $link IS USED WITHOUT A LOCK FILE" \
  "$work/err" || fail "no notice of the missing lock folder"
echo "ok: a missing lock folder"

# A second copy of the program while the first holds the port.
(cd "$home" &&
  exec env -u TERM KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
    "$bin" --port COM1 --baud 9600 --watch PFB --csv "$work/watch.csv" --seconds 120 \
    < /dev/null > /dev/null 2> "$work/first.err") &
first=$!
helpers+=($first)
holds() { [ -f "$lock" ] && [ "$(tr -d ' \n' < "$lock")" = "$first" ]; }
wait_until 30 holds || fail "the first copy did not lock the port"
run --dump saved.dva
[ "$status" = 3 ] || fail "the second copy ended with status $status, not 3"
grep -qF "$first (kelvadrome)" "$work/err" || fail "the second copy is not told the first's pid and name"
grep -qF "error 52" "$work/err" || fail "the second copy's refusal is not error 52"
kill -TERM "$first"
wait "$first" 2> /dev/null
[ -e "$lock" ] && fail "the first copy left its lock"
echo "ok: a second copy of the program"
echo PASS
