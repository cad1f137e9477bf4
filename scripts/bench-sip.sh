#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SIP provider's benchmark, run by hand (not in CI), as root: real calls
# against sipp on loopback inside a network namespace of its own. Prints a
# Markdown table of medians.
#   scripts/bench-sip.sh [calls] [idle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null
exec build/release/benchmarks/qd_sip_bench "${1:-20}" "${2:-60}"
