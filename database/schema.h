// SPDX-License-Identifier: GPL-3.0-or-later
// The product database's tables as the dialer uses them, for both backends:
// calllog, dfltphone, phonenumbers, persons, company, and usersettings (the
// per-user settings the sibling libraries keep). Only the administration
// tool creates them; the dialer expects them to exist.
#pragma once

#include <string>
#include <vector>

enum class SchemaBackend { kSqlite, kPostgres };

// The collations the client library registers on every SQLite connection,
// which order the "m/d/yyyy" and "h:m" texts chronologically.
inline constexpr const char* kDateCollation = "QDATE";
inline constexpr const char* kTimeCollation = "QTIME";

// The tables the dialer reads or writes.
const std::vector<std::string>& SchemaTables();

// The statements that create every table and index, in order.
std::vector<std::string> SchemaStatements(SchemaBackend backend);

// What brings a database made by an earlier version up to these tables: the
// caller-ID lookup's index in place of the one it had, the call list's
// index by name, on PostgreSQL the call id's column and index. Each statement may run again on a database
// that has it already.
std::vector<std::string> SchemaUpgradeStatements(SchemaBackend backend);

// The column of a call's id in calllog (unique where it is not NULL).
inline constexpr const char* kCallIdColumn = "call_id";
// The statements that give a calllog made before the call id its column
// and unique index, the same on both backends.
std::vector<std::string> CallIdStatements();
