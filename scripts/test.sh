#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up everything, builds, and runs every test: once normally, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, and once built with
# Clang; then each fuzz target for a few seconds ($QD_FUZZ_SECONDS, default
# 3). Exits non-zero on any failure.
#   scripts/test.sh            all four runs
#   scripts/test.sh release    only the normal run
#   scripts/test.sh asan       only the sanitizer run
#   scripts/test.sh clang      only the Clang run
#   scripts/test.sh fuzz       only the fuzz targets
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(release asan clang fuzz)

# A throwaway PostgreSQL cluster for the database tests, stopped on exit.
if [ -x scripts/pg-test.sh ]; then
  pgdir=$(mktemp -d /tmp/qd-pg.XXXXXX)
  trap 'scripts/pg-test.sh stop "$pgdir" || true; rm -rf "$pgdir"' EXIT
  # Without a server the PostgreSQL cases skip, saying so; CI sets
  # QD_REQUIRE_PG so that they cannot be skipped there unnoticed.
  if pgenv=$(scripts/pg-test.sh start "$pgdir"); then
    eval "$pgenv"
  else
    tail -n 20 "$pgdir/log" >&2 2>/dev/null || true
    echo "PostgreSQL did not start: its tests will be skipped" >&2
    if [ -n "${QD_REQUIRE_PG:-}" ]; then exit 1; fi
  fi
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
failed=()
reran=()
# Marks the run failed and remembers the step for the summary at the end,
# which is what a CI log's tail shows.
fail() { status=1; failed+=("$1"); }
# An unformatted change fails the run (scripts/format.sh formats it).
echo "=== format"
scripts/format.sh --check || fail format
# Every source file carries its licence line (scripts/license-lines.sh adds it).
echo "=== licence lines"
scripts/license-lines.sh --check || fail "licence lines"

for kind in "${kinds[@]}"; do
  echo "=== build ($kind)"
  scripts/build.sh "$kind"
  # The fuzz tree builds only the fuzz targets and what they use; the
  # other trees check the same graph whole.
  if [ "$kind" != fuzz ]; then
    echo "=== link graph ($kind)"
    scripts/check-link-graph.py "build/$kind" || fail "link graph ($kind)"
  fi
  echo "=== test ($kind)"
  if ! dbus-run-session -- ctest --test-dir "build/$kind" --output-on-failure --no-tests=error -j"${QD_JOBS:-$(nproc)}" --timeout 300; then
    first=$(tr '\n' ' ' < "build/$kind/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
    # A test that fails among hundreds running at once and passes alone is
    # run once more, by itself; it is still named at the end, so a race it
    # shows is not forgotten, and one that fails again fails the run.
    echo "=== test again, one at a time ($kind): $first"
    if dbus-run-session -- ctest --test-dir "build/$kind" --output-on-failure --rerun-failed -j1 --timeout 300; then
      reran+=("test ($kind): $first")
    else
      fail "test ($kind): $(tr '\n' ' ' < "build/$kind/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)"
    fi
  fi
  if [ "$kind" = release ]; then
    # The static analysis of what the last commit changed (findings shown).
    echo "=== tidy ($kind)"
    scripts/tidy.sh "build/$kind" || fail "tidy ($kind)"
    # The Debian package made from this tree installs into a clean Debian
    # root, runs there and removes.
    echo "=== package ($kind)"
    rc=0
    scripts/package-test.sh "build/$kind" || rc=$?
    if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then fail "package ($kind)"; fi
  fi
done
if [ ${#reran[@]} -gt 0 ]; then
  echo "=== failed at first, passed when run again alone"
  printf '  %s\n' "${reran[@]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "=== failed"
  printf '  %s\n' "${failed[@]}"
fi
exit $status
