#!/bin/bash
# The plot where there are no sixel graphics: in tmux, SCOPE > OPEN of a
# scope file shows the plot as braille cells over the whole pane; Esc
# brings the main screen back with nothing of the picture left: the menu
# bar and the status line as they were, colours included, the terminal
# window with the file's notices, and every cell as the program holds it
# (a full redraw after a resize changes nothing).
set -u
E2E_NAME=plot_braille
. "$(dirname "$0")/lib/session.bash"
source_dir="$(cd "${KLVD_SOURCE_DIR:-$(dirname "$0")/../..}" && pwd)"
cp "$source_dir/tests/scope/golden/PLOT3.CSV" "$home/"

braille_cells() {
  tm capture-pane -p | python3 -c '
import sys
print(sum(1 for c in sys.stdin.read() if 0x2800 <= ord(c) <= 0x28FF))'
}
wait_cells() {  # wait_cells SECONDS TEST (a test of the count, as "-ge 1000")
  local end=$((SECONDS + $1))
  until [ "$(braille_cells)" $2 ]; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

# settled: the pane shows the same as a moment ago (the program has drawn
# what it had to draw); the pane is left in $settled_pane.
settled_pane=""
settled() {
  local now
  now=$(tm capture-pane -p -e)
  [ "$now" = "$settled_pane" ] && return 0
  settled_pane=$now
  sleep 0.3
  return 1
}

start_sim
start_program
open_communications
wait_until 30 settled || fail "the main screen did not settle"
before=$settled_pane

tm send-keys M-s
wait_for 20 "OPEN     (From Disk)" > /dev/null || fail "Alt-S did not open the Scope menu"
tm send-keys Down Enter
wait_for 20 "Load File" > /dev/null || fail "no file dialog"
tm send-keys -l PLOT3.CSV
tm send-keys Enter
# Rows 2 to 22 are dots; the plot's texts stay characters, readable.
wait_cells 30 "-ge 1680" || fail "the picture covers only $(braille_cells) cells"
wait_until 30 settled || fail "the plot did not settle"
tm capture-pane -p | sed -n 1p | grep -q 'PLOT3.CSV.*# VAR = 3' || fail "row 1 does not show the title and the variable count"
[ "$(tm capture-pane -p | sed -n 25p)" = \
  "<F1>-1 <F2>-2 <F3>-3 <F4>-4 <F5>-5 <F6>V <F7>-All <F8>-Grid <F10>-Clr <Esc>-Exit" ] ||
  fail "row 25 does not show the key line"
# The frame's top line (y = 9) is the top dots of the second row, all along.
tm capture-pane -p | sed -n 2p | python3 -c '
import sys
row = sys.stdin.read().rstrip("\n")
sys.exit(0 if len(row) == 80 and all((ord(c) - 0x2800) & 0x09 == 0x09 for c in row) else 1)' ||
  fail "the frame's top line is not on row 2"

tm send-keys Escape
wait_cells 20 "= 0" || fail "Esc did not take the picture away"
wait_for 20 "** SCOPE DATA LOADED FROM DISK FILENAME -> PLOT3.CSV **" > /dev/null ||
  fail "the terminal window does not show the loaded file's notice"
wait_until 30 settled || fail "the main screen did not settle after the plot"
after=$settled_pane
[ "$(sed -n 1p <<< "$before")" = "$(sed -n 1p <<< "$after")" ] || fail "the menu bar is not as it was"
[ "$(sed -n 25p <<< "$before")" = "$(sed -n 25p <<< "$after")" ] || fail "the status line is not as it was"

# A resize makes the program draw every cell afresh: the same screen. (The
# drawing goes through the same screen model each time, so the screen
# settles on what the program holds.)
tm resize-window -x 81 -y 25
wide() { [ "$(tm display-message -p '#{pane_width}')" = 81 ]; }
wait_until 30 wide || fail "the pane did not grow"
tm resize-window -x 80 -y 25
as_before() { [ "$(tm capture-pane -p -e)" = "$after" ]; }
if ! wait_until 30 as_before; then
  diff <(echo "$after") <(tm capture-pane -p -e)
  fail "the screen after the plot differs from the program's own cells"
fi

exit_program
echo PASS
