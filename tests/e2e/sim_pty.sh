#!/bin/bash
# The stand-alone simulated drive on a pseudo-terminal: it prints the pty's
# path, answers with echo, answer and prompt, keeps a --link to the current
# pty across an unplug and replug (shown as the same USB adapter in a fake
# sysfs tree), logs what it received, serves several
# axes on one line, autobauds after a rate change on the pty, and ends on
# SIGTERM.
set -u
. "$(dirname "$0")/lib/wait.bash"
. "$(dirname "$0")/lib/talk.bash"
bin="${KLVD_BUILD_DIR:-build}/kelvadrome-sim"
out=""
fail() {
  echo "FAIL: $*"
  [ -n "$out" ] && { echo "--- simulator:"; cat "$out"; }
  exit 1
}
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 0; }
[ -x "$bin" ] || fail "no $bin"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the simulator with the given options; its first output line, the
# pty's path, ends up in $path, its output file in $out.
starts=0
start_sim() {
  starts=$((starts + 1))
  out="$work/out.$starts"
  "$bin" "$@" > "$out" &
  pids+=($!)
  sim_pid=$!
  wait_until 30 test -s "$out" || fail "no path printed by $bin $*"
  path=$(head -n 1 "$out")
}

# Echo, answer, prompt.
start_sim --baud 19200 --log "$work/received.log"
case "$path" in /dev/pts/*) ;; *) fail "first line is not a pty path: $path" ;; esac
answer=$(talk "$path" 'READY\r' 'EN\r' 'READY\r' 'P VNUM\r')
expected="b'READY\\r\\n0\\r\\n-->'
b'EN\\r\\n-->'
b'READY\\r\\n1\\r\\n-->'
b'P VNUM\\r\\n           1\\r\\n-->'"
[ "$answer" = "$expected" ] || fail "answers were:
$answer"
[ "$(cat "$work/received.log")" = "$(printf 'READY\rEN\rREADY\rP VNUM\r')" ] || fail "log holds: $(cat -v "$work/received.log")"
kill -TERM "$sim_pid"
sim_gone() { ! kill -0 "$sim_pid" 2> /dev/null; }
wait_until 30 sim_gone || fail "did not end on SIGTERM"

# Several axes: only the addressed one answers.
start_sim --axes 0,1
answer=$(talk "$path" '\\1\r' 'EN\r' '\\0\r' 'READY\r')
expected="b'\\\\1\\r\\n-->'
b'EN\\r\\n-->'
b'\\\\0\\r\\n-->'
b'READY\\r\\n0\\r\\n-->'"
[ "$answer" = "$expected" ] || fail "multi-drop answers were:
$answer"
kill "$sim_pid"

# A fault.
start_sim --fault err
answer=$(talk "$path" 'READY\r')
[ "$answer" = "b'READY\\r\\nERR 10 UNKNOWN COMMAND\\r\\n-->'" ] || fail "err fault gave $answer"
kill "$sim_pid"

# Following the pty's rate: after the program side changes its rate, the
# drive understands nothing until a carriage return lets it autobaud.
start_sim --baud 9600 --follow-line-speed
answer=$(python3 - "$path" "$sim_pid" << 'EOF'
import os, select, sys, termios, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
def sleeps():
    for line in open("/proc/%s/status" % sys.argv[2]):
        if line.startswith("voluntary_ctxt_switches:"):
            return int(line.split()[1])
def rate(code):
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = code
    before = sleeps()
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    # The simulator looks at the settings each time round its loop, which
    # ends in one wait: two more waits begun mean a whole round after the
    # change.
    end = time.time() + 30
    while sleeps() < before + 2 and time.time() < end:
        time.sleep(0.02)
def talk(text):
    os.write(fd, text)
    got = b''
    end = time.time() + 30
    while time.time() < end and not got.endswith(b'-->'):
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            got += os.read(fd, 4096)
    print(repr(got))
rate(termios.B9600)
talk(b'READY\r')
rate(termios.B19200)
talk(b'READY\r')
talk(b'READY\r')
EOF
)
expected="b'READY\\r\\n0\\r\\n-->'
b'\\r\\n-->'
b'READY\\r\\n0\\r\\n-->'"
[ "$answer" = "$expected" ] || fail "autobaud answers were:
$answer"
kill "$sim_pid"

# usb_entry PTY: the fake sysfs entry of the pty's device number, "" when
# there is none.
usb_entry() {
  local number
  number=$(stat -L -c '%t %T' "$1" 2> /dev/null) || return 0
  set -- $number
  local entry="$work/sysfs/dev/char/$((16#$1)):$((16#$2))"
  [ -e "$entry" ] && echo "$entry"
}

# Unplug and replug: the link goes with the pty and comes back on the new
# one (the second path printed), and the fake sysfs shows each pty as the
# same USB adapter only while it exists. The unplug comes late enough for
# the first answer on a loaded machine, and lasts long enough to be seen.
link="$work/ttyHX"
start_sim --link "$link" --usb-identity "$work/sysfs" --unplug-after 8 --replug-after 3
[ "$(readlink "$link")" = "$path" ] || fail "link does not point to $path"
[ "$(talk "$link" 'READY\r')" = "b'READY\\r\\n0\\r\\n-->'" ] || fail "no answer through the link"
entry=$(usb_entry "$path")
[ -n "$entry" ] || fail "no sysfs entry for $path: $(find "$work/sysfs" 2> /dev/null)"
ids=$(cd -P "$entry/../../.." && cat idVendor idProduct serial | tr '\n' ' ')
[ "$ids" = "ffff 0001 KLVDSIM0001 " ] || fail "the adapter's ids are: $ids"
program="${KLVD_BUILD_DIR:-build}/kelvadrome"
ports=$(KLVD_SYSFS="$work/sysfs" KLVD_COM1="$link" "$program" --list-ports | head -n 1)
[[ "$ports" == "COM1 ($link) USB ffff:0001 Kelvadrome Simulated HX drive serial KLVDSIM0001 - in use by kelvadrome-sim (pid $sim_pid)" ]] ||
  fail "--list-ports shows: $ports"
grep -q . <(sed -n 2p "$out") && fail "replugged before the first answer was checked: the unplug came too soon"
unlinked() { [ ! -e "$link" ] && [ ! -L "$link" ]; }
wait_until 30 unlinked || fail "the link stayed while unplugged"
[ -e "$entry" ] && fail "sysfs entry still there while unplugged"
replugged() { [ -n "$(sed -n 2p "$out")" ]; }
wait_until 30 replugged || fail "no new pty after the replug"
[ "$(readlink "$link")" = "$(sed -n 2p "$out")" ] || fail "the link does not point to the new pty"
[ -n "$(usb_entry "$(readlink "$link")")" ] || fail "no sysfs entry for the new pty"
[ "$(talk "$link" 'READY\r')" = "b'READY\\r\\n0\\r\\n-->'" ] || fail "no answer after the replug"
kill "$sim_pid"

echo PASS
