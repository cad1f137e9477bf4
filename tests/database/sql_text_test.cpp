// SPDX-License-Identifier: GPL-3.0-or-later
// The text literal rule on its own; the round trip through both backends is
// in schema_test.cpp.
#include <gtest/gtest.h>

#include "database/sql_text.h"

TEST(SqlText, QuotesAreDoubledAndNulsDropped) {
    using namespace std::string_literals;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "''"},
        {"O'Brien", "'O''Brien'"},
        {"'", "''''"},
        {"''", "''''''"},
        {"x' or '1'='1", "'x'' or ''1''=''1'"},
        {"a\0' --"s, "'a'' --'"},
        {"C:\\path\\", "'C:\\path\\'"},
    };
    for (const Case& c : cases) EXPECT_EQ(SqlQuoteText(c.in), c.out) << c.in;
    EXPECT_EQ(SqlEscapeText("it's"), "it''s");
}
