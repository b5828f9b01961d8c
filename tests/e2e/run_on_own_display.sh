#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb takes the first free display number itself
# and reports it (-displayfd), so tests started together never race for one number, and a
# cookie of this run keeps every other local client off the display.
# Usage: run_on_own_display.sh [--screen WIDTHxHEIGHTxDEPTH] command [argument...]
set -euo pipefail
screen=1920x1080x24
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--screen WxHxD] command [argument...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-display.XXXXXX")
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cookie=$(mcookie)
: >"$dir/server" && : >"$dir/client"
# The server takes every cookie of its file, whatever display the entry names.
xauth -q -f "$dir/server" add :0 . "$cookie"
mkfifo "$dir/number"
# Both children end with this script even when it is killed outright (a test time-out).
setpriv --pdeathsig KILL -- \
    Xvfb -displayfd 3 -auth "$dir/server" -nolisten tcp -noreset -screen 0 "$screen" \
    3>"$dir/number" 2>"$dir/log" </dev/null &
server=$!
exec 4<"$dir/number"
if ! read -r -t 60 number <&4 || [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
exec 4<&-
xauth -q -f "$dir/client" add ":$number" . "$cookie"

export DISPLAY=":$number" XAUTHORITY="$dir/client"
# No test reaches the session bus of whoever runs it (a running client there would take the
# test's start over): a test that needs a bus gets a private one from dbus-run-session.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$dir"
status=0
setpriv --pdeathsig KILL -- "$@" || status=$?
exit "$status"
