# Shared by the end-to-end scripts: the program in a tmux pane of its own,
# on the simulated drive's pseudo-terminal, and waits on what the pane shows.
# A script sets E2E_NAME, sources this file, then calls start_sim and
# start_program; everything started is stopped on exit. Each script has
# its own folder: its own device link (gone when its simulator stops, so a
# pty number used again elsewhere is never taken for it) and its own folder
# of port locks.
. "$(dirname "${BASH_SOURCE[0]}")/wait.bash"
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
export KLVD_LOCK_DIR="$work/lock"
mkdir "$KLVD_LOCK_DIR"
link="$work/ttyHX"
# The simulator shows its pty as a USB adapter here, so a replugged drive is
# the same device to the program; its lock files go to a folder of its own.
sysfs="$work/sysfs"
log="$work/received.log"
socket="klvd-e2e-${E2E_NAME:-session}-$$"
sim_pid=""
program_pid=""
fail_files=()
# The pane stays after the program ends, so the last screen can be shown.
echo "set -g remain-on-exit on" > "$work/tmux.conf"
tm() {
  if [ "$1" = new-session ]; then
    tmux_retrying -L "$socket" -f "$work/tmux.conf" "$@"
  else
    tmux -L "$socket" -f "$work/tmux.conf" "$@"
  fi
}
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
  [ -n "${fail_note:-}" ] && echo "$fail_note"
  echo "--- pane:"
  tm capture-pane -p 2> /dev/null
  echo "--- drive received:"
  cat -v "$log" 2> /dev/null
  echo
  echo "--- simulator:"
  cat "$work/sim.out" "$work/sim.err" 2> /dev/null
  echo "--- port locks:"
  ls -l "$KLVD_LOCK_DIR" 2> /dev/null
  # A script's own peers' logs.
  local file
  for file in "${fail_files[@]}"; do
    echo "--- $file:"
    cat "$file" 2> /dev/null
  done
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
  local end=$((SECONDS + 30))
  while ! shows_exchange "$1" "$2"; do
    [ "$SECONDS" -le "$end" ] || fail "no echo '$1', answer '$2' and prompt in the window"
    sleep 0.1
  done
}

# wait_line SECONDS TEXT: waits until a line of the pane is TEXT exactly.
wait_line() {
  local end=$((SECONDS + $1))
  until screen_text | grep -qxF -- "$2"; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

# pick_from_menu KEY ENTRY DOWNS: KEY opens a menu (known by its ENTRY),
# then that many Down keys and Enter.
pick_from_menu() {
  tm send-keys "$1"
  wait_for 20 "$2" > /dev/null || fail "$1 did not open the menu of $2"
  local i
  for ((i = 0; i < $3; i++)); do tm send-keys Down; done
  tm send-keys Enter
}

# scope_menu DOWNS: Alt-S, then that many Down keys and Enter.
scope_menu() { pick_from_menu M-s "RECEIVE  (From HX)" "$1"; }

# record_on_drive ARGS: types RECORD ARGS at the terminal and waits for the
# drive's prompt after it; fails when the drive refuses it.
record_on_drive() {
  local line="RECORD $1"
  tm send-keys -l "$line"
  tm send-keys Enter
  wait_line 30 "-->$line" || fail "the RECORD command did not show"
  # The drive's prompt after the command, or its refusal.
  recorded() { screen_text | grep -A1 -xF -- "-->$line" | tail -n 1 | grep -qx -e "-->" -e "ERR.*"; }
  wait_until 30 recorded || fail "no prompt after the RECORD command"
  screen_text | grep -qF "ERR" && fail "the drive refused RECORD"
}

# scope_receive_and_save NAME: SCOPE > RECEIVE without the plot, the editor
# not saved, then SCOPE > SAVE as NAME.CSV.
scope_receive_and_save() {
  scope_menu 2
  wait_for 20 "PLOT TO THE SCREEN ?" > /dev/null || fail "no plot question after the upload"
  tm send-keys n
  wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question"
  tm send-keys n
  wait_for 30 "-->" > /dev/null || fail "no prompt after the upload"
  scope_menu 4
  wait_for 30 "Save File" > /dev/null || fail "no save dialog"
  tm send-keys -l "$1"
  tm send-keys Enter
  wait_for 20 "** SCOPE DATA SAVED TO DISK FILENAME -> $1.CSV **" > /dev/null || fail "no saved notice"
}

# escape_back_to PANE: Escape, then waits until the pane is PANE (a capture
# of the main screen taken before) again; fails showing how it differs.
escape_back_to() {
  tm send-keys Escape
  local end=$((SECONDS + 30))
  until [ "$(tm capture-pane -p)" = "$1" ]; do
    [ "$SECONDS" -le "$end" ] || {
      diff <(echo "$1") <(tm capture-pane -p)
      fail "the main screen did not come back as it was"
    }
    sleep 0.1
  done
}

# free_port: a TCP port of the loopback that nothing listens on just now, for
# a server of the script's own (needs python3).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_sim ARGS...: the simulator at 9600 baud behind the link $link, as a
# USB adapter in $sysfs, with its log in $log; further arguments go to it.
start_sim() {
  rm -f "$work/sim.out" "$link"
  "$sim" --baud 9600 --link "$link" --usb-identity "$sysfs" --log "$log" "$@" \
    > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  wait_until 30 linked "$link" "$work/sim.out" || fail "the simulator made no link"
}

# start_program: the program in an 80 x 25 pane, COM1 on the link, in $home.
# tmux does not always learn a pane's exit status, so a shell around the
# program writes it down.
start_program() {
  tm new-session -d -x 80 -y 25 -c "$home" \
    "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color KLVD_COM1='$link' KLVD_SYSFS='$sysfs' KLVD_LOCK_DIR='$KLVD_LOCK_DIR' '$bin'; echo \$? > '$work/status'"
  find_program
}

# find_program: the program's process, the child of the pane's shell.
find_program() {
  local shell_pid
  shell_pid=$(tm display-message -p '#{pane_pid}')
  program_found() { program_pid=$(pgrep -P "$shell_pid" -x kelvadrome); }
  wait_until 30 program_found || fail "cannot find the program's process"
}

# open_communications: START COMMUNICATIONS, then the drive's first prompt.
open_communications() {
  start_communications
  wait_for 30 "-->" > /dev/null || fail "no prompt from the drive after opening COM1"
  screen_text | grep -qF "** ERROR" && fail "an error is shown after opening COM1"
}

# press_until_shown KEY TEXT: KEY on the start-up menu (again while the menu
# stays: the first press may come before it takes keys) until TEXT shows.
press_until_shown() {
  local end=$((SECONDS + 60)) pressed=-10
  until screen_text | grep -qF -- "$2"; do
    [ "$SECONDS" -le "$end" ] || fail "'$2' did not come after $1 on the start-up menu"
    [ -s "$work/status" ] && fail "the program ended during start-up"
    if [ $((SECONDS - pressed)) -ge 2 ] && screen_text | grep -qF "START COMMUNICATIONS"; then
      tm send-keys "$1"
      pressed=$SECONDS
    fi
    sleep 0.1
  done
}

# start_communications: START COMMUNICATIONS on the start-up menu, until
# COM1 is being opened.
start_communications() { press_until_shown Enter "** OPENING COM1 AT 9600 BAUD **"; }

# follows FIRST SECOND: the window shows line SECOND right below line FIRST.
follows() {
  screen_text | awk -v a="$1" -v b="$2" '
    { line[NR] = $0 }
    END { for (i = 1; i < NR; i++) if (line[i] == a && line[i + 1] == b) exit 0; exit 1 }'
}

# exit_program: Alt-X, "Y" to the question, and exit status 0.
exit_program() {
  tm send-keys M-x
  local asked=0 end=$((SECONDS + 30))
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

# window_clear: the terminal window (rows 2 to 24) holds the drive's prompts
# and nothing else: no box, no notice of an earlier operation.
window_clear() {
  local rows
  rows=$(screen_text | sed -n 2,24p)
  grep -qx -- "-->" <<< "$rows" && ! grep -qvx -e "" -e "-->" <<< "$rows"
}

# clear_window: Enter until the drive's prompts have pushed everything else
# out of the terminal window, so that what the window shows next is new.
# Proves the drive answers, too.
clear_window() {
  local end=$((SECONDS + 60))
  until window_clear; do
    [ "$SECONDS" -le "$end" ] || fail "the drive's prompts did not clear the terminal window"
    tm send-keys Enter Enter Enter Enter Enter
    sleep 0.5
  done
}
