#!/usr/bin/env bash
# The Call Log benchmark, run by hand (not in CI): a user with 100,000
# logged calls (and as many of another staff member) opens the Call Log, on
# SQLite and on a throwaway PostgreSQL cluster over its Unix socket; the
# window made, filled, shown and painted against the bare list statement in
# sqlite3 / psql. Prints a Markdown table of medians.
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
