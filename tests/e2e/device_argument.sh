#!/bin/bash
# The device where a tio user puts it: the simulated drive on a pty reached
# as `kelvadrome PTY`, `--port PTY`, `-b 19200 PTY` (a drive at 19200) and
# through a by-id style link, while KLVD_COM1 names another drive's pty that
# must hear nothing; the window names the device and shows the way out after
# START COMMUNICATIONS and after HX OFFLINE. Unknown options end with status
# 2 before the screen is taken. A transcript of a short session, with and
# without time stamps, in the full screen and in batch mode without a
# terminal, holds the window's lines: what was sent and answered, no control
# character.
set -u
E2E_NAME=device-argument
. "$(dirname "$0")/lib/session.bash"

decoy_pid=""
trap '[ -n "$decoy_pid" ] && kill -TERM "$decoy_pid" 2> /dev/null; cleanup' EXIT

# The other drive, on KLVD_COM1: nothing may reach it.
"$sim" --log "$work/decoy.log" > "$work/decoy.out" 2> "$work/decoy.err" &
decoy_pid=$!
wait_until 30 test -s "$work/decoy.out" || fail "the decoy simulator printed no pty"
decoy=$(head -n 1 "$work/decoy.out")
touch "$work/decoy.log"
fail_files+=("$work/decoy.log" "$work/program.log")

# run_with ARGUMENTS: the program in a fresh 80 x 25 pane in $home, KLVD_COM1
# on the decoy; ARGUMENTS are already quoted for a shell.
run_with() {
  tm kill-server 2> /dev/null
  rm -f "$work/status"
  program_pid=""
  tm new-session -d -x 80 -y 25 -c "$home" \
    "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color KLVD_COM1='$decoy' KLVD_LOCK_DIR='$KLVD_LOCK_DIR' '$bin' $1; echo \$? > '$work/status'"
}

keys_line="** ALT-X EXITS - F10 OPENS THE MENU **"

# session ARGUMENTS RATE NAME: START COMMUNICATIONS, the notices at RATE
# naming NAME with the way out below them, READY answered by the drive on
# the pty, Alt-X.
session() {
  local rate=$2 name=$3
  run_with "$1"
  find_program
  press_until_shown Enter "** OPENING COM1 AT $rate BAUD **"
  wait_for 30 "-->" > /dev/null || fail "$1: no prompt from the drive"
  follows "** OPENING COM1 AT $rate BAUD **" "** COM1 IS $name **" ||
    fail "$1: the window does not name $name below the opening notice"
  follows "** AUTOBAUDING COMMUNICATIONS PORT AT $rate BAUD **" "$keys_line" ||
    fail "$1: no keys line below the autobaud notice"
  screen_text | grep -qF "** ERROR" && fail "$1: an error is shown"
  type_command "READY" "0"
  exit_program
  [ -s "$work/decoy.log" ] && fail "$1: the drive on KLVD_COM1 was reached: $(cat -v "$work/decoy.log")"
  return 0
}

start_sim
pty=$(head -n 1 "$work/sim.out")
case "$pty" in /dev/pts/*) ;; *) fail "the simulator's pty is $pty" ;; esac

# 1. The device as the argument, as --port, and through a by-id style link.
session "'$pty'" 9600 "$pty"
session "--port '$pty'" 9600 "$pty"
# (short enough for the notice to fit on one row)
byid="$work/serial/by-id/usb-HX_KLVDSIM0001-if00-port0"
mkdir -p "$(dirname "$byid")"
ln -s "$pty" "$byid"
session "'$byid'" 9600 "$byid"
grep -qF "READY" "$log" || fail "the drive on the pty received no READY"

# 2. A drive at 19200, and the rate the program's log says the port opened at.
kill -TERM "$sim_pid"
wait "$sim_pid" 2> /dev/null
start_sim --baud 19200
pty=$(head -n 1 "$work/sim.out")
session "--log '$work/program.log' -b 19200 '$pty'" 19200 "$pty"
grep -qF -- "-- opened $pty at 19200 baud" "$work/program.log" ||
  fail "-b 19200: the log does not say the port opened at 19200"

# 3. HX OFFLINE: the way out above the offline prompt.
run_with "'$pty'"
find_program
press_until_shown 4 "Offline>"
follows "$keys_line" "" || fail "HX OFFLINE: no keys line above the offline prompt"
screen_text | grep -A2 -F "$keys_line" | tail -n 1 | grep -qx "Offline>" ||
  fail "HX OFFLINE: the offline prompt does not follow the keys line"
exit_program

# 4. Unknown options and stray arguments: status 2, the reason, no screen.
refused() {  # ARGUMENTS TEXT
  run_with "$1"
  wait_until 30 test -s "$work/status" || fail "$1 did not end by itself"
  [ "$(cat "$work/status")" = 2 ] || fail "$1 ended with status $(cat "$work/status"), not 2"
  local shown
  shown=$(tm capture-pane -p -S -)
  grep -qF -- "$2" <<< "$shown" || fail "$1 did not print '$2': $shown"
  grep -qF "START COMMUNICATIONS" <<< "$shown" && fail "$1 showed the start-up menu"
  return 0
}
refused "-v '$pty'" "kelvadrome: unknown option -v (did you mean -V?)"
refused "-x" "kelvadrome: unknown option -x"
refused "--bogus" "kelvadrome: unknown option --bogus"
refused "--list-ports extra" "unexpected argument extra: --list-ports takes no other arguments"
tm kill-server 2> /dev/null

# 5. A transcript of a short session, without and with time stamps.
# no_controls FILE: no byte below 32 but LF, no DEL, valid UTF-8.
no_controls() {
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" && ! tr -d '\n' < "$1" | grep -qP '\x00' &&
    iconv -f UTF-8 -t UTF-8 "$1" > /dev/null
}
# The window's lines of the session, in order: the notices (after the line
# end that opens them), the drive's prompts after the autobaud, each command
# echoed after a prompt with the drive's answer below it.
expected="
** OPENING COM1 AT 19200 BAUD **
** COM1 IS $pty **
** AUTOBAUDING COMMUNICATIONS PORT AT 19200 BAUD **
$keys_line"
transcript_session() {  # FILE OPTIONS
  run_with "--transcript '$1' $2 -b 19200 '$pty'"
  find_program
  press_until_shown Enter "** OPENING COM1 AT 19200 BAUD **"
  wait_for 30 "-->" > /dev/null || fail "transcript: no prompt from the drive"
  type_command "READY" "0"
  type_command "P VNUM" "           1"
  exit_program
}
# check_transcript FILE: its lines against what the drive received and
# answered, with the autobaud's prompts (an empty line and "-->" for each
# carriage return the drive answered) between the notices and the first
# command.
check_transcript() {
  local file=$1 lines
  no_controls "$file" || fail "$file holds a control character: $(cat -A "$file")"
  lines=$(cat "$file")
  [ "$(head -n 5 <<< "$lines")" = "$expected" ] || fail "$file does not start with the notices: $lines"
  # What follows the notices: the autobaud's prompts, then the exchanges.
  local rest
  rest=$(tail -n +6 <<< "$lines" | grep -v -x -e "" -e "-->" | head -n 1)
  [ "$rest" = "-->READY" ] || fail "$file: the first command line is '$rest': $lines"
  tail -n 5 <<< "$lines" | diff - <(printf '%s\n' "-->READY" "0" "-->P VNUM" "           1" "-->") > /dev/null ||
    fail "$file: the exchanges end as: $(tail -n 5 <<< "$lines")"
  # Every command the drive received is in the transcript after a prompt.
  local sent
  while IFS= read -r sent; do
    grep -qxF -- "-->$sent" <<< "$lines" || fail "$file lacks '-->$sent', which the drive received"
  done < <(tr '\r' '\n' < "$log" | grep -v -x "")
}
: > "$log"
transcript_session "$work/plain.txt" ""
check_transcript "$work/plain.txt"

: > "$log"
before=$(date '+%Y-%m-%d %H:%M:%S')
transcript_session "$work/stamped.txt" "--timestamps"
after=$(date -d '+1 second' '+%Y-%m-%d %H:%M:%S')
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}( |$)'
bad=$(grep -vE "$stamp" "$work/stamped.txt")
[ -z "$bad" ] || fail "lines without a time stamp: $bad"
cut -c 25- "$work/stamped.txt" > "$work/unstamped.txt"
check_transcript "$work/unstamped.txt"
first=$(head -n 1 "$work/stamped.txt" | cut -c 1-19)
last=$(tail -n 1 "$work/stamped.txt" | cut -c 1-19)
[[ ! "$first" < "$before" && ! "$last" > "$after" ]] ||
  fail "the stamps $first .. $last are not within the session ($before .. $after)"
cut -c 1-23 "$work/stamped.txt" | sort -c || fail "the stamps go back in time: $(cat "$work/stamped.txt")"

# Appended: a second session adds to the file.
count=$(wc -l < "$work/plain.txt")
: > "$log"
transcript_session "$work/plain.txt" ""
[ "$(wc -l < "$work/plain.txt")" -gt "$count" ] || fail "the second session did not append"
head -n "$count" "$work/plain.txt" | head -n 5 | diff - <(echo "$expected") > /dev/null ||
  fail "the first session's lines were not kept"

# Batch mode without a terminal: the transcript holds the lines printed.
printf 'KP=100\r\n' > "$home/MOTOR1.DVA"
(cd "$home" && KLVD_COM1="$decoy" "$bin" --transcript "$work/batch.txt" -b 19200 "$pty" /LMOTOR1.DVA \
  < /dev/null > "$work/batch.out" 2> "$work/batch.err")
status=$?
[ "$status" = 0 ] || fail "batch with a transcript ended with $status: $(cat "$work/batch.out" "$work/batch.err")"
sed '$d' "$work/batch.out" | diff - "$work/batch.txt" > "$work/batch.diff" ||
  fail "the batch transcript differs from the lines printed: $(cat "$work/batch.diff")"
grep -qxF "** ALL VARIABLES TRANSMITTED TO THE HX **" "$work/batch.txt" || fail "batch transcript: $(cat "$work/batch.txt")"
grep -qF "$keys_line" "$work/batch.txt" && fail "batch mode shows the keys line"
no_controls "$work/batch.txt" || fail "the batch transcript holds a control character"
[ -s "$work/decoy.log" ] && fail "the drive on KLVD_COM1 was reached: $(cat -v "$work/decoy.log")"

# An automation mode: the window's lines that go to standard error are the
# transcript's too.
(cd "$home" && KLVD_COM1="$decoy" "$bin" --dump "$work/dump.dva" --transcript "$work/dump.txt" \
  -b 19200 "$pty" < /dev/null > "$work/dump.out" 2> "$work/dump.err")
status=$?
[ "$status" = 0 ] || fail "--dump with a transcript ended with $status: $(cat "$work/dump.out" "$work/dump.err")"
grep -qxF "** ALL VARIABLES RECEIVED FROM HX **" "$work/dump.txt" || fail "dump transcript: $(cat "$work/dump.txt")"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/dump.txt" || fail "the transcript lacks '$line' of standard error"
done < <(grep -v "^kelvadrome: " "$work/dump.err")
no_controls "$work/dump.txt" || fail "the dump transcript holds a control character"

# A transcript that is not a regular file is refused before anything runs.
mkfifo "$work/fifo"
(cd "$home" && "$bin" --transcript "$work/fifo" "$pty" /LMOTOR1.DVA < /dev/null > /dev/null 2> "$work/fifo.err")
status=$?
[ "$status" = 4 ] || fail "a FIFO as the transcript ended with $status, not 4"
grep -qF "is not a regular file" "$work/fifo.err" || fail "FIFO: $(cat "$work/fifo.err")"
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
echo PASS
