#!/bin/bash
# Only a listing is saved as one: drives that answer DUMP (and DUMP TL) with
# an ERR line or with a lone bell leave an existing backup byte for byte,
# and --dump, --dump-tl, --diff and --send-changed end with the drive-error
# status 6; nothing is sent by --send-changed.
set -u
. "$(dirname "$0")/lib/headless.bash"
fail_files=(out err '*.received' '*.sim.err')

printf 'KP=33\r\nKV=200\r\n' > "$work/home/BACKUP.DVA"
printf '; Halvex Unit TL VARIABLES\r\nTLIMAX=150\r\n' > "$work/home/BACKUP.DTL"
cp "$work/home/BACKUP.DVA" "$work/backup.dva.before"
cp "$work/home/BACKUP.DTL" "$work/backup.dtl.before"

start_drive hx-err --fault dump-err
start_drive hx-bell --fault dump-bell

for drive in hx-err hx-bell; do
  said="the drive answered ERR 99"
  [ "$drive" = hx-bell ] && said="the drive answered a bell"
  for mode in "--dump BACKUP.DVA" "--dump-tl BACKUP.DTL" "--diff BACKUP.DVA" "--send-changed BACKUP.DVA"; do
    # shellcheck disable=SC2086 # the mode is an option and its file
    run_on "$work/$drive" $mode
    [ "$status" = 6 ] || fail "$mode against the $drive drive ended with status $status, not 6"
    grep -qF "$said" "$work/err" || fail "$mode against the $drive drive: not '$said'"
    grep -q "saved\|: same\|differs\|unknown to the drive" "$work/out" &&
      fail "$mode against the $drive drive reported a result"
    cmp -s "$work/home/BACKUP.DVA" "$work/backup.dva.before" || fail "$mode changed BACKUP.DVA"
    cmp -s "$work/home/BACKUP.DTL" "$work/backup.dtl.before" || fail "$mode changed BACKUP.DTL"
  done
  grep -aqF "KP=33" "$work/$drive.received" && fail "--send-changed sent a line to the $drive drive"
done
left=$(ls -A "$work/home" | grep -v -x -e BACKUP.DVA -e BACKUP.DTL)
[ -z "$left" ] || fail "files left in the folder: $left"
echo PASS
