#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (scripts/build.sh fuzz) and runs each one longer
# than the test command does, QD_JOBS of them at a time (default 4).
#   scripts/fuzz.sh                    10 million executions each
#   scripts/fuzz.sh --runs N           N executions each
#   scripts/fuzz.sh --seconds S        S seconds each
#   scripts/fuzz.sh [...] TARGET...    only these (fuzz_compose, ...)
# The inputs each target finds are kept in build/fuzz/corpus/TARGET for the
# next run; the seeds in tests/fuzz/corpus are only read. Prints the
# executions of every target; fails when one crashes, leaks, runs out of
# time or memory, or breaks a property (the input is kept beside it as
# build/fuzz/TARGET-crash-*).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
limit=(-runs=10000000)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

scripts/install-deps.sh
scripts/build.sh fuzz
bin=build/fuzz/tests/fuzz
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

export QT_QPA_PLATFORM=offscreen QD_LINE_CONFIG=/nonexistent/quillmont/lines.conf
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs=$(mktemp -d /tmp/qd-fuzz-logs.XXXXXX)
trap 'rm -rf "$logs"' EXIT

run() {
  local name=$1
  mkdir -p "build/fuzz/corpus/$name"
  "$bin/$name" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/$name-" "build/fuzz/corpus/$name" "tests/fuzz/corpus/$name" \
    >"$logs/$name.log" 2>&1 && echo ok >"$logs/$name.status" || echo failed >"$logs/$name.status"
}

jobs=${QD_JOBS:-4}
for name in "${targets[@]}"; do
  [ -x "$bin/$name" ] || { echo "no fuzz target $name" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
done
wait

status=0
printf '%-22s %14s %10s %8s  %s\n' target executions per-second seconds result
for name in "${targets[@]}"; do
  log=$logs/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  result=$(cat "$logs/$name.status")
  printf '%-22s %14s %10s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${secs:-?}" "$result"
  if [ "$result" != ok ]; then
    status=1
    tail -n 40 "$log" >&2
  fi
done
exit $status
