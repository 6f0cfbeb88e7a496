#!/bin/bash
# Text from outside the program on its way to standard output and error:
# a USB adapter's product and serial strings with escape characters (ESC,
# the 8-bit CSI 0x9B, BEL) in the fake sysfs tree, and a KLVD_COM1 value
# holding them, file names and a file's lines. --list-ports, --dump, --diff,
# batch mode and a port that cannot be opened show the text without them.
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
    [ -f "$f" ] && { echo "--- $f (cat -v):"; cat -v "$f"; }
  done
  exit 1
}

sysfs="$work/sysfs"
"$sim" --baud 9600 --link "$work/tty" --usb-identity "$sysfs" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
wait_until 30 linked "$work/tty" "$work/sim.out" || fail "the simulator made no link"
usb="$sysfs/devices/klvd-sim/1-1"
[ -f "$usb/product" ] || fail "the simulator wrote no product string"
printf 'Evil\033]0;owned\007Cable\2332J\n' > "$usb/product"
printf 'SN\033[31m42\n' > "$usb/serial"

# run COM1 ARGS...: the program with no terminal; status in $status.
run() {
  local com1=$1
  shift
  (cd "$work/home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$com1" KLVD_SYSFS="$sysfs" \
      timeout 60 "$bin" "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
}

# clean WHAT: neither output holds ESC, the 8-bit CSI or BEL.
clean() {
  local f
  for f in "$work/out" "$work/err"; do
    if LC_ALL=C grep -q $'[\033\233\007]' "$f"; then fail "$1: a control character in $f"; fi
  done
}

run "$work/tty" --list-ports
[ "$status" = 0 ] || fail "--list-ports ended with status $status"
clean "--list-ports"
grep -qF "Evil]0;ownedCable2J serial SN[31m42" "$work/out" || fail "--list-ports lost the product's text"
echo "ok: --list-ports"

run "$work/tty" --port COM1 --baud 9600 --dump saved.dva
[ "$status" = 0 ] || fail "--dump ended with status $status"
clean "--dump"
grep -qF "COM1 IS $work/tty - Kelvadrome Evil]0;ownedCable2J SN[31m42" "$work/err" ||
  fail "--dump does not name the device"
echo "ok: --dump"

printf 'KP=31\r\n' > "$work/home/MOTOR.DVA"
run "$work/tty" --port COM1 --baud 9600 /LMOTOR.DVA
[ "$status" = 0 ] || fail "batch mode ended with status $status"
clean "batch mode"
echo "ok: batch mode"

bad=$'/nonexistent/\033[31mtty\2332J'
run "$bad" --port COM1 --baud 9600 --dump saved.dva
[ "$status" = 3 ] || fail "a device that is not there gave status $status, not 3"
clean "KLVD_COM1"
grep -qF "could not open COM1 (/nonexistent/[31mtty2J): error 54" "$work/err" ||
  fail "the open failure does not name the device"
run "$bad" --list-ports
clean "KLVD_COM1 in --list-ports"
echo "ok: KLVD_COM1"

# File names and a file's lines are anyone's text too.
odd=$'odd\033[2J\233H.dva'
run "$work/tty" --port COM1 --baud 9600 --diff "$odd"
[ "$status" = 4 ] || fail "a missing file gave status $status, not 4"
clean "a missing file's name"
grep -qF "cannot read odd[2JH.dva" "$work/err" || fail "the missing file is not named"
printf 'KP=30\r\nEN\033]0;x\007\233\r\n' > "$work/home/lines.dva"
run "$work/tty" --port COM1 --baud 9600 --diff lines.dva
clean "a file's line"
grep -qF "line 2 sets no variable and is not compared: EN]0;x" "$work/err" ||
  fail "the line that is not compared is not shown"
run "$work/tty" --port COM1 --baud 9600 --diff lines.dva --log "$work/none/$odd"
[ "$status" = 4 ] || fail "an unwritable log gave status $status, not 4"
clean "a log file's name"
echo "ok: file names"
echo PASS
