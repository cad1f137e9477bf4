// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sqlclient/collations.h"

#ifdef QD_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Makes two text orderings available to an SQLite connection: QDATE compares by calendar date,
// QTIME by time of day. Each callback only adapts SQLite's argument types and hands both texts to
// the comparison in datetime.cpp. Built as an extension, the entry points first bind SQLite's
// function table, then go through the same RegisterCollations.
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

#include "platform/sqlclient/datetime.h"

namespace sqlclient::detail {
namespace {

int DateCollation(void*, int an, const void* a, int bn, const void* b) {
    return CompareDates(static_cast<const char*>(a), static_cast<std::size_t>(an), static_cast<const char*>(b),
                        static_cast<std::size_t>(bn));
}

int TimeCollation(void*, int an, const void* a, int bn, const void* b) {
    return CompareTimes(static_cast<const char*>(a), static_cast<std::size_t>(an), static_cast<const char*>(b),
                        static_cast<std::size_t>(bn));
}

}  // namespace

int RegisterCollations(sqlite3* db) {
    // SQLITE_UTF8 has SQLite hand the callbacks UTF-8 bytes, which the parser reads one char at a
    // time.
    int rc = sqlite3_create_collation(db, "QDATE", SQLITE_UTF8, nullptr, DateCollation);
    if (rc == SQLITE_OK) rc = sqlite3_create_collation(db, "QTIME", SQLITE_UTF8, nullptr, TimeCollation);
    return rc;
}

}  // namespace sqlclient::detail

#ifdef QD_SQLITE_EXTENSION
// Entry points: the one the shell derives from the file name, and the
// generic one.
extern "C" __attribute__((visibility("default"))) int sqlite3_qdsqlitecollations_init(sqlite3* db, char**,
                                                                                      const sqlite3_api_routines* api) {
    // Must run before RegisterCollations: in this build the sqlite3_ calls go through the table
    // that api points to.
    SQLITE_EXTENSION_INIT2(api);
    return sqlclient::detail::RegisterCollations(db);
}

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                             const sqlite3_api_routines* api) {
    return sqlite3_qdsqlitecollations_init(db, error, api);
}
#endif
