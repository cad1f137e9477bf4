#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Call Log benchmark, run by hand (not in CI): a user with 1,000,000
# logged calls (and 100,000 of another staff member) opens the Call Log, as
# the dialer does (on PostgreSQL as the staff member's role, no statistics
# gathered), on SQLite and on a throwaway PostgreSQL cluster over its Unix
# socket: the window made, shown and painted, and what the process grows by,
# against what the window runs (the count and the first page) in sqlite3 /
# psql; on PostgreSQL also the whole list statement as the staff role
# against the owner. Prints a Markdown table of medians.
#   scripts/bench-call-log.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null

sqlitedir=$(mktemp -d /tmp/qd-bench-calllog-sqlite.XXXXXX)
pgdir=$(mktemp -d /tmp/qd-bench-calllog-pg.XXXXXX)
trap 'scripts/pg-test.sh stop "$pgdir" >/dev/null 2>&1 || true; rm -rf "$sqlitedir" "$pgdir"' EXIT

echo "| Backend | What | Dialer | Backend shell | Ratio | Target |"
echo "|---|---|---|---|---|---|"
build/release/benchmarks/qd_call_log_bench sqlite "$sqlitedir" "$(pwd)/build/release/platform/sqlclient/qd_sqlite_collations"
eval "$(scripts/pg-test.sh start "$pgdir")"
PGPASSWORD=$QD_TEST_PG_PASSWORD build/release/benchmarks/qd_call_log_bench postgresql \
  "$QD_TEST_PG_HOST" "$QD_TEST_PG_PORT" "$QD_TEST_PG_USER"
