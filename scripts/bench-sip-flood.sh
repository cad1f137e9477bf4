#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A flood of OPTIONS against the dialer as it runs (its SIP stack in its own
# process) and against baresip, in the same run, by hand (not in CI), as
# root, in a network namespace of its own: one sipp sends the OPTIONS at a
# steady rate, another an INVITE while they come. Prints the share of
# OPTIONS answered and the INVITE's time to its 180 Ringing.
#   scripts/bench-sip-flood.sh [rounds] [OPTIONS] [a second] [INVITE after ms]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
scripts/build.sh release >/dev/null
QD_BENCH_ROUNDS=${1:-3} QD_BENCH_FLOOD=${2:-20000} QD_BENCH_RATE=${3:-5000} QD_BENCH_INVITE_MS=${4:-1500} \
  QT_QPA_PLATFORM=offscreen build/release/benchmarks/qd_sip_peer_bench --gtest_filter=SipPeerBench.Flood |
  sed -n '/^|/p'
