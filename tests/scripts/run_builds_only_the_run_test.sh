#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run.sh builds the qd_run target before the first window: it must
# bring every program and module a run opens, and no test or benchmark.
#   run_builds_only_the_run_test.sh SOURCE_DIR BUILD_DIR
set -u
root=$1
build=$2
grep -q '^scripts/build.sh release qd_run$' "$root/scripts/run.sh" || { echo "FAIL: run.sh builds more than qd_run"; exit 1; }
commands=$(ninja -C "$build" -t commands qd_run 2>&1) || { echo "FAIL: no qd_run target: $commands"; exit 1; }
outputs=$(grep -oE -- '-o [^ ]+' <<<"$commands" | cut -c4- | grep -vE '\.o$')
for needed in app/quillmont-dialer tools/quillmont-admin app/siblings/libqmparse.so app/siblings/libqmsec.so \
  app/libqdline_sip.so app/qdline-sip-stack platform/sqlclient/qd_sqlite_collations.so \
  platform/sqlclient/libqdsqlclient_pg.so; do
  grep -qx "$needed" <<<"$outputs" || { echo "FAIL: qd_run does not build $needed"; exit 1; }
done
if grep -E '^(tests|benchmarks)/' <<<"$outputs"; then
  echo "FAIL: qd_run builds tests or benchmarks"
  exit 1
fi
echo "ok: qd_run builds $(wc -l <<<"$outputs") programs and modules"
