// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sql_row.h"

#include <cstring>

#include "platform/win/win_memory.h"
#include "platform/win/win_text.h"

using sqlclient::DbHandle;
using sqlclient::DbStatus;

// Holds the values of one result row in storage that the client library writes into directly. The
// constructor gives each column a slot, with a buffer for texts and dates, while numbers live in
// the slot itself. Bind hands the addresses of that storage to the library, each Fetch clears and
// refills it, and the getters read it by column number and kind. The slots must therefore neither
// move nor change size once bound.
SqlRow::SqlRow(std::initializer_list<SqlColumn> columns) {
    slots_.reserve(columns.size());
    for (const SqlColumn& c : columns) {
        Slot slot{c, {}, 0, 0, 0};
        if (c.kind == SqlColumn::Kind::kText) slot.buffer.assign(win::BufferSizeFor(c.limit), '\0');
        if (c.kind == SqlColumn::Kind::kDateTime) slot.buffer.assign(sqlclient::kDateTimeSize, '\0');
        slots_.push_back(std::move(slot));
    }
}

SqlRow::~SqlRow() {
    for (Slot& slot : slots_) win::SecureZeroText(slot.buffer);
}

DbStatus SqlRow::Bind(DbHandle handle, const SqlRowCalls& calls) {
    handle_ = handle;
    calls_ = calls;
    // Set before the columns are bound, so that after a failed bind Fetch returns the bind's
    // status, while a row never bound answers kDbNoMoreRows.
    bound_ = true;
    failedColumn_ = 0;
    bindStatus_ = sqlclient::kDbOk;
    Clear();
    int column = 1;
    for (Slot& slot : slots_) {
        DbStatus status = sqlclient::kDbOk;
        switch (slot.column.kind) {
        case SqlColumn::Kind::kText:
            status = calls_.bind(handle, column, sqlclient::kBindText, slot.buffer.data(),
                                 static_cast<int>(slot.buffer.size()), 0, nullptr, nullptr);
            break;
        case SqlColumn::Kind::kInteger:
            status = calls_.bind(handle, column, sqlclient::kBindInteger, &slot.integer, 0, 0, nullptr, nullptr);
            break;
        case SqlColumn::Kind::kFloat:
            status = calls_.bind(handle, column, sqlclient::kBindFloat, &slot.real, 0, 0, nullptr, nullptr);
            break;
        case SqlColumn::Kind::kDateTime:
            // Only dates ask for the length of the value, because Date passes it on to the
            // formatting call.
            status = calls_.bind(handle, column, sqlclient::kBindDateTime, slot.buffer.data(),
                                 static_cast<int>(slot.buffer.size()), 0, &slot.length, nullptr);
            break;
        }
        // The first failure is kept and the remaining columns are still bound: if columns 2 and 3
        // of three fail, failedColumn_ is 2 and the status of column 2 is returned.
        if (status != sqlclient::kDbOk && failedColumn_ == 0) {
            failedColumn_ = column;
            bindStatus_ = status;
        }
        ++column;
    }
    return bindStatus_;
}

DbStatus SqlRow::Fetch() {
    if (!bound_) return sqlclient::kDbNoMoreRows;
    if (failedColumn_ != 0) return bindStatus_;
    // Without this, a column the library leaves unwritten would show the previous row's value. It
    // also means the last row's values are gone once a fetch finds no more rows.
    Clear();
    return calls_.fetch(handle_);
}

void SqlRow::Clear() {
    for (Slot& slot : slots_) {
        // Zeroed in place, since the library keeps writing to the address it was given.
        std::memset(slot.buffer.data(), 0, slot.buffer.size());
        slot.integer = 0;
        slot.real = 0;
        slot.length = 0;
    }
}

// Columns count from 1, so with three columns 1 to 3 map to slots 0 to 2. Any other number, or a
// kind that differs from the declared one, gives null, which the getters turn into an empty text
// or 0.
const SqlRow::Slot* SqlRow::SlotOf(int column, SqlColumn::Kind kind) const {
    if (column < 1 || static_cast<std::size_t>(column) > slots_.size()) return nullptr;
    const Slot& slot = slots_[static_cast<std::size_t>(column) - 1];
    return slot.column.kind == kind ? &slot : nullptr;
}

std::string SqlRow::Text(int column) const {
    const Slot* slot = SlotOf(column, SqlColumn::Kind::kText);
    return slot ? win::BufferText(slot->buffer.data(), slot->buffer.size(), slot->column.limit) : std::string();
}

std::int32_t SqlRow::Integer(int column) const {
    const Slot* slot = SlotOf(column, SqlColumn::Kind::kInteger);
    return slot ? slot->integer : 0;
}

float SqlRow::Float(int column) const {
    const Slot* slot = SlotOf(column, SqlColumn::Kind::kFloat);
    return slot ? slot->real : 0;
}

std::string SqlRow::Date(int column, const char* picture) const {
    const Slot* slot = SlotOf(column, SqlColumn::Kind::kDateTime);
    // calls_ is filled by Bind, so there is no formatting function to call before that.
    if (slot == nullptr || !bound_) return {};
    char area[kDateTextSize] = {};
    // A value the picture cannot write leaves the area empty: that empty
    // text is the answer.
    if (calls_.formatDate(area, sizeof area, slot->buffer.data(), slot->length, picture, 0) != sqlclient::kDbOk)
        return {};
    // The length is bounded by the area, so a text that fills it without a terminator ends there.
    return {area, strnlen(area, sizeof area)};
}
