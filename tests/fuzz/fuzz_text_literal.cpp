// SPDX-License-Identifier: GPL-3.0-or-later
// The text literal rule: any text, its invalid UTF-8 replaced, goes into a
// statement in quotes with each quote doubled, and the database reads it
// back exactly.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "database/sql_text.h"
#include "records/records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

sqlite3* Database() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open(":memory:", &opened);
        return opened;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string clean = records::CleanUtf8(qdfuzz::Text(data, size));
    QD_FUZZ_CHECK(records::CleanUtf8(clean) == clean);
    // NULs are dropped (one would end the statement); nothing else changes.
    std::string expected;
    for (char c : clean)
        if (c != '\0') expected += c;
    const std::string statement = "select " + SqlQuoteText(clean);
    sqlite3_stmt* raw = nullptr;
    QD_FUZZ_CHECK(sqlite3_prepare_v2(Database(), statement.c_str(), -1, &raw, nullptr) == SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    QD_FUZZ_CHECK(sqlite3_step(stmt.get()) == SQLITE_ROW);
    const unsigned char* value = sqlite3_column_text(stmt.get(), 0);
    const std::string back(reinterpret_cast<const char*>(value),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
    QD_FUZZ_CHECK(back == expected);
    return 0;
}
