#!/bin/bash
# Screenshots of the program in a real xterm (VT340 emulation, which shows
# sixel graphics) on a virtual X server: the main screen, an open menu, the
# plot of a scope file (sixel), the editor and the watch of a jogging drive
# (the stand-alone simulated drive). Each must show something, and the plot
# and the watch must be sixel pixels. The PNGs land in the build folder's
# screenshots/; with KLVD_UPDATE_SCREENSHOTS=1 they are copied to
# docs/screenshots/ as well.
#
# Keys reach the program through a small pseudo-terminal relay between
# xterm and the program, which also records what the program writes, so
# the script can wait for a screen instead of guessing.
set -u
. "$(dirname "$0")/lib/wait.bash"
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
source_dir="$(cd "${KLVD_SOURCE_DIR:-$(dirname "$0")/../..}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
for tool in Xvfb xterm xwd convert python3; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
home="$work/home"
mkdir "$home"
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR"
cp "$source_dir"/help/*.TXT "$home/"
cp "$source_dir/tests/scope/golden/PLOT3.CSV" "$home/"
shots="$build/screenshots"
mkdir -p "$shots"
xvfb_pid=""
xterm_pid=""
sim_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2> /dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- xterm:"
  cat "$work/xterm.out" 2> /dev/null
  exit 1
}

cat > "$work/relay.py" << 'EOF'
# xterm <-> the program on a pseudo-terminal of its own; bytes written to
# the KEYS fifo are typed, everything the program writes is also appended
# to the LOG file. The window size (with its pixels) is passed on.
import fcntl, os, pty, select, signal, sys, termios, tty
keys_path, log_path, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)
def copy_size(*_):
    try:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    except OSError:
        pass
copy_size()
signal.signal(signal.SIGWINCH, copy_size)
tty.setraw(0)
keys = os.open(keys_path, os.O_RDONLY | os.O_NONBLOCK)
keep = os.open(keys_path, os.O_WRONLY)  # no end of file between writers
log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND)
while True:
    try:
        ready, _, _ = select.select([0, fd, keys], [], [])
    except InterruptedError:
        continue
    try:
        if fd in ready:
            data = os.read(fd, 65536)
            if not data:
                break
            os.write(1, data)
            os.write(log, data)
        for source in (0, keys):
            if source in ready:
                os.write(fd, os.read(source, 4096))
    except OSError:
        break
os.waitpid(pid, 0)
EOF
mkfifo "$work/keys"
: > "$work/out.log"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.err" &
xvfb_pid=$!
wait_until 30 test -s "$work/display"
[ -s "$work/display" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=":$(head -n 1 "$work/display")"

# xterm's own palette has a near-white grey; the PC's colours (in ANSI
# order) show the screens as they are meant to look.
palette=()
i=0
for rgb in 000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA \
           555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF; do
  palette+=(-xrm "XTerm*color$i: #$rgb")
  i=$((i + 1))
done
# start_xterm [NAME=VALUE...] PROGRAM ARGS...: the program in the xterm.
start_xterm() {
  (cd "$home" && LC_ALL=C.UTF-8 exec xterm "${palette[@]}" -u8 -fa "DejaVu Sans Mono" -fs 10 -ti vt340 -geometry 80x25+0+0 \
    -title klvd-e2e -e python3 "$work/relay.py" "$work/keys" "$work/out.log" \
    env -u KLVD_GRAPHICS TERM=xterm-256color "$@" > "$work/xterm.out" 2>&1) &
  xterm_pid=$!
}
start_xterm "$bin" --sim

# wait_output SECONDS TEXT: until the program has written TEXT (a fixed
# string, as sent) since the last mark, and the rest of its screen has been
# written and drawn.
mark=0
wait_output() {
  local end=$((SECONDS + $1))
  until tail -c +"$((mark + 1))" "$work/out.log" | grep -qaF -- "$2"; do
    [ "$SECONDS" -le "$end" ] || return 1
    kill -0 "$xterm_pid" 2> /dev/null || return 1
    sleep 0.1
  done
  drawn_size=-1 drawn_picture=""
  wait_until 30 drawn
}
# drawn: the program has written nothing more, and xterm's window looks the
# same, since a moment ago.
drawn() {
  local size picture
  size=$(stat -c %s "$work/out.log")
  picture=$(xwd -name klvd-e2e -silent 2> /dev/null | md5sum)
  [ "$size" = "$drawn_size" ] && [ "$picture" = "$drawn_picture" ] && return 0
  drawn_size=$size drawn_picture=$picture
  sleep 0.3
  return 1
}
type_keys() {
  mark=$(stat -c %s "$work/out.log")
  printf "$1" > "$work/keys"
}

# shot NAME: the xterm window as $shots/NAME.png; fails when it is blank.
shot() {
  xwd -name klvd-e2e -silent | convert xwd:- "$shots/$1.png" || fail "no screenshot of $1"
  local deviation
  deviation=$(convert "$shots/$1.png" -colorspace gray -format "%[fx:standard_deviation]" info:)
  awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' || fail "the $1 screenshot is blank (deviation $deviation)"
}

wait_output 15 "START COMMUNICATIONS" || fail "no start-up menu"
type_keys '\r'
wait_output 15 "AUTOBAUDING" || fail "no main screen after START COMMUNICATIONS"
wait_output 15 "COM1 IS THE SIMULATED DRIVE" || fail "the terminal window does not name the device"
wait_output 15 "-->" || fail "no prompt from the drive"
shot main

type_keys '\033s'
wait_output 10 "OPEN     (From Disk)" || fail "Alt-S did not open the Scope menu"
shot menu

type_keys '\033[B\r'
wait_output 10 "Load File" || fail "Scope OPEN shows no file dialog"
type_keys 'PLOT3.CSV\r'
wait_output 15 $'\033\\' || fail "no sixel picture was sent"
grep -qaF $'\033Pq' "$work/out.log" || fail "the picture is not sixel"
shot plot
# The plot area (inside the frame, away from the text rows) holds the
# traces in white over the blue of the background; a text screen there
# would be one colour with blocks of text.
read -r width height < <(convert "$shots/plot.png" -format "%w %h" info:)
area="$((width * 8 / 10))x$((height * 5 / 10))+$((width / 10))+$((height * 15 / 100))"
traced=$(convert "$shots/plot.png" -crop "$area" +repage -fill black +opaque white -fill white -opaque white \
  -colorspace gray -format "%[fx:mean]" info:)
awk -v t="$traced" 'BEGIN { exit !(t > 0.01 && t < 0.3) }' ||
  fail "the plot area does not show traces (white fraction $traced)"

type_keys '\033'
wait_output 10 "-->" || fail "Esc did not leave the plot"
# SCOPE > VIEW DATA: the scope file in the editor.
type_keys '\033s\033[B\033[B\033[B\r'
wait_output 10 "RECORDING" || { shot editor-failed; fail "SCOPE > VIEW DATA shows no editor with the scope file"; }
shot editor

# The watch: the stand-alone simulated drive jogging (EN and J 100 typed at
# it) at 19200 baud, the chart in a new xterm once it has scrolled for a
# while.
kill "$xterm_pid"
wait "$xterm_pid" 2> /dev/null
xterm_pid=""
link="$work/ttyHX"
"$sim" --baud 19200 --link "$link" --log "$work/received.log" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
wait_until 30 linked "$link" "$work/sim.out" || fail "the simulator made no link"
python3 - "$link" << 'PY' || fail "the simulated drive did not take EN and J 100"
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
for text in (b"EN\r", b"J 100\r"):
    os.write(fd, text)
    got = b""
    end = time.time() + 30
    while time.time() < end and not got.endswith(b"-->"):
        if select.select([fd], [], [], 0.05)[0]:
            got += os.read(fd, 4096)
    if not got.endswith(b"-->") or b"ERR" in got:
        print(text, got)
        sys.exit(1)
os.close(fd)
PY
: > "$work/out.log"
mark=0
start_xterm KLVD_COM1="$link" "$bin" --baud 19200 --watch PFB,VFB,IMON --csv "$work/watch.csv"
sent() { grep -qaF -- "$1" "$work/out.log"; }
wait_until 30 sent $'\033Pq' || fail "the watch sent no sixel picture"
# The log's seconds past the chart's width (ten divisions of a second at
# this rate) and some more: the chart has scrolled.
last_time() { tail -n 1 "$work/watch.csv" | cut -d, -f1; }
scrolled() { awk -v t="$(last_time)" 'BEGIN { exit !(t + 0 >= 14) }'; }
wait_until 60 scrolled || fail "the watch's log reached only '$(last_time)' seconds"
# The chart is drawn afresh five times a second: the program is held still
# between two pictures for the shot.
relay_pid=$(pgrep -P "$xterm_pid")
watch_pid=$(pgrep -P "$relay_pid" -x kelvadrome) || fail "cannot find the watch's process"
# picture_ended: the last sixel picture written has its terminator.
picture_ended() {
  tail -c 1000000 "$work/out.log" | python3 -c '
import sys
data = sys.stdin.buffer.read()
sys.exit(0 if data.rfind(b"\033\\") > data.rfind(b"\033P") else 1)'
}
between_pictures() {
  kill -STOP "$watch_pid"
  picture_ended && return 0
  kill -CONT "$watch_pid"
  sleep 0.05
  return 1
}
wait_until 30 between_pictures || fail "the watch's output never ended with a whole picture"
drawn_size=-1 drawn_picture=""
wait_until 30 drawn || fail "xterm did not finish drawing the chart"
shot watch
kill -CONT "$watch_pid"
# PFB rising in yellow and IMON in light green in the chart (VFB, steady
# too, is in the middle of its own scale under IMON); sixel's colours are
# in percent, hence the fuzz.
read -r width height < <(convert "$shots/watch.png" -format "%w %h" info:)
area="$((width * 96 / 100))x$((height * 44 / 100))+$((width * 2 / 100))+$((height * 8 / 100))"
for colour in FFFF55 55FF55; do
  share=$(convert "$shots/watch.png" -crop "$area" +repage -fuzz 2% -fill black +opaque "#$colour" \
    -fill white -opaque "#$colour" -colorspace gray -format "%[fx:mean]" info:)
  awk -v t="$share" 'BEGIN { exit !(t > 0.0005) }' || fail "no trace in #$colour in the chart (share $share)"
done
type_keys q
xterm_gone() { ! kill -0 "$xterm_pid" 2> /dev/null; }
wait_until 30 xterm_gone || fail "q did not end the watch"
xterm_pid=""

if [ "${KLVD_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
  mkdir -p "$source_dir/docs/screenshots"
  cp "$shots"/{main,menu,plot,editor,watch}.png "$source_dir/docs/screenshots/"
fi
echo "PASS: screenshots in $shots"
