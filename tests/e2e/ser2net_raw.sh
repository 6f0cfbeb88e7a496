#!/bin/bash
# COM1 as a network port (tcp:HOST:PORT) through a real ser2net in raw mode
# that serves the simulated drive's pty on a loopback port: a typed command
# reaches the drive and its answer comes back; when ser2net goes away the
# link reports the loss, and when it is back the drive answers again.
set -u
command -v ser2net > /dev/null || { echo "SKIP: ser2net is not installed"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
E2E_NAME=ser2net-raw
. "$(dirname "$0")/lib/session.bash"

ser2net_pid=""
fail_files=("$work/ser2net.log")
trap '[ -n "$ser2net_pid" ] && kill -TERM "$ser2net_pid" 2> /dev/null; cleanup' EXIT

# start_ser2net PORT: raw accepter on PORT for the simulator's pty $pty.
start_ser2net() {
  cat > "$work/ser2net.yaml" << YAML
connection: &drive
    accepter: tcp,127.0.0.1,$1
    options:
      kickolduser: true
    connector: serialdev,$pty,9600n81,local
YAML
  ser2net -n -d -c "$work/ser2net.yaml" -P "$work/ser2net.pid" > "$work/ser2net.log" 2>&1 &
  ser2net_pid=$!
  wait_until 30 python3 -c "import socket; socket.create_connection(('127.0.0.1', $1)).close()" 2> /dev/null &&
    return 0
  cat "$work/ser2net.log"
  fail "ser2net did not listen on port $1"
}

start_sim
pty=$(readlink "$link")
port=$(free_port)
start_ser2net "$port"
# The connection check above was a client too; kickolduser lets ours in.
link="tcp:127.0.0.1:$port"
start_program
open_communications
type_command "READY" "0"
type_command "P VNUM" "           1"
received=$(tr '\0' ' ' < "$log")
[[ "$received" == *$'READY\r'*$'P VNUM\r'* ]] || fail "the drive did not receive the typed commands"

kill -TERM "$ser2net_pid"
wait "$ser2net_pid" 2> /dev/null
ser2net_pid=""
wait_for 30 "TCP:127.0.0.1:$port DISCONNECTED" "tcp:127.0.0.1:$port DISCONNECTED" > /dev/null ||
  fail "no notice of the lost connection"
start_ser2net "$port"
wait_for 30 "TCP:127.0.0.1:$port RECONNECTED" "tcp:127.0.0.1:$port RECONNECTED" > /dev/null ||
  fail "no notice of the connection coming back"
# The first READY's exchange is still in the window: only a fresh one counts.
clear_window
type_command "READY" "0"

exit_program
echo PASS
