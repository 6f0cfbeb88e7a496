#!/bin/bash
# A listing printed through CUPS as a user prints it: a private cupsd on a
# socket file of its own with a pass-through queue whose device is a file,
# the program on its built-in simulated drive in a folder holding a small
# variables file, VARIABLES > OPEN, out of the editor, VARIABLES > PRINT with
# numbering of program lines; the queue's file then holds the two pages'
# headers, the form feeds and the numbered lines, byte for byte.
# Skipped where CUPS is missing or its daemon cannot start here.
set -u
E2E_NAME=print
for tool in cupsd lpadmin lp; do
  if ! command -v "$tool" > /dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "SKIP: $tool is not installed"
    exit 0
  fi
done
[ -x /usr/lib/cups/filter/gziptoany ] || { echo "SKIP: no gziptoany filter"; exit 0; }
cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin_bin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
. "$(dirname "$0")/lib/session.bash"

cups="$work/cups"
out="$work/out"
cupsd_pid=""
stop_cupsd() {
  if [ -n "$cupsd_pid" ]; then
    kill -TERM "$cupsd_pid" 2> /dev/null
    wait "$cupsd_pid" 2> /dev/null
  fi
}
trap 'stop_cupsd; cleanup' EXIT

# The filters run as the lp user when cupsd runs as root: they must reach
# the output folder.
chmod 755 "$work"
mkdir -p "$cups"/{etc,spool,tmp,cache,state,log}
mkdir -m 777 "$out"
cat > "$cups/cupsd.conf" << EOF
Listen $cups/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
cat > "$cups/cups-files.conf" << EOF
ServerRoot $cups/etc
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
FileDevice Yes
SystemGroup $(id -gn)
EOF
# A queue with no filters writes nothing to a file device, so the driver's
# one filter passes the bytes through unchanged.
cat > "$cups/listing.ppd" << 'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LISTING.PPD"
*Manufacturer: "Generic"
*Product: "(Listing file)"
*ModelName: "Listing file"
*ShortNickName: "Listing file"
*NickName: "Listing file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
EOF

"$cupsd_bin" -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" > "$cups/log/stdout" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$cups/cups.sock"
# Listening, or ended (it cannot run here).
cupsd_up() { [ -S "$cups/cups.sock" ] || ! kill -0 "$cupsd_pid" 2> /dev/null; }
wait_until 60 cupsd_up
if [ ! -S "$cups/cups.sock" ]; then
  echo "SKIP: cupsd cannot start here"
  cat "$cups/log/stdout" "$cups/log/error_log" 2> /dev/null | tail -5
  exit 0
fi
if ! "$lpadmin_bin" -p klvdtest -v "file://$out/listing.prn" -P "$cups/listing.ppd" -E \
  > "$cups/log/lpadmin" 2>&1 || ! "$lpadmin_bin" -d klvdtest >> "$cups/log/lpadmin" 2>&1; then
  echo "SKIP: the private cupsd refuses to add a queue"
  cat "$cups/log/lpadmin"
  exit 0
fi

# 58 lines, the second a comment: two pages, 57 numbered lines.
{
  printf 'KP=100\r\n'
  printf '; gains\r\n'
  for i in $(seq 3 58); do printf 'V%d=%d\r\n' "$i" "$i"; done
} > "$home/TEST.DVA"

tm new-session -d -x 80 -y 25 -c "$home" \
  "env -u KLVD_PRINTER CUPS_SERVER='$CUPS_SERVER' LPDEST=klvdtest PRINTER=klvdtest TERM=tmux-256color '$bin' --sim; echo \$? > '$work/status'"
find_program
open_communications

# VARIABLES > OPEN (third entry), the file by name, then out of the editor;
# the file is not transmitted.
tm send-keys M-v
wait_for 30 "OPEN    (From Disk)" > /dev/null || fail "no Variables menu"
tm send-keys Down Down Enter
wait_for 30 "Load File" > /dev/null || fail "no file dialog"
tm send-keys -l "TEST.DVA"
tm send-keys Enter
wait_for 30 "FILENAME=<TEST.DVA>" > /dev/null || fail "the editor did not open TEST.DVA"
tm send-keys Escape
wait_for 30 "IS IT OK TO BEGIN TRANSMITTING" > /dev/null || fail "no transmit question after the editor"
tm send-keys n
closed() {
  screen_text | grep -qF "ALL VARIABLES LOADED FROM DISK FILENAME -> TEST.DVA" &&
    ! screen_text | grep -qF -e "FILENAME=<TEST.DVA>" -e "IS IT OK TO BEGIN TRANSMITTING"
}
wait_until 30 closed || fail "the editor and its question did not close"

# VARIABLES > PRINT is the seventh entry, below the first separator.
tm send-keys M-v
wait_for 30 "OPEN    (From Disk)" > /dev/null || fail "no Variables menu"
tm send-keys Down Down Down Down Down Down Enter
wait_for 30 "ENTER THE PRINTER WIDTH (40-132 Columns)" > /dev/null || fail "no width prompt"
tm send-keys Enter
wait_for 30 "DO YOU WANT THE PROGRAM LINES NUMBERED ?" > /dev/null || fail "no numbering question"
tm send-keys y
wait_for 30 "IGNORE COMMENTS WHEN NUMBERING LINES ?" > /dev/null || fail "no comments question"
tm send-keys y
wait_for 60 "** PRINTING OF EDITOR IS FINISHED **" "POSSIBLE PRINTER FAULT" "DEVICE I/O ERROR" \
  > "$work/result" || fail "the listing did not finish"
grep -qF "FINISHED" "$work/result" || fail "printing failed: $(cat "$work/result")"

# cupsd hands the job to the queue's file on its own time; the job is
# done (no job left in the queue) once the filter's last write is in.
printed() {
  [ -s "$out/listing.prn" ] && [ "$(tr -cd '\f' < "$out/listing.prn" | wc -c)" -ge 2 ] &&
    [ -z "$(lpstat -o 2> /dev/null)" ]
}
if ! wait_until 60 printed; then
  tail -20 "$cups/log/error_log"
  lpstat -o
  fail "the queue's file did not get the listing"
fi

listing="$out/listing.prn"
[ "$(tr -cd '\f' < "$listing" | wc -c)" = 2 ] || fail "not two form feeds"
[ "$(tail -c 1 "$listing" | od -An -c | tr -d ' ')" = '\f' ] || fail "no form feed at the end"
text=$(tr -d '\r' < "$listing")
header1=$(printf '%s\n' "$text" | sed -n 2p)
printf '%s' "$header1" | grep -Eq '^       HX LISTING +[A-Z][a-z]{2} [0-9]{2}, [0-9]{4}   [0-9]{2}:[0-9]{2}:[0-9]{2} +PAGE  1$' ||
  fail "bad page 1 header: '$header1'"
[ "${#header1}" -le 79 ] || fail "page 1 header beyond column 79"
printf '%s\n' "$text" | sed -n 3p | grep -qx '_\{79\}' || fail "no rule of 79 underscores"
printf '%s\n' "$text" | grep -qE 'PAGE  2$' || fail "no page 2 header"
printf '%s\n' "$text" | grep -qx '        1  KP=100' || fail "line 1 not numbered 1"
printf '%s\n' "$text" | grep -qx '           ; gains' || fail "the comment line got a number"
printf '%s\n' "$text" | grep -qx '        2  V3=3' || fail "numbering does not go on after the comment"
printf '%s\n' "$text" | grep -qx '       57  V58=58' || fail "no line 57"
# Page 1 holds 55 text lines, the last V55; V56 starts page 2.
page2=$(printf '%s' "$text" | awk 'BEGIN { RS = "\f" } NR == 2')
printf '%s\n' "$page2" | grep -qx '       55  V56=56' || fail "V56 is not on page 2"
printf '%s\n' "$page2" | grep -q 'V55=' && fail "V55 is on page 2"
[ ! -e "$home/KLVD.PRN" ] || fail "the listing went to KLVD.PRN instead of lp"

exit_program
echo PASS
