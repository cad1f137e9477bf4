#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sibling libraries use the process's one database client library, as
# the dialer and the tools do, and carry no copy of it of their own.
set -euo pipefail
client=libqdsqlclient.so
for binary in "$@"; do
  if ! readelf -d "$binary" | grep -q "NEEDED.*\[$client\]"; then
    echo "$binary does not load $client" >&2
    exit 1
  fi
  copied=$(nm -C --defined-only "$binary" 2>/dev/null | grep -E ' sqlclient::' || true)
  if [ -n "$copied" ]; then
    echo "$binary holds its own copy of the database client:" >&2
    echo "$copied" | head -5 >&2
    exit 1
  fi
done
# The client library itself leaves PostgreSQL to its backend module.
if [ -n "${QD_CLIENT_LIBRARY:-}" ] && readelf -d "$QD_CLIENT_LIBRARY" | grep -q 'NEEDED.*libpq'; then
  echo "$QD_CLIENT_LIBRARY loads libpq itself" >&2
  exit 1
fi
