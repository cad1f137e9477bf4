#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The caller-ID lookup benchmark, run by hand (not in CI): the lookup as the
# dialer runs it at every ring, on a call log of 10,000, 100,000 and
# 1,000,000 calls and for a caller with 10,000 calls, without statistics and
# on PostgreSQL as the staff member's role, against the same statement in
# sqlite3 / psql (as that role) in the same run, on SQLite and on a
# throwaway PostgreSQL cluster. Prints a Markdown table of medians.
#   scripts/bench-db.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null

sqlitedir=$(mktemp -d /tmp/qd-bench-sqlite.XXXXXX)
pgdir=$(mktemp -d /tmp/qd-bench-pg.XXXXXX)
trap 'scripts/pg-test.sh stop "$pgdir" >/dev/null 2>&1 || true; rm -rf "$sqlitedir" "$pgdir"' EXIT

echo "| Backend | Lookup | Dialer | Backend shell | Ratio |"
echo "|---|---|---|---|---|"
build/release/benchmarks/qd_db_bench sqlite "$sqlitedir" "$(pwd)/build/release/platform/sqlclient/qd_sqlite_collations"
eval "$(scripts/pg-test.sh start "$pgdir")"
PGPASSWORD=$QD_TEST_PG_PASSWORD build/release/benchmarks/qd_db_bench postgresql \
  "$QD_TEST_PG_HOST" "$QD_TEST_PG_PORT" "$QD_TEST_PG_USER"
