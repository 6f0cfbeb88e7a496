# Shared by every end-to-end script: waiting for a condition, never for a
# fixed time. The limits are generous (tens of seconds) so that a loaded
# machine only makes a test slower; a wait ends as soon as its condition
# holds.

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0), or SECONDS have passed (status 1).
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.1
  done
}

# linked LINK OUTPUT: the simulator's OUTPUT file names its pty on its first
# line and LINK points to that pty: the simulator started behind LINK is the
# one that wrote OUTPUT.
linked() {
  [ -s "$2" ] && [ -L "$1" ] && [ "$(readlink "$1")" = "$(head -n 1 "$2")" ]
}

# tmux_retrying ARGS...: tmux ARGS, asked again while a new session meets
# the last server of the socket still shutting down ("server exited
# unexpectedly"); anything else is left to the caller.
tmux_retrying() {
  local error tries
  for tries in $(seq 100); do
    error=$(tmux "$@" 2>&1 > /dev/null) && return 0
    grep -qF "server exited unexpectedly" <<< "$error" || break
    sleep 0.1
  done
  [ -n "$error" ] && echo "$error" >&2
  return 1
}
