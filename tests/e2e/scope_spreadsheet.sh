#!/bin/bash
# A scope file saved by SCOPE > SAVE after an upload from the simulated
# drive, read by a spreadsheet program (gnumeric's ssconvert): the header
# and names are text cells, and every time and channel value of every sample
# is a number cell holding the value the file gives.
set -u
command -v ssconvert > /dev/null || { echo "SKIP: ssconvert is not installed"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
E2E_NAME=scope_spreadsheet
. "$(dirname "$0")/lib/session.bash"

wait_line() {
  local end=$((SECONDS + $1))
  until screen_text | grep -qxF -- "$2"; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

scope_menu() {
  tm send-keys M-s
  wait_for 20 "RECEIVE  (From HX)" > /dev/null || fail "Alt-S did not open the Scope menu"
  local i
  for ((i = 0; i < $1; i++)); do tm send-keys Down; done
  tm send-keys Enter
}

start_sim
start_program
open_communications

tm send-keys -l 'RECORD 100,3,"PFB","VFB","IMON"'
tm send-keys Enter
wait_line 30 '-->RECORD 100,3,"PFB","VFB","IMON"' || fail "the RECORD command did not show"
# The drive's prompt after the command, or its refusal.
recorded() { screen_text | grep -A1 -xF -- '-->RECORD 100,3,"PFB","VFB","IMON"' | tail -n 1 | grep -qx -e "-->" -e "ERR.*"; }
wait_until 30 recorded || fail "no prompt after the RECORD command"
screen_text | grep -qF "ERR" && fail "the drive refused RECORD"

# SCOPE > RECEIVE without the plot; the save question saves it as SHEET.CSV.
scope_menu 2
wait_for 20 "PLOT TO THE SCREEN ?" > /dev/null || fail "no plot question after the upload"
tm send-keys n
wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question"
tm send-keys n
wait_for 30 "-->" > /dev/null || fail "no prompt after the upload"
scope_menu 4
wait_for 30 "Save File" > /dev/null || fail "no save dialog"
tm send-keys -l SHEET
tm send-keys Enter
wait_for 20 "** SCOPE DATA SAVED TO DISK FILENAME -> SHEET.CSV **" > /dev/null || fail "no saved notice"
exit_program

csv="$home/SHEET.CSV"
[ -f "$csv" ] || fail "no $csv"
ssconvert "$csv" "$work/sheet.gnumeric" > "$work/ssconvert.out" 2>&1 ||
  fail "ssconvert failed: $(cat "$work/ssconvert.out")"

python3 - "$csv" "$work/sheet.gnumeric" << 'PY' || fail "the spreadsheet does not read the scope file as expected"
import gzip, sys, xml.etree.ElementTree as ET

csv_path, sheet_path = sys.argv[1], sys.argv[2]
lines = open(csv_path, newline="").read().split("\r\n")
assert lines[-1] == "", "the file does not end in CR LF"
lines = lines[:-1]
cells = {}
for cell in ET.fromstring(gzip.open(sheet_path).read()).iter("{http://www.gnumeric.org/v10.dtd}Cell"):
    cells[(int(cell.get("Row")), int(cell.get("Col")))] = (cell.get("ValueType"), cell.text)

NUMBER, TEXT = "40", "60"
problems = []
def expect(row, col, kind, value=None):
    got = cells.get((row, col))
    if got is None or got[0] != kind:
        problems.append(f"cell {row + 1},{col + 1}: {got}, wanted type {kind}")
    elif value is not None and kind == NUMBER and abs(float(got[1]) - value) > 1e-9 * max(1.0, abs(value)):
        problems.append(f"cell {row + 1},{col + 1}: {got[1]}, wanted {value}")
    elif value is not None and kind == TEXT and got[1] != value:
        problems.append(f"cell {row + 1},{col + 1}: {got[1]!r}, wanted {value!r}")

assert len(lines) == 103, f"{len(lines)} lines"
expect(0, 0, TEXT, "HX RECORDING")
expect(1, 0, NUMBER, 100)
expect(1, 1, NUMBER, 3)
for col, name in enumerate(["TIME", "PFB", "VFB", "IMON"]):
    expect(2, col, TEXT, name)
for row in range(3, 103):
    fields = lines[row].split(",")
    assert len(fields) == 4, lines[row]
    expect(row, 0, NUMBER, (row - 3) * 3 / 2000)
    for col in range(1, 4):
        expect(row, col, NUMBER, float(fields[col]))
if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
PY
echo PASS
