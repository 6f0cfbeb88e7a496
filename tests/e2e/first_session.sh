#!/bin/bash
# The README's first session, key by key, on the built-in simulated drive:
# the start-up menu's entries, START COMMUNICATIONS, VER and KP at the drive,
# the menus, the error history and Alt-X. The screens the README shows (its
# indented blocks in that section) must be on the screen, line after line.
set -u
E2E_NAME=first-session
. "$(dirname "$0")/lib/session.bash"
source_dir="${KLVD_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"

# The README's section, and its screens: each block of lines indented by
# seven blanks, blocks apart by a line of "--".
section=$(awk '/^## A first session/ { inside = 1; next } /^## / { inside = 0 } inside' \
  "$source_dir/README.md")
[ -n "$section" ] || fail "the README has no section 'A first session'"
awk '/^       / { sub(/^       /, ""); print; block = 1; next }
     block && !/^$/ { print "--"; block = 0 }' <<< "$section" > "$work/blocks"
[ "$(grep -c -- '^--$' "$work/blocks")" -ge 2 ] || fail "the README's first session shows no screens"

# on_screen BLOCK-NUMBER: the block's lines are on the screen in its order
# (other lines may come between, as the drive's answers scroll).
on_screen() {
  awk -v n="$1" 'FNR == 1 { file++ }
    file == 1 { if ($0 == "--") { block++; next } if (block == n - 1 && $0 != "") want[++wanted] = $0; next }
    file == 2 && got < wanted && $0 == want[got + 1] { got++ }
    END { exit !(wanted > 0 && got == wanted) }' "$work/blocks" <(screen_text)
}
# expect TEXT WHAT: the screen shows TEXT, or the step WHAT failed.
expect() { wait_for 30 "$1" > /dev/null || fail "$2: no '$1' on the screen"; }

tm new-session -d -x 80 -y 25 -c "$home" \
  "env -u KLVD_COM1 TERM=tmux-256color KLVD_LOCK_DIR='$KLVD_LOCK_DIR' '$bin' --sim; echo \$? > '$work/status'"

# 1. The start-up menu and its six entries.
for entry in "START COMMUNICATIONS" "START COM1 @ 9600" "START COM2 @ 9600" "HX OFFLINE" "INTRO HELP" \
             "QUIT"; do
  expect "$entry" "the start-up menu"
  # The entry's hot key, the digit beside its box.
  digit=$(screen_text | grep -F "$entry" | grep -oE '║[1-6]' | tr -d '║')
  [ -n "$digit" ] || fail "no digit beside '$entry'"
  grep -qF "$digit $entry" <<< "$section" || fail "the README does not list '$digit $entry'"
done
# 2. START COMMUNICATIONS.
start_communications
expect "-->" "START COMMUNICATIONS"
wait_until 30 on_screen 1 || fail "the screen after START COMMUNICATIONS is not the README's"
# 3. VER and KP at the drive.
type_command VER "Halvex Unit FIRMWARE 3.41"
type_command KP 20
wait_until 30 on_screen 2 || fail "the exchange at the drive is not the README's"
# 4. The menus: F10 opens Variables, Right goes to Capture, Esc closes; Alt-H,
# Down three times and Enter show the error history; Esc closes it.
tm send-keys F10
expect "RECEIVE (From HX)" "F10"
tm send-keys Right
expect "STOP" "Right in the Variables menu"
tm send-keys Escape
menu_closed() { ! screen_text | grep -qF "DOS SHELL"; }
wait_until 30 menu_closed || fail "Esc did not close the menu"
tm send-keys M-h
expect "ERROR HISTORY" "Alt-H"
tm send-keys Down Down Down Enter
expect "** HX ERROR HISTORY **" "ERROR HISTORY"
tm send-keys Escape
history_closed() { ! screen_text | grep -qF "HX ERROR HISTORY"; }
wait_until 30 history_closed || fail "Esc did not close the error history"
# 5. Alt-X asks; Enter takes its Y.
tm send-keys M-x
expect "ARE YOU SURE YOU WANT TO EXIT TO DOS ? (Y/n) Y" "Alt-X"
tr -s ' \n' '  ' <<< "$section" | grep -qF "ARE YOU SURE YOU WANT TO EXIT TO DOS ? (Y/n) Y" ||
  fail "the README does not quote the exit question"
tm send-keys Enter
wait_until 30 test -s "$work/status" || fail "Enter on the exit question did not end the program"
[ "$(cat "$work/status")" = 0 ] || fail "the program ended with status $(cat "$work/status")"
echo "PASS: the README's first session, step by step"
