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

start_sim
start_program
open_communications

record_on_drive '100,3,"PFB","VFB","IMON"'

# SCOPE > RECEIVE without the plot, then SCOPE > SAVE as SHEET.CSV.
scope_receive_and_save SHEET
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
