#!/usr/bin/env bash
# Sets up everything and runs the dialer: embedded SQLite database with demo
# data, simulated line device. Extra arguments go to the dialer's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
[ -x scripts/demo-setup.sh ] && scripts/demo-setup.sh build/release
exec build/release/app/quillmont-dialer "$@"
