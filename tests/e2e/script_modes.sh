#!/bin/bash
# The modes for scripts, on the real binary without a terminal against the
# stand-alone simulated drive on a pty: --command (a read and an assignment,
# each sent once in one piece with its echo checked before its CR; an
# unknown command ends the run with status 6 and nothing after it is sent;
# "--command -" from a pipe; --json); --scope after a RECORD gives the very
# bytes the full screen's SCOPE > SAVE writes for the same recording, which
# --plot draws and ssconvert reads as numbers; without a recording status 8
# and the old file kept; a reader that goes away ends the run with 141 and
# no lock left; --list-ports --json and --diff --json field by
# field against their plain output, the port's holder named while the full
# screen has it.
set -u
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
E2E_NAME=script_modes
. "$(dirname "$0")/lib/session.bash"

# run ARGS...: the program with no terminal at all, COM1 on the link, in
# $home; standard input from $work/in (empty unless a test writes it).
: > "$work/in"
run() {
  (cd "$home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
      timeout 60 "$bin" --port COM1 --baud 9600 "$@" < "$work/in" > "$work/out" 2> "$work/err")
}
fail_files=("$work/out" "$work/err")

# count TEXT FILE: how often TEXT occurs in FILE.
count() { grep -o -F -- "$1" "$2" 2> /dev/null | wc -l; }

# sent_once LOG COMMAND...: in the program's log each command goes out in
# one piece, once, and comes back whole as its echo before its CR is sent.
sent_once() {
  python3 - "$@" << 'PY'
import sys
log, commands = sys.argv[1], sys.argv[2:]
events = []
for line in open(log, encoding="latin-1").read().splitlines():
    parts = line.split(" ", 2)
    if len(parts) == 3 and parts[1] in ("->", "<-"):
        events.append((parts[1], parts[2]))
for command in commands:
    sends = [i for i, (kind, text) in enumerate(events) if kind == "->" and text == command]
    if len(sends) != 1:
        sys.exit(f"{command!r} sent {len(sends)} times")
    echo, i = "", sends[0] + 1
    while i < len(events) and events[i][0] == "<-":
        echo += events[i][1]
        i += 1
    if echo != command or i >= len(events) or events[i] != ("->", "\\r"):
        sys.exit(f"{command!r}: echo {echo!r}, then {events[i] if i < len(events) else None}")
PY
}

start_sim

# Two commands: the read's answer on standard output, the assignment's none.
run --command 'P KP' --command 'KP=33' --log "$work/commands.log" || fail "two commands: status $?"
[ "$(cat "$work/out")" = "          20" ] || fail "the answers were not the read's value alone"
reason=$(sent_once "$work/commands.log" 'P KP' 'KP=33') || fail "the log: $reason"
[ "$(count $'KP=33\r' "$log")" = 1 ] || fail "the drive did not get KP=33 exactly once"
run --command KP || fail "reading KP back: status $?"
[ "$(cat "$work/out")" = 33 ] || fail "the drive does not hold KP=33"

# An unknown command: status 6, its ERR answer on standard error, the next
# command not sent.
run --command 'KP=34' --command 'NOSUCH 1' --command 'KP=35'
status=$?
[ "$status" = 6 ] || fail "an unknown command gave status $status, not 6"
grep -qF 'ERR 10 UNKNOWN COMMAND' "$work/err" || fail "the ERR answer is not on standard error"
grep -qF 'ERR' "$work/out" && fail "the ERR answer is on standard output"
[ "$(count 'KP=35' "$log")" = 0 ] || fail "the command after the ERR was sent"

# From a pipe, one command a line (a CR LF line and a blank line too).
printf 'P KP\r\n\nKV\n' | (cd "$home" && env -u TERM KLVD_COM1="$link" KLVD_SYSFS="$sysfs" \
  timeout 60 "$bin" --port COM1 --baud 9600 --command - > "$work/out" 2> "$work/err") ||
  fail "--command - from a pipe: status $?"
[ "$(cat "$work/out")" = "$(printf '          34\n150')" ] || fail "--command - answered otherwise"

# A reader that goes away: the run ends as on a closed pipe (141), the port's
# lock given back, the log complete.
for i in $(seq 40); do echo KP; done > "$work/many"
(cd "$home" && env -u TERM KLVD_COM1="$link" KLVD_SYSFS="$sysfs" timeout 60 "$bin" --port COM1 \
  --baud 9600 --command - --log "$work/closed.log" < "$work/many" 2> "$work/err" |
  head -n 1 > "$work/out"; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" = 141 ] || fail "--command - | head -n 1 ended with status $status, not 141"
[ "$(cat "$work/out")" = 34 ] || fail "head did not get the first answer"
[ -z "$(ls -A "$KLVD_LOCK_DIR")" ] || fail "a closed output left a lock"
tail -n 1 "$work/closed.log" | grep -qF -- "-- closed" || fail "the log does not end with the port closed"

# The same as JSON, the ERR entry last.
run --json --command KV --command 'NOSUCH'
[ $? = 6 ] || fail "--json with an unknown command: not status 6"
python3 -m json.tool "$work/out" > /dev/null || fail "--command --json is not JSON"
python3 - "$work/out" << 'PY' || fail "--command --json holds other fields"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc == {"commands": [
    {"text": "KV", "answer": ["150"], "error": None},
    {"text": "NOSUCH", "answer": ["ERR 10 UNKNOWN COMMAND"], "error": "ERR 10 UNKNOWN COMMAND"},
]}, doc
PY

# --diff --json against --diff, variable by variable.
printf 'KP=34\r\nKV = 200 ; gain\r\nNOSUCH=1\r\nEN\r\n' > "$home/gains.dva"
run --diff gains.dva
[ $? = 1 ] || fail "--diff of a changed drive: not status 1"
cp "$work/out" "$work/diff.plain"
run --diff gains.dva --json
[ $? = 1 ] || fail "--diff --json of a changed drive: not status 1"
python3 -m json.tool "$work/out" > /dev/null || fail "--diff --json is not JSON"
python3 - "$work/diff.plain" "$work/out" << 'PY' || fail "--diff --json and --diff disagree"
import json, sys
plain = open(sys.argv[1]).read().splitlines()
doc = json.load(open(sys.argv[2]))
assert len(plain) == len(doc["variables"]) == 3, (plain, doc)
for line, v in zip(plain, doc["variables"]):
    want = {"same": f"{v['name']}: same",
            "differs": f"{v['name']}: differs: file {v['file_value']} drive {v['drive_value']}",
            "unknown": f"{v['name']}: unknown to the drive"}[v["state"]]
    assert line == want, (line, v)
assert [v["state"] for v in doc["variables"]] == ["same", "differs", "unknown"], doc
assert doc["variables"][1] == {"name": "KV", "file_value": "200", "drive_value": "150",
                               "state": "differs", "line": 2}, doc["variables"][1]
assert doc["variables"][2]["drive_value"] is None
assert doc["not_compared"] == [{"line": 4, "text": "EN"}], doc["not_compared"]
PY

# A recording made by a command, then the full screen's SCOPE > RECEIVE and
# SAVE of it as FS.CSV, the port listed while the full screen holds it.
run --command 'RECORD 100,3,"PFB","VFB","IMON"' || fail "RECORD: status $?"
start_program
open_communications
scope_receive_and_save FS

run --list-ports || fail "--list-ports: status $?"
cp "$work/out" "$work/ports.plain"
run --list-ports --json || fail "--list-ports --json: status $?"
python3 -m json.tool "$work/out" > /dev/null || fail "--list-ports --json is not JSON"
python3 - "$work/ports.plain" "$work/out" "$link" "$program_pid" << 'PY' ||
import json, sys
plain = open(sys.argv[1]).read().splitlines()
doc = json.load(open(sys.argv[2]))
link, pid = sys.argv[3], int(sys.argv[4])
lines = []
for port in doc["ports"]:
    if port["device"] is None:
        assert port["state"] == "not available", port
        lines.append(f"{port['name']} (not available)")
        continue
    line = f"{port['name']} ({port['device']})"
    usb = port["usb"]
    if usb:
        line += f" USB {usb['vendor_id']}:{usb['product_id']}"
        for text in (usb["manufacturer"], usb["product"]):
            if text:
                line += " " + text
        if usb["serial"]:
            line += " serial " + usb["serial"]
    holder = port["holder"]
    if port["state"] == "in use":
        line += f" - in use by {holder['name'] or 'process'} (pid {holder['pid']})"
    elif port["state"] == "held by an unknown program":
        line += f" - held by an unknown program ({holder['lock_file']} is not a regular file)"
    elif port["state"] == "no permission":
        line += " - no permission (add yourself to the dialout group)"
    elif port["state"] == "not found":
        line += " - not found"
    else:
        assert holder is None, port
    lines.append(line)
    lines += ["     by-id " + name for name in port["by_id"]]
assert lines == plain, (lines, plain)
com1 = doc["ports"][0]
assert com1["device"] == link and com1["state"] == "in use", com1
assert com1["holder"] == {"pid": pid, "name": "kelvadrome", "lock_file": None}, com1
assert com1["usb"]["vendor_id"] == "ffff" and com1["usb"]["serial"] == "KLVDSIM0001", com1
assert [p["state"] for p in doc["ports"][1:]] == ["not available"] * 3, doc
PY
  fail "--list-ports --json and --list-ports disagree"
exit_program

# --scope of the same recording: byte for byte the full screen's file.
run --scope out.csv || fail "--scope: status $?"
grep -qxF "saved 103 lines of SCOPE DATA to out.csv" "$work/out" || fail "no saved line"
cmp "$home/FS.CSV" "$home/out.csv" || fail "--scope wrote other bytes than SCOPE > SAVE"
run --scope - || fail "--scope -: status $?"
cmp "$home/FS.CSV" "$work/out" || fail "--scope - wrote other bytes than SCOPE > SAVE"

font=/usr/share/consolefonts/Uni2-VGA8.psf.gz
if [ -f "$font" ]; then
  (cd "$home" && env -u TERM KLVD_FONT="$font" "$bin" --plot out.csv --png out.png \
    < /dev/null > "$work/out" 2> "$work/err") || fail "--plot of the --scope file: status $?"
  [ "$(head -c 8 "$home/out.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "--plot wrote no PNG"
else
  echo "note: $font is missing: the plot is not drawn"
fi

if command -v ssconvert > /dev/null; then
  ssconvert "$home/out.csv" "$work/sheet.csv" > "$work/ssconvert.out" 2>&1 ||
    fail "ssconvert failed: $(cat "$work/ssconvert.out")"
  python3 - "$home/out.csv" "$work/sheet.csv" << 'PY' || fail "ssconvert reads other numbers"
import csv, sys
ours = open(sys.argv[1], newline="").read().split("\r\n")[:-1]
sheet = list(csv.reader(open(sys.argv[2], newline="")))
assert len(sheet) == len(ours) == 103, (len(sheet), len(ours))
assert sheet[2] == ["TIME", "PFB", "VFB", "IMON"], sheet[2]
for row, line in zip(sheet[3:], ours[3:]):
    for got, want in zip(row, line.split(",")):
        assert abs(float(got) - float(want)) <= 1e-9 * max(1.0, abs(float(want))), (row, line)
assert float(sheet[4][0]) == 3 / 2000, sheet[4]
PY
else
  echo "note: ssconvert is missing: the spreadsheet check is left out"
fi

# A drive without a recording: status 8, the old file as it was.
kill -TERM "$sim_pid" && wait "$sim_pid" 2> /dev/null
sim_pid=""
start_sim
printf 'the old file\r\n' > "$home/old.csv"
run --scope old.csv
status=$?
[ "$status" = 8 ] || fail "no recording gave status $status, not 8"
grep -qF 'NO DATA IS RECORDED' "$work/err" || fail "no reason on standard error"
[ "$(cat "$home/old.csv")" = $'the old file\r' ] || fail "the old file was changed"
[ "$(ls "$home" | grep -c '^old')" = 1 ] || fail "a file beside old.csv was left"
echo PASS
