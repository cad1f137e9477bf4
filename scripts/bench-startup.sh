#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up against a bare Qt window, run by hand (not in CI): under Xvfb, in
# interleaved rounds, the time from starting each program to its window
# being on the screen, for the dialer started logged in on the demo
# database (on the simulated line, and with a SIP account as its line) and
# for a bare Qt Widgets window; then the password check's cost. With the
# SIP account the dialer's own memory is given, and its SIP stack's
# process's beside it.
# Prints medians and the median of the rounds' ratios. With
# QD_BENCH_BEFORE set to another build tree (an earlier version built with
# cmake -B), its dialer is timed in the same rounds as well.
#   scripts/bench-startup.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
scripts/install-deps.sh >/dev/null
scripts/build.sh release >/dev/null
build=build/release

work=$(mktemp -d /tmp/qd-bench-startup.XXXXXX)
display=:$((200 + RANDOM % 200))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export QD_DATA_DIR=$work/data QD_DATABASES_CONF=$work/none.conf QD_CONFIG_FILE= QD_LINE_SIM_BUS=0
export QD_LINE_CONFIG=$work/no-lines.conf
# One SIP account, as the dialer's only line (it registers nowhere).
printf '[sip]\nname = Front Desk\nidentity = sip:1001@127.0.0.1\nregister = no\naudio = none\nport = 0\n' \
  >"$work/sip-lines.conf"
chmod 600 "$work/sip-lines.conf"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
scripts/demo-setup.sh "$build" >/dev/null

# Milliseconds from the start of the command to a window of that title.
time_to_window() {
  local title=$1; shift
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  until xdotool search --name "^$title\$" >/dev/null 2>&1; do sleep 0.002; done
  end=$(date +%s%N)
  sleep 0.3   # idle, the window drawn
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
  stack=0
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    case "$(readlink "/proc/$child/exe")" in
      */qdline-sip-stack) stack=$(awk '/^VmRSS/ { print $2 }' "/proc/$child/status") ;;
    esac
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(((end - start) / 1000000)) $rss $stack"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

before=${QD_BENCH_BEFORE:-}
bare=() dialer=() ratios=() bareRss=() dialerRss=() old=() oldRatios=() oldRss=()
sip=() sipRatios=() sipRss=() stackRss=()
for round in $(seq "$rounds"); do
  read -r b br _ < <(time_to_window "Bare Qt Window" "$build/benchmarks/qd_bare_window")
  # The two dialers take turns at going first.
  if [ -n "$before" ] && [ $((round % 2)) -eq 0 ]; then
    read -r o or _ < <(time_to_window "Quillmont Dialer - DEMO" "$before/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  fi
  read -r d dr _ < <(time_to_window "Quillmont Dialer - DEMO" "$build/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  if [ -n "$before" ] && [ $((round % 2)) -eq 1 ]; then
    read -r o or _ < <(time_to_window "Quillmont Dialer - DEMO" "$before/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  fi
  read -r p pr ps < <(QD_LINE_CONFIG=$work/sip-lines.conf time_to_window "Quillmont Dialer - DEMO" \
    "$build/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  sip+=("$p") sipRss+=("$pr") stackRss+=("$ps")
  sipRatios+=("$(awk -v d="$p" -v b="$b" 'BEGIN { printf "%.2f", d / b }')")
  bare+=("$b") dialer+=("$d") bareRss+=("$br") dialerRss+=("$dr")
  ratios+=("$(awk -v d="$d" -v b="$b" 'BEGIN { printf "%.2f", d / b }')")
  if [ -n "$before" ]; then
    old+=("$o") oldRss+=("$or")
    oldRatios+=("$(awk -v d="$o" -v b="$b" 'BEGIN { printf "%.2f", d / b }')")
  fi
done
echo "| Window | shown after (median of $rounds rounds) | idle RSS (median) |"
echo "|---|---|---|"
echo "| bare Qt window | $(printf '%s\n' "${bare[@]}" | median) ms | $(printf '%s\n' "${bareRss[@]}" | median) kB |"
echo "| dialer, logged in on the demo database | $(printf '%s\n' "${dialer[@]}" | median) ms | $(printf '%s\n' "${dialerRss[@]}" | median) kB |"
echo "| ratio (median of the rounds' ratios) | $(printf '%s\n' "${ratios[@]}" | median)x | |"
echo "| dialer with a SIP account as its line | $(printf '%s\n' "${sip[@]}" | median) ms | $(printf '%s\n' "${sipRss[@]}" | median) kB (its SIP stack's process: $(printf '%s\n' "${stackRss[@]}" | median) kB) |"
echo "| its ratio (median of the rounds' ratios) | $(printf '%s\n' "${sipRatios[@]}" | median)x | |"
if [ -n "$before" ]; then
  echo "| dialer of $before | $(printf '%s\n' "${old[@]}" | median) ms | $(printf '%s\n' "${oldRss[@]}" | median) kB |"
  echo "| its ratio | $(printf '%s\n' "${oldRatios[@]}" | median)x | |"
fi
echo
"$build/benchmarks/qd_pwhash_bench"
