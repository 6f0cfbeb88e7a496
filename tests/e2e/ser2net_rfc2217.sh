#!/bin/bash
# COM1 as rfc2217:HOST:PORT through a real ser2net with a telnet(rfc2217)
# accepter on the simulated drive's pty (which follows the pty's rate): at
# 9600 the drive answers; after Options-COMMUNICATIONS chooses 19200 the
# pty runs at 19200 (the rate went through the server to the port's
# settings), the drive autobauds to it and answers again.
set -u
command -v ser2net > /dev/null || { echo "SKIP: ser2net is not installed"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
E2E_NAME=ser2net-rfc2217
. "$(dirname "$0")/lib/session.bash"

ser2net_pid=""
fail_files=("$work/ser2net.log")
trap '[ -n "$ser2net_pid" ] && kill -TERM "$ser2net_pid" 2> /dev/null; cleanup' EXIT

port=$(free_port)
start_sim --follow-line-speed
pty=$(readlink "$link")
# The server's own setting for the port is 2400: what the pty shows at 9600
# and later 19200 can only have come from the program.
cat > "$work/ser2net.yaml" << YAML
connection: &drive
    accepter: telnet(rfc2217),tcp,127.0.0.1,$port
    options:
      kickolduser: true
    connector: serialdev,$pty,2400n81,local
YAML
ser2net -n -d -c "$work/ser2net.yaml" -P "$work/ser2net.pid" > "$work/ser2net.log" 2>&1 &
ser2net_pid=$!
wait_until 30 python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2> /dev/null ||
  { cat "$work/ser2net.log"; fail "ser2net did not listen on port $port"; }

pty_speed() { stty -F "$pty" speed 2> /dev/null; }

link="rfc2217:127.0.0.1:$port"
start_program
open_communications
[ "$(pty_speed)" = 9600 ] || fail "the pty runs at '$(pty_speed)' baud, not 9600"
type_command "READY" "0"

# Options (F10, Left twice from Variables), COMMUNICATIONS, 19200, COM1.
tm send-keys F10 Left Left
wait_for 20 "COMMUNICATIONS" > /dev/null || fail "no Options menu"
tm send-keys Down Enter
wait_for 20 "Offline" > /dev/null || fail "no rate list"
tm send-keys Up Enter
wait_for 20 "** COMMUNICATIONS PORT **" > /dev/null || fail "no port list"
tm send-keys Enter
wait_for 30 "** OPENING COM1 AT 19200 BAUD **" > /dev/null || fail "COM1 was not opened again at 19200"
at_19200() { [ "$(pty_speed)" = 19200 ]; }
wait_until 30 at_19200 || fail "the pty runs at '$(pty_speed)' baud after choosing 19200"
type_command "P VNUM" "           1"

# Telnet commands never reach the drive, and 0xFF is not sent at all here.
received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'READY\r'*$'P VNUM\r'* ]] || fail "the drive did not receive the typed commands"
LC_ALL=C grep -q $'\xff' "$log" && fail "telnet bytes reached the drive"

exit_program
echo PASS
