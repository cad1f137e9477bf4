// SPDX-License-Identifier: GPL-3.0-or-later
// Call-log rows as tests read them back from calllog, and a matcher that
// compares the fields a test names and says which of them differ.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace qdtest {

// One calllog row: the columns the dialer writes, each as its text.
struct LoggedCall {
    std::string name, phnum, calldate, calltime, entityType, entityId, origin, calllen;
};
std::ostream& operator<<(std::ostream& os, const LoggedCall& row);

// What a test expects of a row; a field left unset is not compared.
struct ExpectedCall {
    std::optional<std::string> name{}, phnum{}, calldate{}, calltime{}, entityType{}, entityId{}, origin{}, calllen{};
};

// Success when every field set in want is the row's; otherwise each field
// that differs with both values, then the whole row.
::testing::AssertionResult RowIs(const LoggedCall& row, const ExpectedCall& want);

}  // namespace qdtest
