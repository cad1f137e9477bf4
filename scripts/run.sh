#!/usr/bin/env bash
# Sets up everything and runs the dialer: embedded SQLite database with demo
# data, simulated line device, logged in as the demo user. Arguments, when
# given, replace the demo log-in as the dialer's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
[ -x scripts/demo-setup.sh ] && scripts/demo-setup.sh build/release
if [ $# -eq 0 ]; then set -- /Login /Ldemo/demo/demo; fi
exec build/release/app/quillmont-dialer "$@"
