// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/call_rows.h"

#include <optional>

namespace qdtest {

namespace {

// Prints call-log rows and compares them with expectations, both by walking one table that pairs a
// column name with the matching member of each struct. Printing and comparing thus cover the same
// columns in the same order.
struct Field {
    const char* column;
    const std::string LoggedCall::*got;
    const std::optional<std::string> ExpectedCall::*want;
};

// A column missing here would be neither printed nor compared, so a new member in the structs
// needs an entry too.
constexpr Field kFields[] = {
    {"name", &LoggedCall::name, &ExpectedCall::name},
    {"phnum", &LoggedCall::phnum, &ExpectedCall::phnum},
    {"calldate", &LoggedCall::calldate, &ExpectedCall::calldate},
    {"calltime", &LoggedCall::calltime, &ExpectedCall::calltime},
    {"entity_type", &LoggedCall::entityType, &ExpectedCall::entityType},
    {"entity_id", &LoggedCall::entityId, &ExpectedCall::entityId},
    {"origin", &LoggedCall::origin, &ExpectedCall::origin},
    {"calllen", &LoggedCall::calllen, &ExpectedCall::calllen},
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const LoggedCall& row) {
    os << "{";
    const char* separator = "";
    for (const Field& f : kFields) {
        os << separator << f.column << " \"" << row.*f.got << "\"";
        separator = ", ";
    }
    return os << "}";
}

::testing::AssertionResult RowIs(const LoggedCall& row, const ExpectedCall& want) {
    std::string differences;
    for (const Field& f : kFields) {
        const std::optional<std::string>& expected = want.*f.want;
        // An unset optional is skipped, but one set to an empty string is compared and demands an
        // empty field.
        if (expected && *expected != row.*f.got)
            differences += std::string(f.column) + " is \"" + row.*f.got + "\", expected \"" + *expected + "\"; ";
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    // A row with calllen "5" where "7" is wanted reads: calllen is "5", expected "7"; the row:
    // {...}.
    return ::testing::AssertionFailure() << differences << "the row: " << row;
}

}  // namespace qdtest
