#!/bin/bash
# Saves into what is not a regular file, as root, in a folder of the
# script's own (never the machine's /dev): --dump into a character device
# node made there (a copy of the null device, 1,3), into a link to it and
# into a FIFO with a reader; the node, the link and the FIFO stay what they
# were and the reader gets the listing. A FIFO that nobody reads is an error,
# not a hang. --dump - writes the listing to standard output and its notice
# to standard error. The full-screen editor's save into the FIFO behaves
# alike.
set -u
E2E_NAME=write_through
. "$(dirname "$0")/lib/session.bash"
[ "$(id -u)" = 0 ] || { echo "SKIP: mknod needs root"; exit 77; }

node="$home/NODE.DVA"
mknod "$node" c 1 3 || { echo "SKIP: mknod failed"; exit 77; }
if ! echo probe 2> /dev/null > "$node"; then
  echo "SKIP: device nodes do not work in $home (nodev?)"
  exit 77
fi
ln -s NODE.DVA "$home/LINK.DVA"
mkfifo "$home/PIPE.DVA"
fail_files=("$work/out" "$work/err" "$work/fifo.got")

# dump ARGS...: the program with no terminal on COM1 = the simulator.
dump() {
  (cd "$home" &&
    env -u TERM -u KLVD_COM2 -u KLVD_COM3 -u KLVD_COM4 KLVD_COM1="$link" \
      timeout 60 "$bin" --port COM1 --baud 9600 "$@" < /dev/null > "$work/out" 2> "$work/err")
  status=$?
}

# read_fifo: a reader of PIPE.DVA in the background, its bytes to
# $work/fifo.got; reader_done waits for it to end.
read_fifo() {
  rm -f "$work/fifo.got"
  cat "$home/PIPE.DVA" > "$work/fifo.got" &
  reader_pid=$!
}
reader_done() {
  reader_gone() { ! kill -0 "$reader_pid" 2> /dev/null; }
  wait_until 30 reader_gone || fail "the FIFO's reader did not get an end of file"
  wait "$reader_pid" 2> /dev/null
}

# untouched: the node, the link and the FIFO are what they were, and no
# temporary file is left beside them.
untouched() {
  [ -c "$node" ] && [ "$(stat -c '%t,%T' "$node")" = "1,3" ] || fail "NODE.DVA is no longer the device 1,3"
  [ -L "$home/LINK.DVA" ] && [ "$(readlink "$home/LINK.DVA")" = NODE.DVA ] ||
    fail "LINK.DVA is no longer a link to NODE.DVA"
  [ -p "$home/PIPE.DVA" ] || fail "PIPE.DVA is no longer a FIFO"
  local left
  left=$(ls -A "$home" | grep -v -x -e NODE.DVA -e LINK.DVA -e PIPE.DVA)
  [ -z "$left" ] || fail "files left in the folder: $left"
}

start_sim

for target in NODE.DVA LINK.DVA; do
  dump --dump "$target"
  [ "$status" = 0 ] || fail "--dump $target ended with status $status"
  grep -qF "saved 17 lines of ALL VARIABLES to $target" "$work/out" || fail "no saved notice for $target"
  untouched
done

read_fifo
dump --dump PIPE.DVA
[ "$status" = 0 ] || fail "--dump into the FIFO ended with status $status"
reader_done
grep -q $'^KP=20\r$' "$work/fifo.got" || fail "the FIFO's reader did not get the listing"
[ "$(wc -l < "$work/fifo.got")" = 17 ] || fail "the FIFO's reader got $(wc -l < "$work/fifo.got") lines, not 17"
untouched

# Nobody reads the FIFO: an error at once, nothing replaced.
dump --dump PIPE.DVA
[ "$status" = 4 ] || fail "--dump into a FIFO with no reader ended with status $status, not 4"
grep -qF "cannot write PIPE.DVA: nothing is there to read it" "$work/err" || fail "no reason for the unread FIFO"
untouched

dump --dump -
[ "$status" = 0 ] || fail "--dump - ended with status $status"
grep -q $'^KP=20\r$' "$work/out" || fail "--dump - did not write the listing to standard output"
[ "$(wc -l < "$work/out")" = 17 ] || fail "standard output holds more than the 17 lines of the listing"
grep -qxF "saved 17 lines of ALL VARIABLES to standard output" "$work/err" ||
  fail "no saved notice on standard error"
untouched

# The full-screen editor: VARIABLES > RECEIVE, Esc, save as PIPE.DVA.
read_fifo
start_program
open_communications
tm send-keys F10 Down Down Down Enter
wait_for 30 " <ALL VARIABLES>" > /dev/null || fail "the editor did not open on the received variables"
tm send-keys Escape
wait_for 30 "THE EDITOR HAS BEEN MODIFIED" > /dev/null || fail "no save question after Esc"
tm send-keys y
wait_for 30 "Save File" > /dev/null || fail "no save dialog"
tm send-keys -l PIPE
tm send-keys Enter
wait_for 30 "OVERWRITE the file <PIPE.DVA>" > /dev/null || fail "no overwrite question for PIPE.DVA"
tm send-keys y
wait_for 30 "** ALL VARIABLES SAVED TO DISK FILENAME -> PIPE.DVA **" > /dev/null || fail "no saved notice"
reader_done
grep -q $'^KP=20\r$' "$work/fifo.got" || fail "the FIFO's reader did not get the editor's lines"
untouched
# The first Alt-X after a save from the editor goes unseen (as after any
# save); the drive's prompts come first.
clear_window
exit_program
echo PASS
