#!/usr/bin/env bash
# The dialer ends as soon as its window is closed: started on a private X
# display with a window manager, logged in to a demo database, closed as a
# user closes it (Alt+F4), the process is gone within a second.
#   exit_time_test.sh DIALER ADMIN_TOOL
set -u
dialer=$1
admin=$2
skip=77
[ -n "${CI:-}" ] && skip=1
for tool in Xvfb xdotool openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
work=$(mktemp -d)
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
export QD_DATA_DIR="$work/data" QD_PWHASH=min
"$admin" create demo >/dev/null && "$admin" demo-data demo >/dev/null &&
  printf 'demo\n' | "$admin" add-account demo demo >/dev/null || { echo "FAIL: no demo database"; exit 1; }

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit $skip; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb "$dialer" /Login /Ldemo/demo/demo 2>"$work/trace" &
pid=$!
pids+=($pid)
window=$(timeout 20 xdotool search --sync --name "^Quillmont Dialer - DEMO" | head -n1)
[ -n "$window" ] || { echo "FAIL: the dialer's window did not appear"; exit 1; }
sleep 1
start=$(date +%s%N)
xdotool windowactivate --sync "$window" key alt+F4
for _ in $(seq 500); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
end=$(date +%s%N)
kill -0 "$pid" 2>/dev/null && { echo "FAIL: still running 5 s after its window was closed"; exit 1; }
wait "$pid"
status=$?
ms=$(((end - start) / 1000000))
echo "ended ${ms} ms after the close, exit status $status"
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; tail -n 20 "$work/trace"; exit 1; }
[ "$ms" -lt 1000 ] || { echo "FAIL: the process lived on ${ms} ms after its window closed"; exit 1; }
echo ok
