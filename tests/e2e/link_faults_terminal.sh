#!/bin/bash
# The terminal window under a flood: a drive line that sends random bytes of
# every value (escape sequences, C1 controls, invalid UTF-8, NUL) faster than
# the screen shows them while a menu keeps the program from reading. The
# program shows the overrun notice, passes none of those bytes to the user's
# terminal (its menu bar and status line stay whole), survives the device
# being unplugged and plugged back mid-flood, and still takes its keys.
set -u
E2E_NAME=faults-terminal
. "$(dirname "$0")/lib/session.bash"
. "$(dirname "$0")/lib/link_faults.bash"
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }

# A drive of our own on a pty behind $link: answers each CR with a prompt;
# floods while $work/flood exists; while $work/unplug exists its pty is gone,
# and it comes back on a new one as the same USB adapter (in $sysfs, as the
# simulator's --usb-identity shows it). $work/drive.state says "flooding" or
# "quiet" and how many flood bytes the line has taken.
python3 - "$link" "$work" "$sysfs" > "$work/drive.out" 2>&1 << 'PY' &
import os, pty, random, select, sys, time
link, work, sysfs = sys.argv[1], sys.argv[2], sys.argv[3]
def publish(name):
    number = os.stat(name).st_rdev
    usb = os.path.join(sysfs, "devices", "flood", "1-1")
    tty = os.path.join(usb, "1-1:1.0", "tty")
    os.makedirs(tty, exist_ok=True)
    for attribute, value in (("idVendor", "ffff"), ("idProduct", "0002"), ("serial", "FLOOD1")):
        with open(os.path.join(usb, attribute), "w") as f: f.write(value + "\n")
    entry = os.path.join(sysfs, "dev", "char", "%d:%d" % (os.major(number), os.minor(number)))
    os.makedirs(os.path.dirname(entry), exist_ok=True)
    os.symlink(tty, entry)
    return entry
def plug():
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    entry = publish(name)
    tmp = link + ".new"
    if os.path.lexists(tmp): os.unlink(tmp)
    os.symlink(name, tmp)
    os.rename(tmp, link)
    return master, slave, entry
master, slave, entry = plug()
rng = random.Random(7)
sent = 0
state = None
def tell(now):
    global state
    if now == state: return
    state = now
    tmp = os.path.join(work, "drive.state.new")
    with open(tmp, "w") as f: f.write(now)
    os.rename(tmp, os.path.join(work, "drive.state"))
while True:
    if os.path.exists(os.path.join(work, "unplug")):
        os.unlink(entry); os.close(master); os.close(slave); os.unlink(link)
        while os.path.exists(os.path.join(work, "unplug")): time.sleep(0.05)
        master, slave, entry = plug()
    flooding = os.path.exists(os.path.join(work, "flood"))
    tell("%s %d" % ("flooding" if flooding else "quiet", sent))
    r, w, _ = select.select([master], [master] if flooding else [], [], 0.05)
    if r:
        try:
            data = os.read(master, 4096)
        except OSError:
            data = b""
        if b"\r" in data and not flooding:
            os.write(master, b"\r\n-->")
    if w:
        try:
            sent += os.write(master, bytes(rng.getrandbits(8) for _ in range(4096)))
        except (BlockingIOError, OSError):
            pass
PY
drive_pid=$!
trap 'kill $drive_pid 2> /dev/null; cleanup' EXIT
wait_until 30 test -L "$link" || fail "the flooding drive made no link"
sim_pid=$drive_pid  # so freeze/thaw and the failure report reach it

# flood_bytes: what the line has taken of the flood so far.
flood_bytes() { cut -d' ' -f2 "$work/drive.state" 2> /dev/null || echo 0; }
# flood BYTES: floods until the line has taken BYTES more, then stops and
# waits until the drive is quiet.
more_than() { [ "$(flood_bytes)" -gt "$1" ]; }
drive_quiet() { grep -q '^quiet' "$work/drive.state" 2> /dev/null; }
flood() {
  local from
  from=$(flood_bytes)
  touch "$work/flood"
  wait_until 60 more_than $((from + $1)) || fail "the line took only $(($(flood_bytes) - from)) bytes of the flood"
  rm -f "$work/flood"
  wait_until 30 drive_quiet || fail "the drive did not stop flooding"
}

start_program
open_communications

menu_bar=$(screen_text | sed -n 1p)
status_line=$(screen_text | sed -n 25p)
tm send-keys F10  # the menu is open: nothing reads the line meanwhile
wait_for 20 "NEW     (Clr Editor)" > /dev/null || fail "F10 did not open the menu"
# Many times the receive buffer. The flood stops before the menu closes, so
# the notice after the flood's last bytes stays on the window (a random form
# feed would clear it).
flood $((64 * 16384))
tm send-keys Escape Escape
until_shown 20 "** Buffer overrun !!! **"
[ "$(screen_text | sed -n 1p)" = "$menu_bar" ] || fail "the menu bar was overwritten by the flood"
[ "$(screen_text | sed -n 25p)" = "$status_line" ] || fail "the status line was overwritten by the flood"
[ "$(tm display-message -p '#{pane_width}x#{pane_height}')" = 80x25 ] || fail "the pane changed size"

# Unplugged while the flood goes on, and back.
from=$(flood_bytes)
touch "$work/flood"
wait_until 60 more_than $((from + 8 * 16384)) || fail "the line took only $(($(flood_bytes) - from)) bytes of the flood"
touch "$work/unplug"
rm -f "$work/flood"
until_shown 30 "$link DISCONNECTED"
sleep 1  # the time the device is away
rm -f "$work/unplug"
until_shown 30 "$link RECONNECTED"
flood $((8 * 16384))
kill -0 "$program_pid" 2> /dev/null || fail "the program ended during the flood"
[ "$(screen_text | sed -n 25p)" = "$status_line" ] || fail "the status line was overwritten by the flood"
exit_program
echo PASS
