#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SIP line's speed, run by hand (not in CI), as root, each part in a
# network namespace of its own:
#   - the dialer as it runs (its console, its SIP stack in its own process)
#     beside baresip in the same run: an INVITE on the wire to the caller's
#     number painted on the console, and the console's Enter to the INVITE
#     on the wire, against baresip reporting the call and its dial command;
#   - the provider itself against sipp, and its CPU while idle.
# Prints Markdown tables of medians.
#   scripts/bench-sip.sh [calls] [idle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
scripts/build.sh release >/dev/null
QD_BENCH_ROUNDS=${1:-20} QT_QPA_PLATFORM=offscreen build/release/benchmarks/qd_sip_peer_bench \
  --gtest_filter=SipPeerBench.Speed | sed -n '/^|/p'
exec build/release/benchmarks/qd_sip_bench "${1:-20}" "${2:-60}"
