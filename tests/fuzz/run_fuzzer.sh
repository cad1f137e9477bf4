#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target for a bounded time from its seed corpus; fails when
# the target crashes, leaks or breaks a property (the input that did it is
# kept beside the build's other files as crash-*, leak-* or timeout-*).
#   run_fuzzer.sh FUZZER SEED_DIR [SECONDS]     (default $QD_FUZZ_SECONDS, else 3)
set -euo pipefail
fuzzer=$1
seeds=$2
seconds=${3:-${QD_FUZZ_SECONDS:-3}}
work=$(mktemp -d /tmp/qd-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
name=$(basename "$fuzzer")
# New inputs go to the scratch folder, never into the seeds in the repository.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$(pwd)/$name-" "$work" "$seeds" 2>"$work.log" || {
  tail -n 60 "$work.log" >&2
  rm -f "$work.log"
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done ' "$work.log" || true
rm -f "$work.log"
