#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a private Xvfb display with the xcb platform.
#   run_xvfb.sh [--wm] PROGRAM ARGS...
# --wm runs a window manager (openbox) on the display first, for what only
# a window manager does: focus, iconic windows, transient boxes.
# Exits 77 (skipped) when a tool is missing, except under CI (CI set),
# where a missing X server is a failure, not a silent pass.
set -u
wm=
if [ "${1:-}" = --wm ]; then
  wm=openbox
  shift
fi
prog=$1
shift
skip=77
[ -n "${CI:-}" ] && skip=1
for tool in Xvfb xdotool $wm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xpid=$!
wmpid=
trap 'kill $wmpid "$xpid" 2>/dev/null; wait $wmpid "$xpid" 2>/dev/null; rm -f "$fdfile"' EXIT
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  sleep 0.05
done
if [ ! -s "$fdfile" ]; then
  echo "skipped: Xvfb did not start"
  exit $skip
fi
export DISPLAY=":$(head -n1 "$fdfile")"
export QT_QPA_PLATFORM=xcb
if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wmpid=$!
  # The window manager has taken the display once it names itself on the root.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
# The X keyboard library copies counted, unterminated names with strndup,
# which strict string checks report although nothing is read past the count.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
"$prog" "$@"
