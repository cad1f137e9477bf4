#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up everything and runs the dialer: embedded SQLite database with demo
# data, simulated line device, logged in as the demo user. Arguments, when
# given, replace the demo log-in as the dialer's command line. On a machine
# without a display the dialer runs on a virtual display (Xvfb) with a
# session bus of its own (see scripts/run-dialer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what the run needs: the tests and benchmarks are scripts/test.sh's.
scripts/build.sh release qd_run
exec scripts/run-dialer.sh build/release "$@"
