#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/incoming-call.png: the dialer, logged in as the demo user, with
# an incoming call from a number the demo call log knows. The caller sends
# only the number; the name comes from the call log. The simulated line is
# rung over a private session bus.
#   scripts/screenshot-incoming.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/incoming-call.png}
sim=org.quillmont.Dialer.LineSimulator
path=/org/quillmont/Dialer/LineSimulator
ring="for _ in \$(seq 50); do busctl --user status $sim >/dev/null 2>&1 && break; sleep 0.1; done; \
busctl --user call $sim $path $sim RingWith ussss 0 4155550163 '' address external"
exec dbus-run-session -- env QD_SCREENSHOT_SETUP="$ring" scripts/screenshot.sh "$out"
