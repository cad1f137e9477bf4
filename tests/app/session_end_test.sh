#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dialer ends with its call logged when nobody closes its window: a
# connected call, then SIGTERM (a service manager stops it, the desktop
# session ends) or SIGHUP (its terminal closes): the row is in calllog, the
# line shut down and the process gone within 2 s, with exit status 0. On an
# X display (Xvfb) that goes away during a call, the dialer logs the call
# and ends instead of spinning (skipped without Xvfb).
#   session_end_test.sh DIALER ADMIN_TOOL PEER_TOOL
set -u
dialer=$1
admin=$2
peer=$3
# A session bus of its own: no other test's dialer answers on it.
if [ -z "${QD_SESSION_END_BUS:-}" ]; then
  exec env QD_SESSION_END_BUS=1 dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -9 "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
export QD_DATA_DIR="$work/data" QD_PWHASH=min QD_CONFIG_FILE= QD_LINE_CONFIG=/nonexistent/lines.conf
unset QD_LINE_PROVIDER
. "$(dirname "$0")/../support/demo_database.sh"
qd_demo_database "$admin"

fail() {
  echo "FAIL: $*"
  echo "--- trace"; grep -B2 -A40 "ERROR: AddressSanitizer" "$work/trace" || tail -n 30 "$work/trace"
  exit 1
}
logged() { sqlite3 "$QD_DATA_DIR/demo.db" "select count(*) from calllog where phnum like '%5550123' and name = 'Ann Smith'"; }
# Waits up to $2 tenths of a second for the trace line $1.
await() {
  for _ in $(seq "$2"); do
    grep -qF -- "$1" "$work/trace" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Starts the dialer and places a call the far end answers.
call() {
  "$dialer" /Login /Ldemo/demo/demo 2>"$work/trace" &
  pid=$!
  pids+=($pid)
  await "Window Registration Success." 200 || fail "the dialer did not start"
  "$peer" send --text '~1~612~5550123~~~Ann Smith~~~' UWM_DIAL_REQUEST 0 >/dev/null ||
    fail "the dial request was not delivered"
  await "MF: Call Connected." 100 || fail "the call did not connect"
}
# Waits up to 2 s for the dialer to end; sets status and ms.
ended() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"
  status=$?
  return 0
}

expected=0
for signal in TERM HUP; do
  QT_QPA_PLATFORM=offscreen call
  kill -s "$signal" "$pid"
  ended || fail "SIG$signal: still running 2 s later"
  echo "SIG$signal: ended ${ms} ms later, exit status $status"
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
  expected=$((expected + 1))
  [ "$(logged)" -eq "$expected" ] || fail "SIG$signal: the call was not logged once"
  grep -qF "lineShutdown -> 0." "$work/trace" || fail "SIG$signal: the line was not shut down"
done

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "ok (the lost display skipped: Xvfb is not installed)"
  exit 0
fi
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
pids+=($xvfb)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "ok (the lost display skipped: Xvfb did not start)"; exit 0; }
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb call
kill -9 "$xvfb"
ended || fail "the display is gone and the dialer still runs 2 s later"
echo "lost display: ended ${ms} ms later, exit status $status"
[ "$(logged)" -eq $((expected + 1)) ] || fail "lost display: the call was not logged once"
grep -qF "lineShutdown -> 0." "$work/trace" || fail "lost display: the line was not shut down"
echo ok
