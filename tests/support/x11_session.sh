# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell tests that run the real dialer on a display of their
# own with a window manager. qd_demo_session ADMIN SCREEN SKIP makes a work
# folder (removed at the end, with every process in pids ended in reverse
# order), the demo database made by the admin tool in it, Xvfb with the
# screen SCREEN (e.g. 800x600x24) and openbox on it; it exits SKIP when Xvfb
# does not start. It sets work and DISPLAY.

. "$(dirname "${BASH_SOURCE[0]}")/demo_database.sh"

pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}

qd_demo_session() {
  local admin=$1 screen=$2 skip=$3
  work=$(mktemp -d)
  trap finish EXIT
  export QD_DATA_DIR="$work/data" QD_PWHASH=min
  qd_demo_database "$admin"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit "$skip"; }
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >/dev/null 2>&1 &
  pids+=($!)
}
