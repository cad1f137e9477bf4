#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with the xcb platform.
# Exits 77 (skipped) when Xvfb or xdotool is missing, except under CI
# (CI set), where a missing X server is a failure, not a silent pass.
set -u
prog=$1
shift
skip=77
[ -n "${CI:-}" ] && skip=1
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$fdfile"' EXIT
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
# The X keyboard library copies counted, unterminated names with strndup,
# which strict string checks report although nothing is read past the count.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
"$prog" "$@"
