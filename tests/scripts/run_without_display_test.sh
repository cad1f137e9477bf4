#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run-dialer.sh on a machine without a display, as a new user runs
# it: it says there is no display, runs the dialer on a virtual display with
# a session bus, prints how to ring it (and the printed command rings it)
# and where its screenshot is, and stops everything on Ctrl+C.
#   run_without_display_test.sh SOURCE_DIR BUILD_DIR
set -u
root=$1
build=$2
skip=77
[ -n "${CI:-}" ] && skip=1
for tool in Xvfb xdotool import dbus-daemon busctl ss; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
tmp=$(mktemp -d)
pid=""
finish() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  echo "--- output"; cat "$tmp/out"
  echo "--- errors"; tail -n 20 "$tmp/err"
  exit 1
}

# Its own process group, as a terminal gives a command, with Ctrl+C not
# ignored (a background job of a script would ignore it); no display, no bus.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS --default-signal=INT \
  QD_DATA_DIR="$tmp/data" QD_SCREENSHOT="$tmp/shot.png" \
  setsid "$root/scripts/run-dialer.sh" "$build" >"$tmp/out" 2>"$tmp/err" </dev/null &
pid=$!
for _ in $(seq 600); do
  grep -q "Press Ctrl+C" "$tmp/out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "Press Ctrl+C" "$tmp/out" || fail "the dialer did not come up"

grep -q "^There is no display (DISPLAY is not set): starting the dialer on a virtual display (Xvfb)\.$" "$tmp/out" \
  || fail "no plain word about the missing display"
grep -q "^A screenshot of it: $tmp/shot.png$" "$tmp/out" || fail "the screenshot's place is not printed"
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "no PNG screenshot"
display=$(sed -n 's/^The dialer runs on display :\([0-9]*\) .*/\1/p' "$tmp/out")
[ -n "$display" ] || fail "the display is not named"
ring=$(grep -E "^    DBUS_SESSION_BUS_ADDRESS='[^']+' busctl --user call org.quillmont.Dialer.LineSimulator " "$tmp/out")
[ -n "$ring" ] || fail "no ring command"
answer=$(eval "$ring" 2>&1) || fail "the printed ring command failed: $answer"
[[ "$answer" =~ ^u\ [1-9][0-9]*$ ]] || fail "the ring was not taken: $answer"

# With x11vnc the display is served on localhost only, with a password made
# for the run that no file keeps.
vncport=
if command -v x11vnc >/dev/null 2>&1; then
  vncport=$(sed -n 's/^    vncviewer localhost::\([0-9]*\)      (password: [A-Za-z0-9]\{8\})$/\1/p' "$tmp/out")
  [ -n "$vncport" ] || fail "x11vnc is installed but no VNC viewer command is printed"
  if command -v ss >/dev/null 2>&1; then
    listening=$(ss -Hltn "sport = :$vncport" | awk '{print $4}')
    [ -n "$listening" ] || fail "nothing listens on the VNC port $vncport"
    grep -qv '^127\.0\.0\.1:\|^\[::1\]:' <<<"$listening" && fail "the VNC port is open beyond localhost: $listening"
  fi
  pw=$(sed -n 's/.*(password: \([A-Za-z0-9]*\)).*/\1/p' "$tmp/out")
  grep -rqs -- "$pw" /tmp/qd-run.* 2>/dev/null && fail "the VNC password is left in a file"
fi

# The virtual display's server, by the process that listens on its socket:
# the tests beside this one start displays of their own, and one may take
# the same number as soon as it is free.
xpid=$(ss -Hxlp "src /tmp/.X11-unix/X$display" | sed -n 's/.*pid=\([0-9]*\).*/\1/p' | head -n 1)
[ -n "$xpid" ] || fail "nothing listens on the virtual display :$display"

# Ctrl+C: the whole group is interrupted; everything started goes.
kill -INT -- "-$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after Ctrl+C"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Ctrl+C"
pid=""
for _ in $(seq 20); do kill -0 "$xpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$xpid" 2>/dev/null && fail "the virtual display :$display is still there (process $xpid)"
if [ -n "$vncport" ] && command -v ss >/dev/null 2>&1; then
  [ -z "$(ss -Hltn "sport = :$vncport")" ] || fail "x11vnc still serves port $vncport"
fi
echo "ok"
