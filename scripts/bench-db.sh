#!/usr/bin/env bash
# The database benchmark, run by hand (not in CI): a calllog of 1,000,000
# rows over 500 staff members on SQLite and on a throwaway PostgreSQL
# cluster; the caller-ID lookup and one member's call list through the
# client library against the same statements in sqlite3 / psql. Prints a
# Markdown table of medians.
#   scripts/bench-db.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release >/dev/null

sqlitedir=$(mktemp -d /tmp/qd-bench-sqlite.XXXXXX)
pgdir=$(mktemp -d /tmp/qd-bench-pg.XXXXXX)
trap 'scripts/pg-test.sh stop "$pgdir" >/dev/null 2>&1 || true; rm -rf "$sqlitedir" "$pgdir"' EXIT

echo "| Backend | Statement | Client library | Backend shell | Ratio |"
echo "|---|---|---|---|---|"
build/release/benchmarks/qd_db_bench sqlite "$sqlitedir" "$(pwd)/build/release/platform/sqlclient/qd_sqlite_collations"
eval "$(scripts/pg-test.sh start "$pgdir")"
PGPASSWORD=$QD_TEST_PG_PASSWORD build/release/benchmarks/qd_db_bench postgresql \
  "$QD_TEST_PG_HOST" "$QD_TEST_PG_PORT" "$QD_TEST_PG_USER"
