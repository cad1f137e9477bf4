#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SIP line provider is a module that the SIP stack's own process opens,
# started by the dialer only for SIP accounts: logged in to a demo database
# with no "[sip]" section in its line configuration file, the running
# dialer starts no such process; with a SIP account in the file its child
# qdline-sip-stack maps the module and liblinphone while the dialer maps
# neither, and the account's line is among its devices and is the one it
# opens.
#   sip_module_test.sh DIALER ADMIN_TOOL
set -u
dialer=$1
admin=$2
work=$(mktemp -d)
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
export QD_DATA_DIR="$work/data" QD_PWHASH=min QD_CONFIG_FILE= QD_LINE_SIM_BUS=0 QT_QPA_PLATFORM=offscreen
unset QD_LINE_PROVIDER QD_LINE_MODULE_DIR
. "$(dirname "$0")/../support/demo_database.sh"
qd_demo_database "$admin"

# Runs the dialer on the line configuration text until its start-up is
# done; leaves its trace in $work/trace, what it maps in $work/maps and
# what its SIP stack's process maps (once it has opened the module) in
# $work/stack-maps.
start() {
  printf '%b' "$1" >"$work/lines.conf"
  chmod 600 "$work/lines.conf"
  QD_LINE_CONFIG="$work/lines.conf" "$dialer" /Login /Ldemo/demo/demo 2>"$work/trace" &
  pid=$!
  for _ in $(seq 300); do
    grep -q "^Call Handle: " "$work/trace" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^Call Handle: " "$work/trace" || { echo "FAIL: the dialer did not start"; tail -n 20 "$work/trace"; exit 1; }
  cp "/proc/$pid/maps" "$work/maps"
  : >"$work/stack-maps"
  for _ in $(seq 100); do
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
      case "$(readlink "/proc/$child/exe")" in */qdline-sip-stack) cp "/proc/$child/maps" "$work/stack-maps" ;; esac
    done
    grep -q "libqdline_sip" "$work/stack-maps" && break
    grep -q "^\[sip\]" "$work/lines.conf" || break
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null
  pid=""
}
fail() {
  echo "FAIL: $*"
  echo "--- trace"; cat "$work/trace"
  exit 1
}

start '[device]\nname = Practice Line\n'
grep -q "^There are 1 TAPI devices\.$" "$work/trace" || fail "no SIP account: not the simulated line alone"
grep -q "liblinphone" "$work/maps" && fail "liblinphone is mapped without a SIP account"
grep -q "libqdline_sip" "$work/maps" && fail "the SIP module is mapped without a SIP account"
[ -s "$work/stack-maps" ] && fail "a SIP stack process runs without a SIP account"

start '[sip]\nname = Front Desk\nidentity = sip:dialer@127.0.0.1\nregister = no\naudio = none\nport = 0\n\n[device]\nname = Practice Line\n'
grep -q "libqdline_sip\.so" "$work/stack-maps" || fail "a SIP account, and the SIP stack's process has no SIP module"
grep -q "liblinphone" "$work/stack-maps" || fail "a SIP account, and the SIP stack's process has no liblinphone"
grep -q "liblinphone" "$work/maps" && fail "the dialer itself maps liblinphone"
grep -q "libqdline_sip" "$work/maps" && fail "the dialer itself maps the SIP module"
grep -q "SIP line provider unavailable" "$work/trace" && fail "the SIP module did not load"
grep -q "^There are 2 TAPI devices\.$" "$work/trace" || fail "the SIP account's line is not among the devices"
# Device 0, the SIP line, is the demo user's.
grep -q "^Line Open Successful\.$" "$work/trace" || fail "the SIP line did not open"
echo ok
