// SPDX-License-Identifier: GPL-3.0-or-later
// Caller-ID names come from the network in any encoding; what reaches SQL
// is valid UTF-8 (a PostgreSQL server refuses anything else).
#include <gtest/gtest.h>

#include "records/records.h"

namespace {

TEST(RecordsText, InvalidUtf8IsReplacedByteByByteAndValidTextIsKept) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ASCII and quotes", "O'Brien & Co", "O'Brien & Co"},
        {"two, three and four bytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\x9E",
         "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\x9E"},
        {"Latin-1", "Jos\xE9", "Jos" + r},
        {"a stray continuation byte", "a\x80z", "a" + r + "z"},
        {"a sequence cut by the end", "ab\xE2\x82", "ab" + r + r},
        {"an overlong slash", "\xC0\xAF", r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"never a lead byte", "\xFF\xFE", r + r},
    };
    for (const Case& c : cases) EXPECT_EQ(records::CleanUtf8(c.in), c.out) << c.name;
}

}  // namespace
