// SPDX-License-Identifier: GPL-3.0-or-later
// One row of a select, read the one way every reader in the dialer reads:
// the columns bound in select-list order from 1, each into a buffer of the
// row's own that its limit sizes, and read back as texts (at most the
// limit's characters, never cut inside one) and numbers.
//
// Every bind is checked: a column that could not be bound would be fetched
// as empty or zero, so after a failed bind the row fetches nothing, and
// Fetch gives the bind's status (FailedColumn names the column). Fetch's
// own status comes back as the library gave it: 0 a row, kDbNoMoreRows the
// end, anything else an error. A row never bound (its statement failed) has
// no rows.
//
// The row's buffers are cleared before each fetch and wiped when it goes:
// a row may hold a secret (a calling-card number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/sqlclient/sqlclient.h"

// One select-list column as it is read. A text's limit is in characters;
// each column's limit is named once, beside the code that owns the column.
struct SqlColumn {
    enum class Kind : std::uint8_t { kText, kInteger, kFloat, kDateTime };
    Kind kind = Kind::kText;
    std::size_t limit = 0;

    static constexpr SqlColumn Text(std::size_t limit) { return {Kind::kText, limit}; }
    static constexpr SqlColumn Integer() { return {Kind::kInteger, 0}; }  // 32-bit signed
    static constexpr SqlColumn Float() { return {Kind::kFloat, 0}; }      // 32-bit floating point
    static constexpr SqlColumn DateTime() { return {Kind::kDateTime, 0}; }
};

// The client library's calls a row makes: the library's own by default;
// the dialer's cursors pass the ones they call (database/sql_library.h),
// which tests can replace.
struct SqlRowCalls {
    sqlclient::DbStatus (*bind)(sqlclient::DbHandle, int, int, void*, int, int, std::int16_t*,
                                void*) = sqlclient::DbBindColumn;
    sqlclient::DbStatus (*fetch)(sqlclient::DbHandle) = sqlclient::DbFetch;
    sqlclient::DbStatus (*formatDate)(char*, int, const void*, int, const char*, int) = sqlclient::DbFormatDate;
};

class SqlRow {
public:
    // The area a date or time is written into by its picture.
    static constexpr std::size_t kDateTextSize = 16;

    explicit SqlRow(std::initializer_list<SqlColumn> columns);
    ~SqlRow();
    SqlRow(const SqlRow&) = delete;
    SqlRow& operator=(const SqlRow&) = delete;

    // Binds every column, from 1, on the handle's last statement. All are
    // tried; the first failure is kept, and is the result.
    [[nodiscard]] sqlclient::DbStatus Bind(sqlclient::DbHandle handle, const SqlRowCalls& calls = {});
    // The next row into the buffers; see above.
    [[nodiscard]] sqlclient::DbStatus Fetch();
    // The first column that could not be bound, and the bind's status; 0
    // and 0 when every bind succeeded (or none was tried).
    [[nodiscard]] int FailedColumn() const { return failedColumn_; }
    [[nodiscard]] sqlclient::DbStatus BindStatus() const { return bindStatus_; }

    // The values of the row fetched last, by column number from 1: a NULL
    // reads as an empty text or 0. A number that is no column of its kind
    // reads the same.
    [[nodiscard]] std::string Text(int column) const;
    [[nodiscard]] std::int32_t Integer(int column) const;
    [[nodiscard]] float Float(int column) const;
    // A date/time column written by a picture ("mm/dd/yy", "hh:mi"): empty
    // for a NULL, or for a value the picture cannot write in kDateTextSize.
    [[nodiscard]] std::string Date(int column, const char* picture) const;

private:
    struct Slot {
        SqlColumn column;
        std::string buffer;  // a text's bytes, or the date/time value's
        std::int32_t integer = 0;
        float real = 0;
        std::int16_t length = 0;
    };
    [[nodiscard]] const Slot* SlotOf(int column, SqlColumn::Kind kind) const;
    void Clear();

    std::vector<Slot> slots_;
    sqlclient::DbHandle handle_ = 0;
    SqlRowCalls calls_;
    bool bound_ = false;
    int failedColumn_ = 0;
    sqlclient::DbStatus bindStatus_ = sqlclient::kDbOk;
};
