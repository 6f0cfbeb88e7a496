#!/bin/bash
# The watch against the stand-alone simulated drive, jogging: the strip
# chart in a tmux pane (braille cells) scrolls and its PFB value grows;
# Space pauses the chart while the polls go on and resumes it; S saves it
# as the first free WATCHnnn.PNG; Esc ends it with status 0 and gives the
# shell its screen and modes back. Without a terminal --csv logs every
# sample, and a spreadsheet program (gnumeric's ssconvert) reads the header
# as text and every sample as numbers. A name the drive does not know ends
# the watch with its ERR answer and status 6.
set -u
E2E_NAME=watch
. "$(dirname "$0")/lib/session.bash"
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
prompt='KLVD-READY$'

# typed_ok TEXT: types a command line at the drive and waits until it is
# echoed after a prompt with the next prompt on the line below: no answer,
# no ERR.
typed_ok() {
  tm send-keys -l "$1"
  tm send-keys Enter
  local end=$((SECONDS + 30))
  until screen_text | awk -v e="-->$1" '
      prev == e && index($0, "-->") == 1 { found = 1 }
      { prev = $0 }
      END { exit !found }'; do
    screen_text | grep -q '^ERR' && fail "the drive answered ERR to '$1'"
    [ "$SECONDS" -le "$end" ] || fail "no echo of '$1' followed by the prompt"
    sleep 0.1
  done
}

# a. The motor jogs: EN and J 100 at the program's terminal.
start_sim
start_program
open_communications
clear_window
typed_ok EN
typed_ok "J 100"
exit_program
tm kill-server

# b. The chart in a pane, started from an interactive shell.
polls() { grep -aoF "P PFB VFB" "$log" | wc -l; }
polled() { [ "$(polls)" -ge "$1" ]; }
chart_rows() { tm capture-pane -p | sed -n 2,17p; }
top_row() { tm capture-pane -p | sed -n 1p; }
# now_value NAME: the NOW value on NAME's text row.
now_value() { tm capture-pane -p | grep -o -- "^$1 *NOW *[-0-9.E+]*" | awk '{ print $3 }'; }
braille_cells() {
  tm capture-pane -p | python3 -c '
import sys
print(sum(1 for c in sys.stdin.read() if 0x2800 <= ord(c) <= 0x28FF))'
}
# The terminal's modes tmux keeps for the pane.
pane_modes() {
  tm display-message -p '#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_cursor_flag},#{keypad_flag} mouse=#{mouse_any_flag},#{mouse_button_flag},#{mouse_all_flag},#{mouse_sgr_flag} insert=#{insert_flag} wrap=#{wrap_flag} origin=#{origin_flag}'
}
# settled: the pane shows the same as a moment ago; it is left in $settled_pane.
settled_pane=""
settled() {
  local now
  now=$(tm capture-pane -p)
  [ "$now" = "$settled_pane" ] && return 0
  settled_pane=$now
  sleep 0.3
  return 1
}

rm -f "$work/status"
tm new-session -d -x 80 -y 25 -c "$home" \
  "env -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 TERM=tmux-256color PS1='$prompt ' bash --norc --noprofile -i"
wait_for 15 "$prompt" > /dev/null || fail "the shell's prompt did not come up"
modes_before=$(pane_modes)
tm send-keys -l "stty -g > '$work/stty.before'; KLVD_GRAPHICS=braille KLVD_LOCK_DIR='$KLVD_LOCK_DIR' KLVD_COM1='$link' KLVD_SYSFS='$sysfs' '$bin' --watch PFB,VFB; echo \$? > '$work/status.tmp'; stty -g > '$work/stty.after'; mv '$work/status.tmp' '$work/status'"
tm send-keys Enter
find_program
wait_for 30 "SAMPLES/S" > /dev/null || fail "the top row shows no sample rate"
top_row | grep -qF "SAMPLES/S" || fail "the sample rate is not on the top row"

first_rows=$(chart_rows)
first_pfb=$(now_value PFB)
[ -n "$first_pfb" ] || fail "no NOW value on the PFB row"
rows_changed() { [ "$(chart_rows)" != "$1" ]; }
wait_until 30 rows_changed "$first_rows" || fail "the chart's rows did not change"
pfb_grew() { awk -v a="$first_pfb" -v b="$(now_value PFB)" 'BEGIN { exit !(b != "" && b + 0 > a + 0) }'; }
wait_until 30 pfb_grew || fail "PFB's NOW value did not grow from $first_pfb (now $(now_value PFB))"

# Space: "PAUSED"; the chart then stays while at least a second of polls
# (about 18 a second at 9600 baud) goes on.
tm send-keys Space
paused() { top_row | grep -qF "PAUSED"; }
wait_until 30 paused || fail "Space did not show PAUSED on the top row"
wait_until 30 settled || fail "the paused chart did not settle"
paused_rows=$(chart_rows)
paused_polls=$(polls)
wait_until 30 polled $((paused_polls + 20)) || fail "the polls stopped while the chart is paused"
if [ "$(chart_rows)" != "$paused_rows" ]; then
  diff <(echo "$paused_rows") <(chart_rows)
  fail "the paused chart changed"
fi
paused || fail "PAUSED went away by itself"

tm send-keys Space
resumed() { ! top_row | grep -qF "PAUSED"; }
wait_until 30 resumed || fail "a second Space did not take PAUSED away"
wait_until 30 rows_changed "$paused_rows" || fail "the chart did not move again after the second Space"

# S: the chart as the first free WATCHnnn.PNG in the current folder.
touch "$home/WATCH001.PNG"
tm send-keys s
saved() { tm capture-pane -p | sed -n 24p | grep -qF "CHART SAVED TO WATCH002.PNG"; }
wait_until 30 saved || fail "S did not show 'CHART SAVED TO WATCH002.PNG' on row 24"
python3 - "$home/WATCH002.PNG" << 'PY' || fail "WATCH002.PNG is not the chart's 640 x 200 picture"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", data[:16]
assert struct.unpack(">II", data[16:24]) == (640, 200), struct.unpack(">II", data[16:24])
PY

tm send-keys Escape
wait_until 30 test -s "$work/status" || fail "Esc did not end the watch"
program_pid=""
[ "$(cat "$work/status")" = 0 ] || fail "Esc ended the watch with status $(cat "$work/status")"
back_at_prompt() { [ "$(screen_text | grep -v '^$' | tail -n 1)" = "$prompt" ]; }
wait_until 15 back_at_prompt || fail "the shell's prompt is not back after the watch"
[ "$(pane_modes)" = "$modes_before" ] ||
  fail "the watch left the terminal's modes changed: $modes_before -> $(pane_modes)"
cmp -s "$work/stty.before" "$work/stty.after" ||
  fail "the watch left the line settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
[ "$(braille_cells)" = 0 ] || fail "$(braille_cells) braille cell(s) of the chart are left on the screen"
screen_text | grep -qF -e "SAMPLES/S" -e "<Esc>/Q-Exit" && fail "the chart's texts are left on the screen"
screen_text | grep -qE '^kelvadrome: [1-9][0-9]* sample\(s\), 0 poll\(s\) without an answer$' ||
  fail "no count of the samples after the watch"
tm kill-server

# headless PROGRAM-ARGUMENTS...: the program with no terminal at all, in
# $home, its output in $work/headless.out and .err; sets $status.
headless() {
  (cd "$home" && env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
    timeout 60 "$bin" "$@" < /dev/null > "$work/headless.out" 2> "$work/headless.err")
  status=$?
}
fail_files=("$work/headless.out" "$work/headless.err")

# c. Three seconds logged without a terminal.
csv="$work/run.csv"
headless --watch PFB,VFB,IMON --csv "$csv" --seconds 3
[ "$status" = 0 ] || fail "the headless watch ended with status $status"
[ -s "$work/headless.out" ] && fail "the headless watch wrote to stdout"
samples=$(sed -n 's/^kelvadrome: \([0-9]*\) sample(s), 0 poll(s) without an answer$/\1/p' "$work/headless.err")
[ -n "$samples" ] || fail "no count of the samples on stderr"
python3 - "$csv" "$samples" << 'PY' || fail "the log is not as expected"
import sys
path, samples = sys.argv[1], int(sys.argv[2])
lines = open(path, newline="").read().split("\r\n")
assert lines[-1] == "", "the file does not end in CR LF"
lines = lines[:-1]
assert lines[0] == '"TIME","PFB","VFB","IMON"', lines[0]
rows = [line.split(",") for line in lines[1:]]
assert len(rows) == samples, f"{len(rows)} lines, {samples} samples counted"
assert len(rows) >= 5, f"only {len(rows)} samples in 3 seconds"
times = [float(row[0]) for row in rows]
for row in rows:
    assert len(row) == 4, row
    assert len(row[0].split(".")[1]) == 3, f"the time {row[0]} is not in ms"
    assert float(row[2]) == 100, f"VFB {row[2]} is not the jog speed"
for a, b in zip(times, times[1:]):
    assert b > a, f"the time goes from {a} to {b}"
assert 0 <= times[0] and times[-1] < 4, f"times {times[0]} .. {times[-1]}"
PY

# d. A name the drive does not know: its answer, status 6, at the first poll;
# no sample was taken, so an earlier log stays as it was and a new name is
# not made.
: > "$log"
printf 'earlier run\r\n1.000,5\r\n' > "$work/unknown.csv"
cp "$work/unknown.csv" "$work/unknown.before"
headless --watch PFB,NOSUCH --csv "$work/unknown.csv"
[ "$status" = 6 ] || fail "an unknown name gave status $status, not 6"
grep -qxF "kelvadrome: the drive answered: ERR 11 UNKNOWN VARIABLE" "$work/headless.err" ||
  fail "the drive's ERR answer is not on stderr"
[ "$(grep -aoF "P PFB NOSUCH" "$log" | wc -l)" = 1 ] || fail "the watch polled again after the ERR answer"
cmp -s "$work/unknown.csv" "$work/unknown.before" ||
  fail "the earlier log was changed: $(cat -v "$work/unknown.csv")"
headless --watch PFB,NOSUCH --csv "$work/new.csv"
[ "$status" = 6 ] || fail "an unknown name gave status $status, not 6 (new log)"
[ ! -e "$work/new.csv" ] || fail "a log without a sample was made: $(cat -v "$work/new.csv")"

if ! command -v ssconvert > /dev/null; then
  echo "SKIP: ssconvert is not installed (the rest passed)"
  exit 77
fi
ssconvert "$csv" "$work/run.gnumeric" > "$work/ssconvert.out" 2>&1 ||
  fail "ssconvert failed: $(cat "$work/ssconvert.out")"
python3 - "$csv" "$work/run.gnumeric" << 'PY' || fail "the spreadsheet does not read the log as expected"
import gzip, sys, xml.etree.ElementTree as ET

csv_path, sheet_path = sys.argv[1], sys.argv[2]
lines = open(csv_path, newline="").read().split("\r\n")[:-1]
cells = {}
for cell in ET.fromstring(gzip.open(sheet_path).read()).iter("{http://www.gnumeric.org/v10.dtd}Cell"):
    cells[(int(cell.get("Row")), int(cell.get("Col")))] = (cell.get("ValueType"), cell.text)

NUMBER, TEXT = "40", "60"
problems = []
for col, name in enumerate(["TIME", "PFB", "VFB", "IMON"]):
    if cells.get((0, col)) != (TEXT, name):
        problems.append(f"header cell {col + 1}: {cells.get((0, col))}, wanted text {name}")
for row in range(1, len(lines)):
    for col, field in enumerate(lines[row].split(",")):
        got = cells.get((row, col))
        if got is None or got[0] != NUMBER or float(got[1]) != float(field):
            problems.append(f"cell {row + 1},{col + 1}: {got}, wanted the number {field}")
if len(cells) != 4 * len(lines):
    problems.append(f"{len(cells)} cells for {len(lines)} lines of 4")
if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
PY
echo PASS
