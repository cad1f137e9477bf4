// SPDX-License-Identifier: GPL-3.0-or-later
// Every value the database returns to the records code: the caller's name
// from the call log, an entity's name and its numbers. A stand-in for the
// client library serves the rows from the input, filling each bound buffer
// as the library does (never past its size, the text ended by a NUL).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "database/sql_library_testing.h"
#include "platform/win/win_text.h"
#include "platform/win/win_trace.h"
#include "records/records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Binding {
    int type = 0;
    void* buffer = nullptr;
    int size = 0;
};

std::string_view input;
std::size_t at = 0;
std::vector<Binding> bindings;
int rows = 0;

unsigned char Next() { return at < input.size() ? static_cast<unsigned char>(input[at++]) : 0; }

DbStatus Init(DbCallback) { return kDbOk; }
DbStatus Shutdown() { return kDbOk; }
DbStatus Connect(DbHandle* handle, const char*, int) {
    *handle = 1;
    return kDbOk;
}
DbStatus Disconnect(DbHandle) { return kDbOk; }
DbStatus SetCursorMode(DbHandle, int) { return kDbOk; }
DbStatus SetIsolation(DbHandle, const char*) { return kDbOk; }
DbStatus SetParameter(DbHandle, int, const char*, int) { return kDbOk; }
DbStatus GetParameter(DbHandle, int, char* area, int areaSize) {
    area[0] = sqlclient::kServerKindSqlite;
    if (areaSize > 1) area[1] = '\0';
    return kDbOk;
}
DbStatus Execute(DbHandle, const char*, int) {
    bindings.clear();
    return kDbOk;
}
DbStatus Bind(DbHandle, int column, int type, void* buffer, int bufferSize, int, std::int16_t*, void*) {
    if (column < 1) return sqlclient::kDbBadArgument;
    if (bindings.size() < static_cast<std::size_t>(column)) bindings.resize(static_cast<std::size_t>(column));
    bindings[static_cast<std::size_t>(column - 1)] = Binding{type, buffer, bufferSize};
    return kDbOk;
}
// A row while the input has one (its first byte odd), each bound value from
// the input: a text of up to 255 bytes, an integer of four.
DbStatus Fetch(DbHandle) {
    if (at >= input.size() || (Next() & 1) == 0) return kDbNoMoreRows;
    ++rows;
    for (const Binding& b : bindings) {
        if (b.buffer == nullptr) continue;
        if (b.type == kBindText) {
            const std::size_t length = Next();
            const std::string_view value = input.substr(std::min(at, input.size()), length);
            at += value.size();
            const std::size_t copied = std::min(value.size(), static_cast<std::size_t>(b.size) - 1);
            std::memcpy(b.buffer, value.data(), copied);
            static_cast<char*>(b.buffer)[copied] = '\0';
        } else if (b.type == kBindInteger) {
            std::int32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << 8) | Next());
            std::memcpy(b.buffer, &value, sizeof value);
        }
    }
    return kDbOk;
}
DbStatus Commit(DbHandle) { return kDbOk; }
DbStatus ErrorText(DbStatus, char* area, int areaSize) {
    if (areaSize > 0) area[0] = '\0';
    return kDbOk;
}
DbStatus FormatDate(char* area, int areaSize, const void*, int, const char*, int) {
    if (areaSize > 0) area[0] = '\0';
    return kDbOk;
}
DbStatus ListDatabases(const char*, char* area, int areaSize) {
    if (areaSize > 0) area[0] = '\0';
    return kDbOk;
}

const SqlLibrary kServed = {Init,         Shutdown,     Connect,      Disconnect, SetCursorMode,
                            SetIsolation, SetParameter, GetParameter, Execute,    Bind,
                            Fetch,        Commit,       ErrorText,    FormatDate, ListDatabases};

CSqlCursor& Cursor() {
    static std::unique_ptr<CSqlCursor> cursor = [] {
        win::SetTraceToStderr(false);
        SetSqlLibrary(&kServed);
        return std::make_unique<CSqlCursor>("fuzz", "fuzzer", "password");
    }();
    return *cursor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSqlCursor& cursor = Cursor();
    input = qdfuzz::Text(data, size);
    at = 0;
    std::string name;
    if (records::LookUpCallerName(cursor, "6125550123", &name))
        QD_FUZZ_CHECK(win::CharCount(name) <= records::kLogNameLimit);
    for (const char* type : {records::kCompanyType, "$PER$"}) {
        rows = 0;
        const records::Entity e = records::LookUpEntity(&cursor, "42", type, "5550123", "");
        QD_FUZZ_CHECK(e.listed);
        // One number-list line for each phone-number row.
        QD_FUZZ_CHECK(e.lines.size() <= static_cast<std::size_t>(rows));
    }
    return 0;
}
