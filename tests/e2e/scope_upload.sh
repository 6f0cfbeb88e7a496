#!/bin/bash
# A recording made at the terminal with RECORD, uploaded with SCOPE >
# RECEIVE and plotted (braille cells on the pane), saved with SCOPE > SAVE
# and opened again with SCOPE > OPEN, which strips the time column and plots
# it again; VIEW DATA shows the buffer back in the drive's own form.
set -u
E2E_NAME=scope_upload
. "$(dirname "$0")/lib/session.bash"

# braille_cells: how many cells of the pane hold a braille pattern.
braille_cells() {
  tm capture-pane -p | python3 -c '
import sys
print(sum(1 for c in sys.stdin.read() if 0x2800 <= ord(c) <= 0x28FF))'
}

# wait_plot SECONDS: waits until the plot covers the pane.
wait_plot() {
  local end=$((SECONDS + $1))
  until [ "$(braille_cells)" -ge 1000 ]; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

# wait_text SECONDS: waits until the pane is text again (the plot is gone).
wait_text() {
  local end=$((SECONDS + $1))
  until [ "$(braille_cells)" = 0 ]; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

start_sim
start_program
open_communications

record_on_drive '50,2,"PFB","VFB"'

# SCOPE > RECEIVE, plot it, grid off, leave the plot, do not save yet.
scope_menu 2
wait_for 20 "PLOT TO THE SCREEN ?" > /dev/null || fail "no plot question after the upload"
screen_text | grep -qxF "** RECEIVING SCOPE DATA FROM HX **" || fail "no receiving notice"
screen_text | grep -qxF "** SCOPE DATA RECEIVED FROM HX **" || fail "no received notice"
screen_text | grep -qx '\.\{53\}' || fail "not one dot for each of the 53 lines received"
tm send-keys y
wait_plot 30 || fail "the plot did not appear as braille cells"
# F8 takes the grid away: the picture changes and stays a picture.
with_grid=$(tm capture-pane -p)
grid_gone() { [ "$(tm capture-pane -p)" != "$with_grid" ]; }
tm send-keys F8
wait_until 30 grid_gone || fail "F8 did not change the plot"
[ "$(braille_cells)" -ge 1000 ] || fail "F8 left the plot"
tm send-keys Escape
wait_text 30 || fail "Esc did not leave the plot"
wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question after the plot"
screen_text | grep -qx 'CONVERTING DATA \.\{51\}' || fail "no conversion progress line"
tm send-keys n

# SCOPE > SAVE as RUN1.CSV.
scope_menu 4
wait_for 30 "Save File" > /dev/null || fail "no save dialog"
tm send-keys -l RUN1
tm send-keys Enter
wait_for 20 "** SCOPE DATA SAVED TO DISK FILENAME -> RUN1.CSV **" > /dev/null || fail "no saved notice"
screen_text | grep -qxF "** SAVING SCOPE DATA TO DISK **" || fail "no saving notice"
file="$home/RUN1.CSV"
[ -f "$file" ] || fail "no $file"
mapfile -t lines < <(sed 's/\r$//' "$file")
[ "${#lines[@]}" = 53 ] || fail "the file has ${#lines[@]} lines, not 53"
grep -c $'\r$' "$file" | grep -qx 53 || fail "not every line of the file ends in CR LF"
[ "${lines[0]}" = "HX RECORDING" ] || fail "line 1 is '${lines[0]}'"
[ "${lines[1]}" = "50,2" ] || fail "line 2 is '${lines[1]}'"
[ "${lines[2]}" = '"TIME","PFB","VFB"' ] || fail "line 3 is '${lines[2]}'"
expected_times=(" 0" " .001" " .002" " .003" " .004" " .005" " .006" " .007" " .008" " .009" " .01")
for i in "${!expected_times[@]}"; do
  line=${lines[$((3 + i))]}
  [ "${line%%,*}" = "${expected_times[$i]}" ] || fail "sample $((i + 1)) starts '$line'"
done
[ "${lines[52]%%,*}" = " .049" ] || fail "the last sample starts '${lines[52]}'"
for i in $(seq 3 52); do
  [[ "${lines[$i]}" =~ ^\ [.0-9]+,-?[0-9.]+,-?[0-9.]+$ ]] || fail "file line $((i + 1)) is '${lines[$i]}'"
done

# SCOPE > OPEN of RUN1.CSV: stripped and plotted at once.
scope_menu 1
wait_for 30 "Load File" > /dev/null || fail "no load dialog"
wait_for 20 "RUN1.CSV" > /dev/null || fail "the dialog does not list RUN1.CSV"
tm send-keys Enter
wait_plot 30 || fail "OPEN did not plot the file"
tm send-keys Escape
wait_text 30 || fail "Esc did not leave the plot after OPEN"
wait_line 20 "** SCOPE DATA LOADED FROM DISK FILENAME -> RUN1.CSV **" || fail "no loaded notice"
screen_text | grep -qxF "** LOADING SCOPE DATA FROM DISK **" || fail "no loading notice"
# Lines 2 to 52 of the buffer lose their time.
screen_text | grep -qx 'STRIPPING DATA \.\{52\}' || fail "no stripping progress line"

# SCOPE > VIEW DATA: the buffer is the drive's recording again.
scope_menu 3
wait_for 30 "FILENAME=<RUN1.CSV>" > /dev/null || fail "VIEW DATA did not open the editor"
wait_line 20 " HX RECORDING" || fail "the editor does not show the header"
wait_line 20 " 50,2" || fail "the editor does not show the count line"
wait_line 20 ' "PFB","VFB"' || fail "the names still carry TIME"
first_sample=" ${lines[3]#*,}"
wait_line 20 "$first_sample" || fail "the first sample is not '$first_sample' without its time"
tm send-keys Escape
wait_for 30 "PLOT TO THE SCREEN ?" > /dev/null || fail "no plot question after VIEW DATA"
tm send-keys n
wait_for 30 "-->" > /dev/null || fail "no prompt after VIEW DATA"

exit_program
echo PASS
