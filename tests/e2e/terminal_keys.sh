#!/bin/bash
# The real terminal in tmux: keys arrive as PC codes on the interim key
# screen, Alt-X ends the program, and kill -TERM gives the terminal back.
set -u
. "$(dirname "$0")/lib/wait.bash"
bin="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)/kelvadrome"
if ! command -v tmux > /dev/null; then
  echo "SKIP: tmux is not installed"
  exit 0
fi
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }

work=$(mktemp -d)
socket=""
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  for term in tmux-256color screen-256color; do
    tmux -L "klvd-e2e-$$-$term" kill-server 2> /dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($term): $*"
  echo "--- pane:"
  tm capture-pane -p 2> /dev/null
  exit 1
}

# Waits until the pane shows the text (a fixed string), up to 30 seconds.
shows() { tm capture-pane -p | grep -qF -- "$1"; }
wait_for() { wait_until 30 shows "$1"; }

for term in tmux-256color screen-256color; do
  socket="klvd-e2e-$$-$term"  # a server of its own for each terminal type
  tm new-session -d -x 80 -y 25 "env TERM=$term PS1='$ ' bash --norc --noprofile"
  wait_for '$' || fail "no shell prompt"
  tm send-keys "stty -g > $work/before; clear" Enter
  wait_until 30 test -s "$work/before" || fail "the shell did not save the terminal modes"
  tm send-keys "$bin --keys; echo EXIT=\$?" Enter
  wait_for "Press keys to see their codes - Alt-X ends" || fail "the key screen did not come up"
  tm capture-pane -p | head -1 | grep -q "HX Kelvadrome 2.10" || fail "no title bar"

  check_key() {  # tmux-key-name expected-code
    tm send-keys "$1"
    wait_for "Key: $2 " || fail "$1 did not show Key: $2"
  }
  check_key Up -72
  check_key F1 -59
  check_key C-Left -115
  check_key C-PPage -132
  check_key M-F10 -113
  check_key BSpace 8
  check_key C-c 3
  check_key C-s 19
  check_key M-v -47
  tm send-keys -l "é"
  wait_for "Key: 130 " || fail "é did not show Key: 130"

  tm send-keys M-x
  wait_for "EXIT=0" || fail "Alt-X did not end the program"

  # kill -TERM: the shell's screen and terminal modes come back, status 143.
  tm send-keys "clear; $bin --keys; echo EXIT=\$?" Enter
  wait_for "Press keys to see their codes" || fail "the key screen did not come up again"
  shell_pid=$(tm display-message -p '#{pane_pid}')
  pid=$(pgrep -P "$shell_pid" -x kelvadrome)
  [ -n "$pid" ] || fail "cannot find the program's process"
  kill -TERM "$pid"
  wait_for "EXIT=143" || fail "kill -TERM did not end the program with 143"
  tm capture-pane -p | grep -qF "Press keys" && fail "the key screen is still shown after kill -TERM"
  tm send-keys "stty -g > $work/after" Enter
  wait_until 30 test -s "$work/after"
  cmp -s "$work/before" "$work/after" || fail "terminal modes not restored: $(cat "$work/before") vs $(cat "$work/after")"
  rm -f "$work/before" "$work/after"
done
echo PASS
