#!/bin/bash
# The bash completion script: options, their values and file names, as bash
# would ask for them (COMP_WORDS split the way readline splits the line).
set -u
source_dir="${KLVD_SOURCE_DIR:-.}"
fail() { echo "FAIL: $*"; exit 1; }
# shellcheck source=/dev/null
source "$source_dir/scripts/kelvadrome.bash-completion"
complete -p kelvadrome > /dev/null || fail "no completion registered for kelvadrome"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch MOTOR1.DVA MOTOR2.DTL other.txt session.txt

# completes WORDS...: the completions for the last word, sorted, one a line.
completes() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kelvadrome
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

check() {  # expected (lines) WORDS...
  local expected=$1; shift
  local got
  got=$(completes "$@")
  [ "$got" = "$expected" ] || fail "completing '$*': expected
$expected
got
$got"
}

check "--port" kelvadrome --po
check "COM1
COM2
COM3
COM4
sim" kelvadrome --port ""
check "COM2" kelvadrome --port COM2
# A device: a path as soon as one is begun, after --port or on its own.
mkdir by-id
ln -s /dev/null by-id/usb-FTDI-if00-port0
check "./by-id/usb-FTDI-if00-port0" kelvadrome --port ./by-id/usb
check "./by-id/usb-FTDI-if00-port0" kelvadrome -b 9600 ./by-id/u
check "19200" kelvadrome -b 19
check "session.txt" kelvadrome --transcript sess
check "--timestamps
--transcript" kelvadrome --t
check "19200" kelvadrome --sim --baud 19
check "1200
19200" kelvadrome --baud 1
check "$(printf '%s\n' 0 1 2 3 4 5 6 7 8 9 A B C D E F | sort)" kelvadrome --axis ""
check "MOTOR1.DVA
MOTOR2.DTL" kelvadrome --diff MOT
check "MOTOR1.DVA" kelvadrome --send-changed MOTOR1
check "/LMOTOR1.DVA
/LMOTOR2.DTL" kelvadrome /LMO
check "/VGA
/VGAM" kelvadrome /VG
# --opt=VALUE as readline splits it at "=".
check "COM1
COM2
COM3
COM4
sim" kelvadrome --port = ""
check "9600" kelvadrome --baud = 96
# -h and -V anywhere.
check "-h" kelvadrome -h
check "-h" kelvadrome --sim -h
check "--dump
--dump-tl" kelvadrome --sim --du
# The watch: its options, the feedback variables after --watch and after
# each comma, files for --csv, nothing for the seconds.
check "--same-scale
--scope
--seconds
--send-changed
--sim" kelvadrome --s
check "IMON
PEXT
PFB
VFB" kelvadrome --watch ""
check "PEXT
PFB" kelvadrome --watch P
check "PFB,VFB" kelvadrome --watch PFB,V
check "PFB,VFB,IMON" kelvadrome --watch PFB,VFB,I
check "PFB,VFB" kelvadrome --watch = PFB,V
check "other.txt" kelvadrome --watch PFB --csv oth
check "" kelvadrome --watch PFB --seconds ""
# The script modes: - for --command, files and - for --scope.
check "--command" kelvadrome --com
check "-" kelvadrome --command ""
check "-
MOTOR1.DVA
MOTOR2.DTL
by-id
other.txt
session.txt" kelvadrome --scope ""
check "other.txt" kelvadrome --scope oth
check "--json" kelvadrome --diff MOTOR1.DVA --js
echo PASS
