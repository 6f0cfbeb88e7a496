#!/bin/bash
# The program on real terminals: tmux as tmux-256color and as a vt100, with
# NO_COLOR, in a UTF-8 locale and in the C locale, and GNU screen in both
# locales. In each: the start-up screen, the main screen's menu bar, the
# first menu drawn with the locale's box characters (ASCII stand-ins in the
# C locale), colours only where the terminal has them, no escape sequence
# shown as text, and Alt-X ending the program with status 0.
set -u
. "$(dirname "$0")/lib/wait.bash"
command -v tmux > /dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
build="$(cd "${KLVD_BUILD_DIR:-build}" && pwd)"
bin="$build/kelvadrome"
[ -x "$bin" ] || { echo "FAIL: no $bin"; exit 1; }

work=$(mktemp -d)
mkdir "$work/home"
export KLVD_LOCK_DIR="$work/lock"  # port locks of this script's own
mkdir "$KLVD_LOCK_DIR"
socket="klvd-e2e-terminals-$$"
screen_session="klvd-e2e-terminals-$$"
echo "set -g remain-on-exit on" > "$work/tmux.conf"
# tmux reads and prints the pane as UTF-8 whatever the program's locale.
tm() {
  if [ "$1" = new-session ]; then
    LC_ALL=C.UTF-8 tmux_retrying -L "$socket" -f "$work/tmux.conf" "$@"
  else
    LC_ALL=C.UTF-8 tmux -L "$socket" -f "$work/tmux.conf" "$@"
  fi
}
cleanup() {
  screen -S "$screen_session" -X quit > /dev/null 2>&1
  tm kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
where=""
fail() {
  echo "FAIL ($where): $*"
  echo "--- pane:"
  tm capture-pane -p 2> /dev/null
  exit 1
}

# How the screen is read: the tmux pane, or GNU screen's own copy of it.
reader=pane
shown() {
  if [ "$reader" = hardcopy ]; then
    rm -f "$work/hardcopy"
    # No copy until the session is up: the caller's wait asks again.
    screen -S "$screen_session" -X hardcopy "$work/hardcopy" > /dev/null 2>&1 &&
      wait_until 5 test -s "$work/hardcopy"
    tr -d '\0' < "$work/hardcopy" 2> /dev/null
  else
    tm capture-pane -p
  fi
}

wait_for() {
  local seconds=$1 text=$2 end=$((SECONDS + $1))
  while [ "$SECONDS" -le "$end" ]; do
    shown | grep -qF -- "$text" && return 0
    [ -s "$work/status" ] && return 1
    sleep 0.1
  done
  return 1
}

# No escape character and nothing that looks like the rest of a control
# sequence on the screen.
no_stray_sequences() {
  local text
  text=$(shown)
  LC_ALL=C grep -q $'\e' <<< "$text" && fail "an escape character is shown"
  grep -qE '\[[?>=]?[0-9;]*[0-9][A-Za-z]|\][0-9]+;' <<< "$text" && fail "a control sequence is shown as text"
  return 0
}

menu_bar="   Variables  Capture  Scope  sEtup  Options  Help                 F10-MENU-"

# session KIND (utf8|ascii) COLOUR (color|mono) COMMAND: runs COMMAND (the
# program, possibly inside GNU screen) in an 80 x 25 tmux pane and goes
# through the checks.
session() {
  local kind=$1 colour=$2 command=$3
  rm -f "$work/status"
  tm new-session -d -x 80 -y 25 -c "$work/home" "$command; echo \$? > '$work/status'"
  local adapter="VGA  w/ COLOR MONITOR"
  [ "$colour" = mono ] && adapter="VGA  w/ MONOCHROME MONITOR"
  wait_for 30 "START COMMUNICATIONS" || fail "no start-up menu"
  wait_for 30 "$adapter" || fail "the start-up screen does not say '$adapter'"
  no_stray_sequences

  # START COMMUNICATIONS (pressed again in case the first press came early).
  local end=$((SECONDS + 60))
  until shown | grep -qF -- "-->"; do
    [ "$SECONDS" -le "$end" ] || fail "the main screen did not come up"
    tm send-keys Enter
    sleep 1
  done
  local arrows="←↕→" top="┌──────────────────────┐" side="│ EDIT                 │"
  if [ "$kind" = ascii ]; then
    arrows="<|>" top="+----------------------+" side="| EDIT                 |"
  fi
  local first
  first=$(shown | head -n 1 | sed 's/ *$//')
  if [ "$reader" = hardcopy ] && [ "$kind" = utf8 ]; then
    # GNU screen's copy keeps one byte of each character: the text only.
    [[ "$first" == "$menu_bar"* ]] || fail "menu bar is '$first'"
  else
    [ "$first" = "$menu_bar$arrows" ] || fail "menu bar is '$first'"
  fi
  no_stray_sequences

  tm send-keys F10
  # The box is checked on the pane, which shows what the terminal shows.
  local saved=$reader
  reader=pane
  wait_for 30 "$top" || fail "the Variables menu has no top border '$top'"
  wait_for 30 "$side" || fail "the Variables menu has no side '$side'"
  reader=$saved
  no_stray_sequences
  if [ "$colour" = mono ]; then
    tm capture-pane -p -e | grep -qE $'\e\\[([0-9;]*;)?([34][0-7]|[34]8|9[0-7]|10[0-7])[;m]' &&
      fail "colours are shown on a terminal without them"
  else
    tm capture-pane -p -e | grep -qE $'\e\\[([0-9;]*;)?([34][0-7]|[34]8)[;m]' ||
      fail "no colours are shown"
  fi
  tm send-keys Escape
  # GNU screen holds a lone Esc back until the next key comes; elsewhere
  # the menu is closed before Alt-X is pressed.
  if [ "$reader" = pane ]; then
    menu_closed() { ! shown | grep -qF -- "$side"; }
    wait_until 30 menu_closed || fail "Esc did not close the Variables menu"
  fi

  tm send-keys M-x
  wait_for 30 "ARE YOU SURE YOU WANT TO EXIT TO DOS ?" || fail "Alt-X asked nothing"
  tm send-keys y
  end=$((SECONDS + 60))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "the program did not end"
    sleep 0.1
  done
  [ "$(cat "$work/status")" = 0 ] || fail "the program ended with status $(cat "$work/status")"
  tm kill-server 2> /dev/null
  echo "ok: $where"
}

clean="env -u LANG -u LC_ALL -u LC_CTYPE -u NO_COLOR -u KLVD_COM1 -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4"

where="tmux, tmux-256color, C.UTF-8"
session utf8 color "$clean LANG=C.UTF-8 TERM=tmux-256color '$bin' --sim"
where="tmux, tmux-256color, C.UTF-8, NO_COLOR"
session utf8 mono "$clean LANG=C.UTF-8 NO_COLOR=1 TERM=tmux-256color '$bin' --sim"
where="tmux, vt100, LC_ALL=C"
session ascii mono "$clean LC_ALL=C TERM=vt100 '$bin' --sim"
where="tmux, tmux-256color, LC_ALL=C"
session ascii color "$clean LC_ALL=C TERM=tmux-256color '$bin' --sim"

if command -v screen > /dev/null; then
  reader=hardcopy
  where="GNU screen, UTF-8"
  session utf8 color "$clean LANG=C.UTF-8 screen -U -S $screen_session $clean LANG=C.UTF-8 TERM=screen-256color '$bin' --sim"
  where="GNU screen, LC_ALL=C, NO_COLOR"
  session ascii mono "$clean LC_ALL=C screen -S $screen_session $clean LC_ALL=C NO_COLOR=1 TERM=screen '$bin' --sim"
else
  echo "GNU screen is not installed: its part is left out"
fi
echo PASS
