#!/usr/bin/env bash
# Takes the README's pictures of a built viewer: docs/solar-system.png after
# 'p' and docs/teapot.png after 't', each the 700 x 700 window alone. Builds
# nothing: the viewer to run is the first argument (default build/viewer).
# Runs it from the repository root, where it finds fichiers3DS/, under an Xvfb
# of its own, closes it as a user would and exits non-zero on any failure.
#   scripts/screenshots.sh [path/to/viewer]
set -euo pipefail
cd "$(dirname "$0")/.."

viewer="$(realpath "${1:-build/viewer}")"
title='Mon Application SDL/OpenGL'
[ -x "$viewer" ] || { echo "no viewer at $viewer (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool import compare convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh test)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
xvfb_pid=""
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  for log in viewer.out viewer.err; do
    [ -s "$scratch/$log" ] && { echo "--- $log" >&2; tail -n 20 "$scratch/$log" >&2; }
  done
  exit 1
}

# Polls a command for up to $1 seconds.
wait_for() {
  local seconds="$1"; shift
  local tries=$((seconds * 10))
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display and writes its number to fd 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
wait_for 15 grep -q . "$scratch/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$scratch/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

"$viewer" >"$scratch/viewer.out" 2>"$scratch/viewer.err" &
viewer_pid=$!

find_window() {
  window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)"
  [ -n "$window" ]
}
wait_for 30 find_window || fail "the viewer's window did not appear"
xdotool windowfocus --sync "$window"

# The window itself, 8 bits a channel, with no time stamps so that an
# unchanged picture gives an unchanged file.
shoot() {
  import -window "$window" -depth 8 -define png:exclude-chunks=date,time "png:$1"
}
mostly_white() {
  shoot "$scratch/now.png" &&
    [ "$(convert "$scratch/now.png" -format '%[fx:mean>0.85]' info:)" = 1 ]
}
differs_from() {
  shoot "$scratch/now.png" &&
    [ "$(compare -metric AE "$scratch/now.png" "$1" null: 2>&1 || true)" != 0 ]
}
check_size() {
  [ "$(identify -format '%wx%h' "$1")" = 700x700 ] || fail "$1 is not 700x700"
}

mkdir -p docs
# The viewer draws only on a bound key; until then the window shows nothing.
xdotool key p
wait_for 10 mostly_white || fail "'p' drew no frame"
cp "$scratch/now.png" docs/solar-system.png
check_size docs/solar-system.png

xdotool key t
wait_for 10 differs_from docs/solar-system.png || fail "'t' drew no new frame"
cp "$scratch/now.png" docs/teapot.png
check_size docs/teapot.png

# A user's close: the WM_DELETE_WINDOW message a window manager would send
# (xdotool windowclose would destroy the window instead).
/usr/bin/python3 - "$window" <<'EOF' || fail "could not send WM_DELETE_WINDOW"
import sys
from Xlib import X, display, protocol

connection = display.Display()
window = connection.create_resource_object("window", int(sys.argv[1]))
delete = connection.intern_atom("WM_DELETE_WINDOW")
message = protocol.event.ClientMessage(
    window=window, client_type=connection.intern_atom("WM_PROTOCOLS"),
    data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=X.NoEventMask)
connection.sync()
EOF

# A viewer that does not close in time is ended, which shows as a signal status.
(sleep 15 && kill "$viewer_pid" 2>/dev/null) &
watchdog=$!
status=0
wait "$viewer_pid" || status=$?
viewer_pid=""
kill "$watchdog" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the viewer ended with status $status"
echo "wrote docs/solar-system.png and docs/teapot.png"
