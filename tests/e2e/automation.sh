#!/bin/bash
# The automation options of the real binary, with no terminal, against the
# stand-alone simulated drive on pseudo-terminals: the README's example
# programs three drives in parallel from one variables file and --diff
# checks each; a dump diffs clean against its drive; a changed value is
# named by --diff and sent alone by --send-changed; an enabled drive is left
# alone without --disable-ok; a silent drive and a log file that cannot be
# written give their exit statuses; --log writes its line format.
set -u
. "$(dirname "$0")/lib/headless.bash"
. "$(dirname "$0")/lib/talk.bash"
source_dir="${KLVD_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
example="$source_dir/scripts/program-drives-example"
[ -x "$example" ] || { echo "FAIL: no $example"; exit 1; }
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
fail_files=(out err example.out '*.sim.err')

# talk_to DEVICE TEXT...: types each text at the drive and waits for its prompt.
talk_to() {
  talk "$@" > "$work/talk.out" || fail "no prompt from $1, the answers: $(cat "$work/talk.out")"
}

# count TEXT FILE: how often TEXT occurs in FILE.
count() { grep -o -F -- "$1" "$2" 2> /dev/null | wc -l; }

mkdir "$work/logs"
printf 'KP = 33 ; gain\r\n; tuned by hand\r\nKV=200\r\nVLIM=3000\r\n' > "$work/home/motor.dva"

# Three drives; the second already holds KP=33, the third is enabled.
for n in 1 2 3; do start_drive "hx$n"; done
talk_to "$work/hx2" 'KP=33\r'
talk_to "$work/hx3" 'EN\r'

(cd "$work/home" && env -u TERM KELVADROME="$bin" LOG_DIR="$work/logs" \
  "$example" motor.dva "$work/hx1" "$work/hx2" "$work/hx3" > "$work/example.out" 2>&1)
status=$?
[ "$status" = 0 ] || fail "the example script ended with status $status"
for n in 1 2 3; do
  grep -qxF "$work/hx$n: checked, every variable the same" "$work/example.out" ||
    fail "no check line for hx$n"
done
grep -qxF "$work/hx2: programmed, 2 line(s) sent" "$work/example.out" || fail "hx2 was not sent 2 lines"
for n in 1 2 3; do
  run_on "$work/hx$n" --diff motor.dva || fail "--diff of hx$n ended with status $?"
  [ "$(cat "$work/out")" = "$(printf 'KP: same\nKV: same\nVLIM: same')" ] ||
    fail "--diff of hx$n printed something else"
  [ "$(count 'KV=200' "$work/hx$n.received")" = 1 ] || fail "hx$n did not get KV=200 exactly once"
done
[ "$(count 'KP=33' "$work/hx2.received")" = 1 ] || fail "hx2 was sent KP=33 again"
[ "$(count 'DIS' "$work/hx3.received")" = 1 ] || fail "the enabled hx3 was not disabled once"

# The example's logs: one line per chunk, UTC time with milliseconds.
log="$work/logs/drive-1.log"
[ -s "$log" ] || fail "no log $log"
bad=$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z (->|<-|--) ' "$log")
[ "$bad" = 0 ] || fail "$bad log line(s) of another form in $log"
grep -qE ' -> KP=33$' "$log" || fail "the log does not show KP=33 sent"
grep -qE ' <- KV=150\\r\\n$' "$log" || fail "the log does not show the listing received"

# Dump, then diff against the same drive; change one value at the drive.
run_on "$work/hx1" --dump saved.dva || fail "--dump ended with status $?"
grep -q $'^KP=33\r$' "$work/home/saved.dva" || fail "the dump does not hold KP=33"
run_on "$work/hx1" --diff saved.dva || fail "--diff of the dump ended with status $?"
talk_to "$work/hx1" 'KV=250\r'
run_on "$work/hx1" --diff saved.dva
status=$?
[ "$status" = 1 ] || fail "--diff after a change ended with status $status, not 1"
[ "$(grep -v ': same$' "$work/out")" = "KV: differs: file 200 drive 250" ] ||
  fail "--diff did not name exactly KV"
before=$(count '=' "$work/hx1.received")
run_on "$work/hx1" --send-changed saved.dva || fail "--send-changed ended with status $?"
[ "$(( $(count '=' "$work/hx1.received") - before ))" = 1 ] || fail "--send-changed sent other than one line"
[ "$(count 'KV=200' "$work/hx1.received")" = 2 ] || fail "KV=200 was not sent back"

# An enabled drive without --disable-ok: nothing sent, status 7.
talk_to "$work/hx1" 'KV=250\r' 'EN\r'
before=$(count '=' "$work/hx1.received")
run_on "$work/hx1" --send-changed saved.dva
status=$?
[ "$status" = 7 ] || fail "an enabled drive gave status $status, not 7"
[ "$(count '=' "$work/hx1.received")" = "$before" ] || fail "an enabled drive was sent lines"
grep -q -- '--disable-ok' "$work/err" || fail "no hint at --disable-ok"

# A silent drive: status 3 within the time-outs (timeout 60 would give 124).
start_drive quiet --fault silent
run_on "$work/quiet" --diff saved.dva
status=$?
[ "$status" = 3 ] || fail "a silent drive gave status $status, not 3"

# A log file that cannot be opened: status 4, the drive untouched.
before=$(wc -c < "$work/hx2.received")
run_on "$work/hx2" --diff motor.dva --log "$work/no/such/dir/x.log"
status=$?
[ "$status" = 4 ] || fail "an unwritable log gave status $status, not 4"
grep -q "x.log" "$work/err" || fail "the log's error does not name it"
[ "$(wc -c < "$work/hx2.received")" = "$before" ] || fail "the drive was used despite the log error"

echo PASS
