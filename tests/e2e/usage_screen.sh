#!/bin/bash
# The usage screen: exactly 15 plain lines on standard output, exit status 0,
# only for a command line of exactly "?" or "/?".
set -u
bin="${KLVD_BUILD_DIR:-build}/kelvadrome"
fail() { echo "FAIL: $*"; exit 1; }

expected_tail='       /MONO  = MDA MONOCHROME
       /HERC  = HERCULES MONOCHROME
       /CGAM  = CGA  w/ MONOCHROME
       /CGA   = CGA  w/ COLOR
       /MCGAM = MCGA w/ MONOCHROME
       /MCGA  = MCGA w/ COLOR
       /EGAM  = EGA  w/ MONOCHROME
       /EGAC  = EGA  w/ CGA COLOR
       /EGA   = EGA  w/ COLOR
       /VGAM  = VGA  w/ MONOCHROME
       /VGA   = VGA  w/ COLOR'

check_usage() {  # detected-description args...
  local detected="$1"; shift
  local out status
  out=$("$@" < /dev/null); status=$?
  [ "$status" -eq 0 ] || fail "$* exited $status"
  local expected
  expected=$(printf '\nHX Kelvadrome  Version 2.10 by BRAXEN AUTOMATION\nUsage: KLVD [/<videomode>]\n       (Detected: %s)\n%s' "$detected" "$expected_tail")
  [ "$out" = "$expected" ] || fail "$* printed:
$out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 15 ] || fail "$* did not print 15 lines"
}

check_usage "VGA  w/ COLOR" env TERM=xterm-256color NO_COLOR= "$bin" "/?"
check_usage "VGA  w/ COLOR" env TERM=xterm-256color NO_COLOR= "$bin" "?"
check_usage "VGA  w/ COLOR" env TERM=xterm-256color NO_COLOR= "$bin" "  /?"
check_usage "VGA  w/ MONOCHROME" env TERM=xterm-256color NO_COLOR=1 "$bin" "/?"
check_usage "VGA  w/ MONOCHROME" env TERM=vt100 "$bin" "?"

# Not the usage screen: the program goes on to take the terminal (there is
# none here, so it fails to start) and prints no usage lines.
for args in "/? /VGA" "/VGA " "/?x"; do
  out=$(timeout 10 setsid env TERM=xterm-256color "$bin" "$args" < /dev/null 2>/dev/null)
  case "$out" in *"Usage: KLVD"*) fail "'$args' printed the usage screen" ;; esac
done

# Modern options.
"$bin" --version | grep -qx "HX Kelvadrome 2.10" || fail "--version"
"$bin" --help | grep -q -- "--list-ports" || fail "--help"
"$bin" --sim --list-ports | grep -qx "COM1 (sim)" || fail "--sim --list-ports"
"$bin" --bogus > /dev/null 2>&1; [ $? -eq 2 ] || fail "--bogus should exit 2"
echo PASS
