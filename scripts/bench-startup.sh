#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up against a bare Qt window, run by hand (not in CI): under Xvfb, in
# interleaved rounds, the time from starting each program to its window
# being on the screen, for the dialer started logged in on the demo
# database (on the simulated line, and with a SIP account as its line) and
# for a bare Qt Widgets window, without and with a line of text in it; then
# the password check's cost. With the SIP account the dialer's own memory
# is given, and its SIP stack's process's beside it.
# Prints medians and the median of the rounds' ratios. The programs run on
# a session bus of their own, as on a desktop (the dialer claims its
# desktop name and listens for notices there). With QD_BENCH_BEFORE set to
# another build tree (an earlier version built with cmake -B), its dialer
# is timed in the same rounds as well. With QD_BENCH_INSTRUCTIONS=1 each
# start is also counted in instructions (callgrind): those of the thread
# that shows the window, up to its window being shown and painted, which a
# loaded machine does not change as it changes the wall clock.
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
bus=""
trap 'kill $xvfb $bus 2>/dev/null || true; rm -rf "$work"' EXIT
# The session bus.
mkfifo "$work/bus-address"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" >/dev/null 2>&1 &
bus=$!
read -r DBUS_SESSION_BUS_ADDRESS <"$work/bus-address"
export DBUS_SESSION_BUS_ADDRESS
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
sip=() sipRatios=() sipRss=() stackRss=() oldSip=() oldSipRatios=() text=() textRatios=()
for round in $(seq "$rounds"); do
  read -r b br _ < <(time_to_window "Bare Qt Window" "$build/benchmarks/qd_bare_window")
  read -r t _ _ < <(time_to_window "Bare Qt Window" "$build/benchmarks/qd_bare_window" --text)
  text+=("$t")
  textRatios+=("$(awk -v d="$t" -v b="$b" 'BEGIN { printf "%.2f", d / b }')")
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
  if [ -n "$before" ]; then
    read -r q _ _ < <(QD_LINE_CONFIG=$work/sip-lines.conf time_to_window "Quillmont Dialer - DEMO" \
      "$before/app/quillmont-dialer" /Login /Ldemo/demo/demo)
    oldSip+=("$q")
    oldSipRatios+=("$(awk -v d="$q" -v b="$b" 'BEGIN { printf "%.2f", d / b }')")
  fi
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
echo "| bare Qt window with a line of text | $(printf '%s\n' "${text[@]}" | median) ms | |"
echo "| its ratio (median of the rounds' ratios) | $(printf '%s\n' "${textRatios[@]}" | median)x | |"
echo "| dialer, logged in on the demo database | $(printf '%s\n' "${dialer[@]}" | median) ms | $(printf '%s\n' "${dialerRss[@]}" | median) kB |"
echo "| ratio (median of the rounds' ratios) | $(printf '%s\n' "${ratios[@]}" | median)x | |"
echo "| dialer with a SIP account as its line | $(printf '%s\n' "${sip[@]}" | median) ms | $(printf '%s\n' "${sipRss[@]}" | median) kB (its SIP stack's process: $(printf '%s\n' "${stackRss[@]}" | median) kB) |"
echo "| its ratio (median of the rounds' ratios) | $(printf '%s\n' "${sipRatios[@]}" | median)x | |"
if [ -n "$before" ]; then
  echo "| dialer of $before | $(printf '%s\n' "${old[@]}" | median) ms | $(printf '%s\n' "${oldRss[@]}" | median) kB |"
  echo "| its ratio | $(printf '%s\n' "${oldRatios[@]}" | median)x | |"
  echo "| dialer of $before with the SIP account | $(printf '%s\n' "${oldSip[@]}" | median) ms | |"
  echo "| its ratio | $(printf '%s\n' "${oldSipRatios[@]}" | median)x | |"
fi

# Instructions of the window's thread from the start to the window shown and
# painted: callgrind dumps the counts once the window is there and has had
# time to paint (the program runs some fifty times slower under it).
instructions() {
  local title=$1; shift
  local out=$work/callgrind.$RANDOM
  valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out" "$@" >"$out.log" 2>&1 &
  local pid=$!
  until xdotool search --pid "$pid" --name "^$title\$" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$* ended before its window was shown:" >&2
      grep -v '^==' "$out.log" | tail -n 5 >&2
      return 1
    fi
    sleep 0.05
  done
  sleep 3
  callgrind_control --dump "$pid" >/dev/null 2>&1
  until ls "$out".1-01 >/dev/null 2>&1; do sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk '/^totals:/ { print $2 }' "$out".1-01
}
if [ -n "${QD_BENCH_INSTRUCTIONS:-}" ]; then
  ib=$(instructions "Bare Qt Window" "$build/benchmarks/qd_bare_window")
  it=$(instructions "Bare Qt Window" "$build/benchmarks/qd_bare_window" --text)
  id=$(instructions "Quillmont Dialer - DEMO" "$build/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  is=$(QD_LINE_CONFIG=$work/sip-lines.conf instructions "Quillmont Dialer - DEMO" \
    "$build/app/quillmont-dialer" /Login /Ldemo/demo/demo)
  echo
  echo "| Window | instructions of its thread to the window shown | ratio |"
  echo "|---|---|---|"
  echo "| bare Qt window | $ib | |"
  echo "| bare Qt window with a line of text | $it | $(awk -v a="$it" -v b="$ib" 'BEGIN { printf "%.2f", a / b }')x |"
  echo "| dialer, logged in on the demo database | $id | $(awk -v a="$id" -v b="$ib" 'BEGIN { printf "%.2f", a / b }')x |"
  echo "| dialer with a SIP account as its line | $is | $(awk -v a="$is" -v b="$ib" 'BEGIN { printf "%.2f", a / b }')x |"
  if [ -n "$before" ]; then
    io=$(instructions "Quillmont Dialer - DEMO" "$before/app/quillmont-dialer" /Login /Ldemo/demo/demo)
    echo "| dialer of $before | $io | $(awk -v a="$io" -v b="$ib" 'BEGIN { printf "%.2f", a / b }')x |"
  fi
fi
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
"$build/benchmarks/qd_pwhash_bench"
