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
# simulator's --usb-identity shows it).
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
while True:
    if os.path.exists(os.path.join(work, "unplug")):
        os.unlink(entry); os.close(master); os.close(slave); os.unlink(link)
        while os.path.exists(os.path.join(work, "unplug")): time.sleep(0.05)
        master, slave, entry = plug()
    flooding = os.path.exists(os.path.join(work, "flood"))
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
for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.05; done
[ -L "$link" ] || fail "the flooding drive made no link"
sim_pid=$drive_pid  # so freeze/thaw and the failure report reach it

start_program
open_communications
tm send-keys Enter
sleep 1

menu_bar=$(screen_text | sed -n 1p)
status_line=$(screen_text | sed -n 25p)
touch "$work/flood"
tm send-keys F10  # the menu is open: nothing reads the line meanwhile
sleep 3
# The flood stops before the menu closes, so the notice after the flood's
# last bytes stays on the window (a random form feed would clear it).
rm -f "$work/flood"
sleep 0.5
tm send-keys Escape Escape
until_shown 20 "** Buffer overrun !!! **"
[ "$(screen_text | sed -n 1p)" = "$menu_bar" ] || fail "the menu bar was overwritten by the flood"
[ "$(screen_text | sed -n 25p)" = "$status_line" ] || fail "the status line was overwritten by the flood"
[ "$(tm display-message -p '#{pane_width}x#{pane_height}')" = 80x25 ] || fail "the pane changed size"

# Unplugged while the flood goes on, and back.
touch "$work/flood"
sleep 2
touch "$work/unplug"
rm -f "$work/flood"
until_shown 15 "$link DISCONNECTED"
sleep 1
rm -f "$work/unplug"
until_shown 15 "$link RECONNECTED"
touch "$work/flood"
sleep 2
rm -f "$work/flood"
sleep 1
kill -0 "$program_pid" 2> /dev/null || fail "the program ended during the flood"
[ "$(screen_text | sed -n 25p)" = "$status_line" ] || fail "the status line was overwritten by the flood"
exit_program
echo PASS
