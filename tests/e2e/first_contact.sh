#!/bin/bash
# What a new user meets first: the device behind COM1 named below the
# opening notice (the built-in simulated drive, the simulator on a pty, a
# network port whose server never answers, where the help window names it
# too); a serial log that cannot be written said once the screen is given
# back; -h and -V printing and ending without taking the screen; batch mode
# without a terminal reporting an unreadable KLVD.CNF on standard error and
# refusing a file longer than the editor holds.
set -u
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
E2E_NAME=first-contact
. "$(dirname "$0")/lib/session.bash"

locks="$work/locks"  # lock files of our own, not /var/lock's
mkdir "$locks"
server_pid=""
trap '[ -n "$server_pid" ] && kill -TERM "$server_pid" 2> /dev/null; cleanup' EXIT

# run_in_pane COMMAND: COMMAND (already quoted for a shell) in a fresh
# 80 x 25 pane in $home; the status goes to $work/status.
run_in_pane() {
  tm kill-server 2> /dev/null
  rm -f "$work/status"
  tm new-session -d -x 80 -y 25 -c "$home" \
    "env -u KLVD_COM1 -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color KLVD_LOCK_DIR='$locks' $1; echo \$? > '$work/status'"
}

# start_with ENV-AND-ARGUMENTS: the program in a pane, found by its process.
start_with() {
  run_in_pane "$1"
  program_pid=""
  find_program
}

opening="** OPENING COM1 AT 9600 BAUD **"

# 1. The built-in simulated drive.
start_with "'$bin' --sim"
open_communications
follows "$opening" "** COM1 IS THE SIMULATED DRIVE **" || fail "--sim: no device line below the opening notice"
exit_program

# A serial log that cannot be written (--log /dev/full): the session goes on,
# and once the screen is given back the log's loss is said on standard error.
start_with "'$bin' --sim --log /dev/full 2> '$work/full-log.err'"
open_communications
type_command "READY" "0"
exit_program
grep -qF "kelvadrome: the log file /dev/full could not be written in full" "$work/full-log.err" ||
  fail "--log /dev/full: the lost log was not said after the screen: $(cat -v "$work/full-log.err")"

# 2. The stand-alone simulator on a pseudo-terminal.
start_sim
start_with "KLVD_COM1='$link' '$bin'"
open_communications
follows "$opening" "** COM1 IS $link **" || fail "pty: no device line below the opening notice"
type_command "READY" "0"
exit_program
kill -TERM "$sim_pid" 2> /dev/null
wait "$sim_pid" 2> /dev/null
sim_pid=""

# 3. A network port whose server takes the connection and never answers:
# the autobaud fails, and the help window and the window below it name the
# port.
python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(4)
print(s.getsockname()[1], flush=True)
peers = []
while True:
    c, _ = s.accept()
    peers.append(c)  # kept open, never answered
' > "$work/server.port" 2> "$work/server.err" &
server_pid=$!
for _ in $(seq 200); do
  [ -s "$work/server.port" ] && break
  sleep 0.05
done
port=$(cat "$work/server.port")
[ -n "$port" ] || fail "the loopback server did not start: $(cat "$work/server.err")"
network="tcp:127.0.0.1:$port"
start_with "KLVD_COM1='$network' '$bin'"
press_until_shown Enter "** OPENING COM1"
wait_for 30 "COMMUNICATIONS HELP" > /dev/null || fail "tcp: no help window after the failed autobaud"
screen_text | grep -qF "o COM1 IS $network" || fail "tcp: the help window does not name the port"
tm send-keys Escape
end=$((SECONDS + 30))
until follows "** ERROR - COULD NOT AUTOBAUD **" "** COM1 IS $network **"; do
  [ "$SECONDS" -le "$end" ] || fail "tcp: the autobaud failure is not followed by the device line"
  sleep 0.1
done
follows "$opening" "** COM1 IS $network **" || fail "tcp: no device line below the opening notice"
exit_program
kill -TERM "$server_pid" 2> /dev/null
wait "$server_pid" 2> /dev/null
server_pid=""

# 4. -h and -V print and end without taking the screen (the full-screen
# program would not end by itself).
check_prints() {  # OPTION TEXT
  run_in_pane "'$bin' $1"
  local end=$((SECONDS + 30))
  until [ -s "$work/status" ]; do
    [ "$SECONDS" -le "$end" ] || fail "$1 did not end by itself"
    sleep 0.1
  done
  [ "$(cat "$work/status")" = 0 ] || fail "$1 ended with status $(cat "$work/status")"
  # A dead pane moves what it showed into its history.
  local shown
  shown=$(tm capture-pane -p -S -)
  grep -qF -- "$2" <<< "$shown" || fail "$1 did not print '$2'"
  grep -qF "START COMMUNICATIONS" <<< "$shown" && fail "$1 showed the start-up menu"
  return 0
}
check_prints -h "KLVD_SYSFS"
check_prints -V "HX Kelvadrome 2.10"
[ "$("$bin" -V < /dev/null)" = "HX Kelvadrome 2.10" ] || fail "-V without a terminal"
"$bin" -h < /dev/null | grep -q "^Usage: kelvadrome " || fail "-h without a terminal"
tm kill-server 2> /dev/null

# 5. Batch mode without a terminal: an unreadable KLVD.CNF (a folder) is
# reported on standard error and the defaults are used; a file longer than
# the editor holds is not sent at all and ends with status 5.
batch="$work/batch"
mkdir -p "$batch/KLVD.CNF"
printf 'KP=100\r\n' > "$batch/MOTOR1.DVA"
(cd "$batch" && KLVD_LOCK_DIR="$locks" "$bin" --sim /LMOTOR1.DVA < /dev/null > out 2> err)
status=$?
[ "$status" = 0 ] || fail "batch with a folder for KLVD.CNF ended with $status: $(cat "$batch/out" "$batch/err")"
grep -qF "kelvadrome: KLVD.CNF could not be read (Is a directory); the default settings are used" \
  "$batch/err" || fail "no report of the unreadable KLVD.CNF: $(cat "$batch/err")"
grep -qF "** ALL VARIABLES TRANSMITTED TO THE HX **" "$batch/out" || fail "the file was not sent: $(cat "$batch/out")"

rmdir "$batch/KLVD.CNF"
start_sim
{
  printf 'KP=100\r\n'
  for _ in $(seq 2499); do printf 'KV=300\r\n'; done
} > "$batch/LONG.DVA"
(cd "$batch" && KLVD_LOCK_DIR="$locks" KLVD_COM1="$link" "$bin" /LLONG.DVA < /dev/null > out 2> err)
status=$?
[ "$status" = 5 ] || fail "the 2500-line file ended with $status, not 5: $(cat "$batch/out" "$batch/err")"
grep -qF '** SORRY - THE FILE "LONG.DVA" HAS 2500 LINES; **' "$batch/out" || fail "no message: $(cat "$batch/out")"
grep -qF "** ONLY 2001 FIT IN THE EDITOR - NOTHING WAS TRANSMITTED. **" "$batch/out" ||
  fail "no second line: $(cat "$batch/out")"
grep -qa "KP=\|KV=" "$log" && fail "variables reached the drive"
echo PASS
