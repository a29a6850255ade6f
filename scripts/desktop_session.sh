#!/usr/bin/env bash
# desktop_session.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
# Runs COMMAND on a desktop of its own, as an operator's: an X server (Xvfb)
# with one screen of that size, under the window manager openbox, which
# frames, stacks and focuses the windows; Qt draws on it (QT_QPA_PLATFORM=xcb).
# The server and the manager end with the command, whose status is the
# script's. For the window tests that place, raise or close windows, and for
# screenshots that show the windows as the operator sees them.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: desktop_session.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]" >&2; exit 2; }
size=$1
shift
for program in Xvfb openbox xprop; do
    command -v "$program" >/dev/null || {
        echo "desktop_session: $program is missing: apt-get install xvfb openbox x11-utils" >&2
        exit 1
    }
done

work=$(mktemp -d)
server=
manager=
end() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap end EXIT

# The server picks a free display number and writes it down once it takes
# clients, so that sessions side by side never meet.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "desktop_session: Xvfb did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY

# The manager's own settings and cache in the session's folder.
XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable >"$work/manager.log" 2>&1 &
manager=$!
# It runs once it has announced itself on the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || { echo "desktop_session: openbox did not start:" >&2; cat "$work/manager.log" >&2; exit 1; }

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
