# Shared by the end-to-end scripts: the program in a tmux pane of its own,
# on the simulated drive's pseudo-terminal, and waits on what the pane shows.
# A script sets E2E_NAME, sources this file, then calls start_sim and
# start_program; everything started is stopped on exit.
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
sim="$build/kelvadrome-sim"
if ! command -v tmux > /dev/null; then
  echo "SKIP: tmux is not installed"
  exit 0
fi
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }
[ -x "$sim" ] || { echo "FAIL: no $sim"; exit 1; }

work=$(mktemp -d)
home="$work/home"  # the program's current directory: no KLVD.CNF in it
mkdir "$home"
link="$work/ttyHX"
# The simulator shows its pty as a USB adapter here, so a replugged drive is
# the same device to the program; its lock files go to a folder of its own.
sysfs="$work/sysfs"
mkdir "$work/lock"
log="$work/received.log"
socket="klvd-e2e-${E2E_NAME:-session}-$$"
sim_pid=""
program_pid=""
# The pane stays after the program ends, so the last screen can be shown.
echo "set -g remain-on-exit on" > "$work/tmux.conf"
tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  [ -n "$program_pid" ] && kill -TERM "$program_pid" 2> /dev/null
  tm kill-server 2> /dev/null
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  tm capture-pane -p 2> /dev/null
  echo "--- drive received:"
  cat -v "$log" 2> /dev/null
  echo
  echo "--- simulator:"
  cat "$work/sim.out" "$work/sim.err" 2> /dev/null
  exit 1
}

# The pane's text, a window border at either end of a line taken off.
screen_text() {
  tm capture-pane -p | sed -e 's/^[│║]//' -e 's/ *$//' -e 's/[│║]$//' -e 's/ *$//'
}

# wait_for SECONDS TEXT...: waits until the pane shows one of the texts (fixed
# strings); prints the one found.
wait_for() {
  local seconds=$1 text
  shift
  local end=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$end" ]; do
    local shown
    shown=$(screen_text)
    for text in "$@"; do
      if grep -qF -- "$text" <<< "$shown"; then
        printf '%s\n' "$text"
        return 0
      fi
    done
    [ -s "$work/status" ] && return 1  # the program has ended
    sleep 0.1
  done
  return 1
}

# shows_exchange ECHO ANSWER: the window holds the echoed command (after a
# prompt or at a line start), the answer on the next line and a prompt on
# the line after.
shows_exchange() {
  screen_text | awk -v e="$1" -v a="$2" '
    { line[NR] = $0 }
    END {
      for (i = 1; i + 2 <= NR; i++)
        if ((line[i] "" == e "" || line[i] "" == "-->" e) && line[i + 1] "" == a "" &&
            index(line[i + 2], "-->") == 1)
          exit 0
      exit 1
    }'
}

# type_command TEXT ANSWER: types a command line and waits for its exchange.
type_command() {
  tm send-keys -l "$1"
  tm send-keys Enter
  local end=$((SECONDS + 15))
  while ! shows_exchange "$1" "$2"; do
    [ "$SECONDS" -le "$end" ] || fail "no echo '$1', answer '$2' and prompt in the window"
    sleep 0.1
  done
}


# start_sim ARGS...: the simulator at 9600 baud behind the link $link, as a
# USB adapter in $sysfs, with its log in $log; further arguments go to it.
start_sim() {
  "$sim" --baud 9600 --link "$link" --usb-identity "$sysfs" --log "$log" "$@" \
    > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
  done
  [ -L "$link" ] || fail "the simulator made no link"
}

# start_program: the program in an 80 x 25 pane, COM1 on the link, in $home.
# tmux does not always learn a pane's exit status, so a shell around the
# program writes it down.
start_program() {
  tm new-session -d -x 80 -y 25 -c "$home" \
    "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color KLVD_COM1='$link' KLVD_SYSFS='$sysfs' KLVD_LOCK_DIR='$work/lock' '$bin'; echo \$? > '$work/status'"
  local shell_pid
  shell_pid=$(tm display-message -p '#{pane_pid}')
  for _ in $(seq 100); do
    program_pid=$(pgrep -P "$shell_pid" -x kelvadrome)
    [ -n "$program_pid" ] && break
    sleep 0.05
  done
  [ -n "$program_pid" ] || fail "cannot find the program's process"
}

# open_communications: START COMMUNICATIONS on the start-up menu (pressed
# again while the menu stays, in case the first press came before the menu
# took keys), then the drive's first prompt.
open_communications() {
  local opened="** OPENING COM1 AT 9600 BAUD **" menu="START COMMUNICATIONS"
  local end=$((SECONDS + 15)) pressed=-10
  until screen_text | grep -qF -- "$opened"; do
    [ "$SECONDS" -le "$end" ] || fail "neither '$opened' nor the start-up menu came up"
    [ -s "$work/status" ] && fail "the program ended during start-up"
    if [ $((SECONDS - pressed)) -ge 2 ] && screen_text | grep -qF -- "$menu"; then
      tm send-keys Enter
      pressed=$SECONDS
    fi
    sleep 0.1
  done
  wait_for 15 "-->" > /dev/null || fail "no prompt from the drive after opening COM1"
  screen_text | grep -qF "** ERROR" && fail "an error is shown after opening COM1"
}

# exit_program: Alt-X, "Y" to the question, and exit status 0.
exit_program() {
  tm send-keys M-x
  local asked=0 end=$((SECONDS + 15))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "Alt-X did not end the program"
    if [ "$asked" = 0 ] && screen_text | grep -qF "ARE YOU SURE YOU WANT TO EXIT TO DOS ?"; then
      tm send-keys y
      asked=1
    fi
    sleep 0.1
  done
  program_pid=""
  local status
  status=$(cat "$work/status")
  [ "$status" = 0 ] || fail "the program ended with status $status"
}
