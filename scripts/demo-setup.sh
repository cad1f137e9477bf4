#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the demo database for scripts/run.sh when it is missing: a SQLite
# file "demo" in the client library's data directory, with demo data and the
# demo account demo/demo (a demo log-in, not for real use), so that
#   quillmont-dialer /Login /Ldemo/demo/demo
# logs in at once.
#   scripts/demo-setup.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
admin="$build/tools/quillmont-admin"

if ! "$admin" list-accounts demo >/dev/null 2>&1; then
  "$admin" create demo
  "$admin" demo-data demo
fi
if ! "$admin" list-accounts demo | grep -qx DEMO; then
  printf 'demo\n' | "$admin" add-account demo demo
fi
