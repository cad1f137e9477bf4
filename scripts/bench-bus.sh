#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window-bus benchmark, run by hand (not in CI): UWM_QUERY_CALL_ACTIVE
# from a peer to a running dialer (offscreen, simulated line, SQLite test
# database) and back, against a bare IsWindow on the dialer's frame over the
# same connection, side by side on a session bus of its own. Prints a
# Markdown table of medians.
#   scripts/bench-bus.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null
QT_QPA_PLATFORM=offscreen dbus-run-session -- build/release/benchmarks/qd_bus_bench \
  "$(pwd)/build/release/app/quillmont-dialer" 2> >(grep -v 'fd limit' >&2)
