// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include <gtest/gtest.h>

#include "app/dialer_app.h"

namespace {

// Runs command lines through ParseCommandLine and compares the hidden flag and parent window it
// stores. A /P number is read up to the first character that does not fit, so "/P12ab" gives 12;
// one beyond 32 bits gives 0, and a bare /P leaves an earlier number standing.
struct Case {
    const char* line;
    int hidden;
    std::uint32_t parent;  // the window handle's number
};

// Only a token's second character picks its switch; the last /P wins.
const Case kCases[] = {
    {"", 0, 0},
    {"/h", 1, 0},
    {"/H", 1, 0},
    {"-H", 1, 0},
    {"/Hide", 1, 0},
    {"xh", 1, 0},
    {"/P", 0, 0},
    {"/P 1234", 0, 0},
    {"/P12ab", 0, 12},
    {"/Pabc", 0, 0},
    {"/P100 /P200", 0, 200},
    {"/P100 /P", 0, 100},
    {"  /H   /P77  ", 1, 77},
    {"/Login /Ldb/user/pw /Sserver", 0, 0},
    {"/P4294967295", 0, 4294967295u},
    {"/P4294967296", 0, 0},
    {"/P99999999999999999999999", 0, 0},
    {"/P+5", 0, 5},
    {"/P-", 0, 0},
    {"H", 0, 0},
    // Only blanks separate tokens: a tab belongs to its token.
    {"/P12\t/H", 0, 12},
    {"\t/H", 0, 0},
    {"/H\t/P5", 1, 0},
    {"/P7\n", 0, 7},
};

TEST(ParseCommandLine, SwitchesByTheirSecondCharacter) {
    for (const Case& c : kCases) {
        // A fresh object for each row, since a flag set by one line would survive the next parse.
        CDialerApp app;
        EXPECT_EQ(app.ParseCommandLine(c.line), 1);
        EXPECT_EQ(app.startHidden, c.hidden) << '"' << c.line << '"';
        EXPECT_EQ(app.parentWindow, c.parent) << '"' << c.line << '"';
    }
}

TEST(ParseCommandLine, KeepsTheWholeOfALongLine) {
    CDialerApp app;
    std::string line(500, 'x');
    // /P4321 starts at offset 501 and /H at offset 809, so cutting the line at 512 characters,
    // say, would lose the second switch.
    line += " /P4321 " + std::string(300, ' ') + " /H";
    app.ParseCommandLine(line);
    EXPECT_EQ(app.parentWindow, 4321u);
    EXPECT_EQ(app.startHidden, 1);
}

TEST(ParseCommandLine, StartHiddenIsNeverCleared) {
    CDialerApp app;
    app.ParseCommandLine("/H");
    app.ParseCommandLine("/P5");
    EXPECT_EQ(app.startHidden, 1);
    EXPECT_EQ(app.parentWindow, 5u);
}

}  // namespace
