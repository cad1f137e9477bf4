# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell tests that run the real dialer. qd_demo_database
# ADMIN [PASSWORD] makes the demo database in $QD_DATA_DIR with the
# administration tool ADMIN: the product's tables, the demo rows and the
# account demo, whose password is PASSWORD (demo when none is given). The
# test fails when it cannot.

qd_demo_database() {
  local admin=$1 password=${2:-demo}
  "$admin" create demo >/dev/null && "$admin" demo-data demo >/dev/null &&
    printf '%s\n' "$password" | "$admin" add-account demo demo >/dev/null || { echo "FAIL: no demo database"; exit 1; }
}
