// SPDX-License-Identifier: GPL-3.0-or-later
// The collations QDATE and QTIME that give calldate and calltime their
// chronological order in SQLite files. The library registers them on every
// connection; the same source builds the loadable extension
// qd_sqlite_collations.so for the sqlite3 shell (".load").
#pragma once

struct sqlite3;

namespace sqlclient::detail {

// SQLITE_OK or the SQLite error code.
int RegisterCollations(sqlite3* db);

}  // namespace sqlclient::detail
