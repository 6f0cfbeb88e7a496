#!/bin/bash
# SIGTERM in the middle of a burst of typing: the rescue file holds the
# editor as it was between two keys. The editor is opened on a file of five
# lines, a burst of characters is typed at the start of its first line and
# SIGTERM is sent at a different moment of the burst each round; the rescue
# file must be the file with a prefix of the burst in front of its first line
# (every line whole and ended with CR LF), never a line caught halfway
# through a change.
set -u
E2E_NAME=rescue_burst
. "$(dirname "$0")/lib/session.bash"
export KLVD_LOCK_DIR="$work/locks"
mkdir "$KLVD_LOCK_DIR"

printf 'KP=20\r\nKV=300\r\nKI=1\r\nIMAX=5\r\nVLIM=3000\r\n' > "$home/BURST.DVA"
chunks=()
for i in $(seq -w 1 30); do chunks+=("b$i-"); done
burst=$(printf '%s' "${chunks[@]}")

# open_file: VARIABLES > OPEN (From Disk) of BURST.DVA.
open_file() {
  tm send-keys F10 Down Down Enter
  wait_for 10 "Load File" > /dev/null || fail "no file dialog"
  tm send-keys -l BURST.DVA
  tm send-keys Enter
  wait_for 10 "FILENAME=<BURST.DVA>" > /dev/null || fail "the editor did not open BURST.DVA"
  wait_for 10 "VLIM=3000" > /dev/null || fail "the editor does not show the file's lines"
}

# check_rescue MOMENT: the rescue file is the file with a prefix of the burst
# typed in.
check_rescue() {
  local rescue="$home/BURST.DVA.RESCUE" seen
  [ -f "$rescue" ] || fail "signal at chunk $1: no rescue file: $(ls "$home")"
  seen=$(cat -v "$rescue")
  [ "$(tr -cd '\n' < "$rescue" | wc -c)" = 5 ] || fail "signal at chunk $1: not five lines: $seen"
  [ "$(grep -c $'\r$' "$rescue")" = 5 ] || fail "signal at chunk $1: a line without CR LF: $seen"
  cmp -s <(tail -n 4 "$rescue") <(tail -n 4 "$home/BURST.DVA") ||
    fail "signal at chunk $1: the lines after the first changed: $seen"
  local first typed
  first=$(head -n 1 "$rescue" | tr -d '\r')
  typed=${first%KP=20}
  [ "${typed}KP=20" = "$first" ] || fail "signal at chunk $1: the first line lost its text: $seen"
  [ "${#typed}" -ge "${#chunks[0]}" ] || fail "signal at chunk $1: the first chunk is missing: $seen"
  [ "${burst:0:${#typed}}" = "$typed" ] || fail "signal at chunk $1: '$typed' is not a prefix of the burst"
  echo "signal at chunk $1: rescued ${#typed} of ${#burst} typed characters"
}

start_sim
for moment in 2 9 17 26; do
  rm -f "$work/status" "$home/BURST.DVA.RESCUE"
  start_program
  open_communications
  open_file
  # The first chunk is in before the burst, so the editor is modified.
  tm send-keys -l "${chunks[0]}"
  wait_for 10 "${chunks[0]}KP=20" > /dev/null || fail "the first typed characters did not show"
  for ((i = 1; i < ${#chunks[@]}; i++)); do
    tm send-keys -l "${chunks[$i]}" 2> /dev/null
    [ "$i" = "$moment" ] && kill -TERM "$program_pid"
  done
  end=$((SECONDS + 20))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "SIGTERM at chunk $moment did not end the program"
    sleep 0.1
  done
  program_pid=""
  [ "$(cat "$work/status")" = 143 ] || fail "SIGTERM ended the program with status $(cat "$work/status")"
  check_rescue "$moment"
  [ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "the lock file was left: $(ls -A "$KLVD_LOCK_DIR")"
  tm kill-server 2> /dev/null
done
echo PASS
