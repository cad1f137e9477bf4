// SPDX-License-Identifier: GPL-3.0-or-later
// The tables made by the administration tool, on a real SQLite file and, when
// QD_TEST_PG_HOST names a server, on PostgreSQL: the statements the dialer
// runs work on them, texts survive the literal rule, dates and times sort as
// dates and times, and the indexes serve the lookups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "records/records.h"
#include "tests/support/backend_database.h"

namespace {

using qdtest::Backend;

class SchemaTest : public qdtest::BackendCursorTest {
protected:
    static constexpr int kFilledCalls = 20000;
    static constexpr const char* kFrequentCaller = "6125550100";
    void FillCallLog();
    // The planner's plan of a statement, one line per step.
    std::string Plan(const std::string& statement);

    [[nodiscard]] std::string User() const { return CSqlCursor::GetLoginUser(); }

    // The dialer's calllog insert.
    void LogCall(const std::string& name, const std::string& phnum, const std::string& date, const std::string& time,
                 int seconds) {
        // snprintf cuts what does not fit, and the result is not checked, so the values passed in
        // must leave the whole statement under 2048 bytes. The cursor itself takes no more than
        // 2047 characters.
        char sql[2048];
        // The %s places carry no quotes of their own because SqlQuoteText returns the value with
        // its quotes. Its temporary strings live until the end of this full expression, so their
        // c_str() pointers hold while snprintf reads them. The entity id is a double printed with
        // %.0f: 101.0 is written as 101.
        std::snprintf(sql, sizeof sql,
                      "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, "
                      "origin, calllen) values (%s, %s, %s, %s, %s, %s, %.0f, %i, %i)",
                      SqlQuoteText(User()).c_str(), SqlQuoteText(name).c_str(), SqlQuoteText(phnum).c_str(),
                      SqlQuoteText(date).c_str(), SqlQuoteText(time).c_str(), SqlQuoteText("$PER$").c_str(), 101.0, 1,
                      seconds);
        Write(sql);
    }
};

TEST_P(SchemaTest, CallingCardRowIsInsertedReadWithDefaultsAndUpdated) {
    std::string u = SqlEscapeText(User());
    EXPECT_EQ(Single("select staff_rep from dfltphone where staff_rep = '" + u + "'"), "<no row>");
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse) "
                  "values ('%s', '%s', '%s', '%s', '%s', %i, %i)",
                  u.c_str(), "18005550000", "4111", "01", "1", 12, 1);
    Write(sql);

    // Read as the dialing configuration is loaded at log-in.
    std::string read =
        "select ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse, countrylead, "
        "countrytrail, arealead, areatrail, basepunc, basedigitsoffset, offsetfromleft, extlead, "
        "desclead from dfltphone where staff_rep = '" +
        u + "'";
    // The widths the dialer reads the row with: the card's numbers, then
    // its prefixes and the number-format pieces.
    const SqlColumn card = SqlColumn::Text(254), piece = SqlColumn::Text(15), integer = SqlColumn::Integer();
    SqlRow row({card, card, piece, piece, integer, integer, piece, piece, piece, piece, piece, integer, integer, piece,
                piece});
    ASSERT_EQ(cursor->ExecuteStatement(read.c_str()), 0);
    ASSERT_EQ(cursor->CommitWithRetry(), 0);
    ASSERT_EQ(row.Bind(cursor->Handle()), 0);
    ASSERT_EQ(row.Fetch(), 0);
    EXPECT_EQ(row.Text(1), "18005550000");
    EXPECT_EQ(row.Text(2), "4111");
    const struct {
        int column;
        const char* text;
    } kTexts[] = {{3, "01"}, {4, "1"}, {7, "+"}, {8, " "}, {9, "("}, {10, ") "}, {11, "-"}, {14, "x"}, {15, "/"}};
    for (const auto& t : kTexts) EXPECT_EQ(row.Text(t.column), t.text) << "text column " << t.column;
    EXPECT_EQ(row.Integer(5), 12);
    EXPECT_EQ(row.Integer(6), 1);
    EXPECT_EQ(row.Integer(12), 3);
    EXPECT_EQ(row.Integer(13), 1);

    std::snprintf(sql, sizeof sql,
                  "update dfltphone set ccaccesscode = '%s', ccnumber = '%s', intlprefix = '%s', ldprefix = '%s', "
                  "dialseq = %i, carduse = %i where staff_rep = '%s'",
                  "", "9", "", "", 21, 0, u.c_str());
    Write(sql);
    EXPECT_EQ(Read("select ccnumber, dialseq from dfltphone where staff_rep = '" + u + "'", 2),
              (std::vector<std::vector<std::string>>{{"9", "21"}}));

    // A row made with the card fields alone dials in the default sequence.
    // Staff members cannot delete their row: the owner does, and the user
    // makes it again with the card number only.
    std::string error;
    ASSERT_TRUE(database.RunAsOwner({"delete from dfltphone where staff_rep = '" + u + "'"}, &error)) << error;
    Write("insert into dfltphone (staff_rep, ccnumber) values ('" + u + "', '5')");
    EXPECT_EQ(Single("select dialseq from dfltphone where staff_rep = '" + u + "'"), "11");
}

// Puts difficult names through the quoting in LogCall and compares the whole set that returns. The
// name with a zero byte needs the s suffix: as a plain C string it would end after "Nul".
TEST_P(SchemaTest, TextValuesComeBackAsTheyWent) {
    using namespace std::string_literals;
    // Each would end the literal early, or end the statement, if it got in raw.
    const std::string names[] = {
        "O'Brien", "'", "x' or '1'='1", "a\\' or 1=1 --", "ends in backslash\\", "Nul\0' --"s, "%_ like chars",
    };
    // Everything but the name is the same in these rows, so the name is the one thing that tells
    // them apart.
    for (const std::string& name : names) LogCall(name, "5551234", "3/5/2007", "9:5", 60);
    auto rows = Read("select name from calllog where staff_rep = " + SqlQuoteText(User()), 1);
    // Checked first, so that a lost or doubled row is reported as a count: seven names must give
    // seven rows.
    ASSERT_EQ(rows.size(), std::size(names));
    std::vector<std::string> got, want;
    for (auto& r : rows) got.push_back(r[0]);
    // The zero byte is expected to be dropped and the text after it kept: the eight characters of
    // that name come back as the seven of "Nul' --". The other names must return unchanged.
    for (const std::string& n : names) want.push_back(n.find('\0') == std::string::npos ? n : "Nul' --");
    // The select has no order by, so the database may return the rows in any order; sorting both
    // sides makes them comparable.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // A lookup by such a value finds only its own row.
    EXPECT_EQ(Read("select name from calllog where name = " + SqlQuoteText("x' or '1'='1"), 1).size(), 1u);
    // If the quote ended the literal here, the condition 1=1 would match all seven rows. A count
    // of 1 shows that backslash, quote and dashes were read as part of the value.
    EXPECT_EQ(Read("select name from calllog where name = " + SqlQuoteText("a\\' or 1=1 --"), 1).size(), 1u);
}

// Looks a call up by number and staff member together, then checks that neither a different number
// nor a different staff member gives a match.
TEST_P(SchemaTest, CallerIdLookupFindsTheUsersOwnCalls) {
    LogCall("Tomas O'Rourke", "2125550117", "3/5/2007", "9:5", 10);
    LogCall("Other Person", "6175550142", "3/5/2007", "9:6", 10);
    std::string lookup = "select name from calllog where phnum = " + SqlQuoteText("2125550117") +
                         " and staff_rep = " + SqlQuoteText(User());
    EXPECT_EQ(Single(lookup), "Tomas O'Rourke");
    // The number exists but belongs to the logged-in user, so the staff_rep condition alone has to
    // empty the result.
    EXPECT_EQ(Single("select name from calllog where phnum = '2125550117' and staff_rep = 'SOMEONEELSE'"), "<no row>");
    // A server role may have a longer name than the tool's accounts: its
    // calls are still logged (here by the owner: a staff member writes only
    // rows of their own on a server) and found.
    const std::string longRep(60, 'R');
    std::string error;
    // The 60-letter name is joined in without escaping, which works because it holds no quote. The
    // insert succeeding shows that staff_rep takes a name of that length.
    ASSERT_TRUE(database.RunAsOwner({"insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, "
                                     "entity_id, origin, calllen) values ('" +
                                     longRep + "', 'Long Name Rep', '2125550117', '3/5/2007', '9:7', '', 0, 2, 0)"},
                                    &error))
        << error;
    if (GetParam() == Backend::kSqlite) {  // on a server, only that role reads them
        EXPECT_EQ(Single("select name from calllog where phnum = '2125550117' and staff_rep = '" + longRep + "'"),
                  "Long Name Rep");
    }
}

TEST_P(SchemaTest, CallListSortsAndFiltersByDateAndTime) {
    // Written as the dialer writes them: no leading zeros. Text order would
    // put "10/1/2007" first and "9:5" after "10:30".
    LogCall("Late", "1", "10/1/2007", "9:5", 125);
    LogCall("Early", "2", "12/31/2006", "23:59", 0);
    LogCall("Middle morning", "3", "3/5/2007", "9:5", 61);
    LogCall("Middle noon", "4", "3/5/2007", "10:30", 3600);
    std::string where = " where staff_rep = '" + SqlEscapeText(User()) + "'";
    std::string statement = "select name, phnum, calldate, calltime, calllen from calllog " + where +
                            " order by calldate desc, calltime desc";
    SqlRow row({SqlColumn::Text(records::kLogNameLimit), SqlColumn::Text(records::kLogNameLimit), SqlColumn::DateTime(),
                SqlColumn::DateTime(), SqlColumn::Integer()});
    ASSERT_EQ(cursor->ExecuteStatement(statement.c_str()), 0);
    ASSERT_EQ(cursor->CommitWithRetry(), 0);
    ASSERT_EQ(row.Bind(cursor->Handle()), 0);
    std::vector<std::string> lines;
    while (row.Fetch() == 0) {
        lines.push_back(row.Text(1) + " " + row.Date(3, "mm/dd/yy") + " " + row.Date(4, "hh:mi") + " " +
                        std::to_string(row.Integer(5)));
    }
    std::vector<std::string> expected = {"Late 10/01/07 09:05 125", "Middle noon 03/05/07 10:30 3600",
                                         "Middle morning 03/05/07 09:05 61", "Early 12/31/06 23:59 0"};
    EXPECT_EQ(lines, expected);

    // The Query dialog's date range, dates as the user types them.
    auto names = [&](const std::string& filter) {
        std::vector<std::string> out;
        for (auto& r : Read("select name from calllog " + where + filter + " order by calldate, calltime", 1))
            out.push_back(r[0]);
        return out;
    };
    EXPECT_EQ(names(" and calldate >= '3/5/2007'  and calldate <= '3/5/2007'"),
              (std::vector<std::string>{"Middle morning", "Middle noon"}));
    EXPECT_EQ(names(" and calldate >= '1/1/2007'"),
              (std::vector<std::string>{"Middle morning", "Middle noon", "Late"}));
    EXPECT_EQ(names(" and name like 'Middle%'"), (std::vector<std::string>{"Middle morning", "Middle noon"}));
    // Dates typed as the list shows them (two-digit years), and the other
    // filters and orders of the Call Log.
    EXPECT_EQ(names(" and calldate >= '03/05/07'  and calldate <= '10/01/07'"),
              (std::vector<std::string>{"Middle morning", "Middle noon", "Late"}));
    EXPECT_EQ(names(" and calldate <= '12/31/06'"), (std::vector<std::string>{"Early"}));
    EXPECT_EQ(names(" and phnum like '3%'"), (std::vector<std::string>{"Middle morning"}));
    auto ordered = [&](const std::string& order) {
        std::vector<std::string> out;
        for (auto& r : Read("select name, phnum, calldate, calltime, calllen from calllog " + where + " " + order, 5))
            out.push_back(r[1]);
        return out;
    };
    EXPECT_EQ(ordered(" order by name"), (std::vector<std::string>{"2", "1", "3", "4"}));
    EXPECT_EQ(ordered(" order by phnum"), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Reads a company, a person and a company's numbers. Id 201 occurs in phonenumbers under both
// entity types, so an id alone does not identify the owner of a number.
TEST_P(SchemaTest, EntityNameAndNumbers) {
    // The main application keeps these tables; staff accounts only read them.
    std::string error;
    ASSERT_TRUE(
        database.RunAsOwner({"insert into company (id, name) values (201, 'Bell''s Bakery')",
                             "insert into persons (id, firstname, lastname, middle, honorific) "
                             "values (101, 'Ada', 'Lindqvist', 'M', 'Dr.')",
                             "insert into phonenumbers (id, entitytype, numbertype, areacode, localnumber, extension, "
                             "description) values (201, '$COM$', 1, '503', '5550133', '', 'Shop')",
                             "insert into phonenumbers (id, entitytype, numbertype, areacode, localnumber, extension, "
                             "description) values (201, '$COM$', 2, '503', '5550134', '7', 'Office')",
                             "insert into phonenumbers (id, entitytype, numbertype, areacode, localnumber, extension, "
                             "description) values (201, '$PER$', 2, '999', '9999999', '', 'not the company')"},
                            &error))
        << error;
    EXPECT_EQ(Single("select name from company where id = 201"), "Bell's Bakery");
    EXPECT_EQ(Read("select firstname, lastname,middle, honorific from persons where id = 101", 4),
              (std::vector<std::vector<std::string>>{{"Ada", "Lindqvist", "M", "Dr."}}));
    // Both conditions are needed: without the entitytype test the '$PER$' row with the same id
    // would come back as a third number.
    auto numbers = Read(
        "select numbertype, areacode, localnumber, extension, description from phonenumbers "
        "where id = 201 and entitytype = '$COM$'",
        5);
    ASSERT_EQ(numbers.size(), 2u);
    // No order is asked for, so both sequences of the two rows are accepted by joining their
    // descriptions.
    EXPECT_EQ(numbers[0][4] + numbers[1][4] == "ShopOffice" || numbers[0][4] + numbers[1][4] == "OfficeShop", true);
}

// Stores one setting, reads it back by user and key, then tries the same pair again and expects
// the table to refuse it.
TEST_P(SchemaTest, UserSettingsAreKeyedByUserAndKey) {
    Write("insert into usersettings (staff_rep, setting_key, setting_value) values ('" + SqlEscapeText(User()) +
          "', 'SpeedDial0', 'Home~Me~5551234~')");
    EXPECT_EQ(Single("select setting_value from usersettings where staff_rep = '" + SqlEscapeText(User()) +
                     "' and setting_key = 'SpeedDial0'"),
              "Home~Me~5551234~");
    // The same key twice for one user is refused (and shown, as every failure is).
    struct AnyBox : win::Prompter {
        // Keeps each text and answers OK. The boxes script is given exact texts, while the error
        // number and wording here depend on the backend.
        std::vector<std::string> shown;
        int Ask(win::HWND, const std::string& text, const std::string&, win::UINT) override {
            shown.push_back(text);
            return win::IDOK;
        }
    } any;
    // The prompter is a local object, so the scripted one has to be put back before this test
    // returns.
    win::SetPrompter(&any);
    std::string dup = "insert into usersettings (staff_rep, setting_key, setting_value) values ('" +
                      SqlEscapeText(User()) + "', 'SpeedDial0', 'x')";
    // EXPECT and not ASSERT: a fatal failure would leave the test here, with the prompter still
    // pointing at the local object.
    EXPECT_NE(cursor->ExecuteStatement(dup.c_str()), 0);
    win::SetPrompter(boxes);
    ASSERT_EQ(any.shown.size(), 1u);
    // rfind with position 0 tests for a prefix; the number and text after it may differ between
    // the backends.
    EXPECT_EQ(any.shown[0].rfind("Database Error #", 0), 0u) << any.shown[0];
}

// A call log the size of a busy year, written by the owner in one
// statement: half of it the user's, every fourth of those from one
// frequent caller, the rest from numbers seen once; no statistics gathered.
// Calls 840 apart fall on the same date and time, and have the same name.
void SchemaTest::FillCallLog() {
    const std::string u = SqlQuoteText(User());
    // Dates and times as the dialer writes them; a server converts them.
    const bool pg = GetParam() == Backend::kPostgres;
    const std::string date = std::string(pg ? "cast(" : "") +
                             "((i % 12) + 1) || '/' || ((i % 28) + 1) || '/' || (2000 + i % 20)" +
                             (pg ? " as date)" : "");
    const std::string time = std::string(pg ? "cast(" : "") + "(i % 24) || ':' || (i % 60)" + (pg ? " as time)" : "");
    std::string error;
    ASSERT_TRUE(database.RunAsOwner(
        {"insert into calllog (staff_rep, name, phnum, calldate, calltime, calllen) "
         "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
         std::to_string(kFilledCalls) + ") select case when i % 2 = 0 then " + u +
         " else 'FRONTDESK' end, 'Caller ' || (i % 840), case when i % 8 = 0 then '" + kFrequentCaller +
         "' else '612' || (5550000 + i) end, " + date + ", " + time + ", i % 600 from n"},
        &error))
        << error;
}

std::string SchemaTest::Plan(const std::string& statement) {
    std::string all;
    if (GetParam() == Backend::kSqlite) {
        for (auto& r : Read("explain query plan " + statement, 4)) all += r[3] + "\n";
    } else {
        for (auto& r : Read("explain " + statement, 1)) all += r[0] + "\n";
    }
    return all;
}

// The planner must take the caller index on a database that has never had
// its statistics gathered (as a dialer's is until its first close): the
// index on the user alone would read every call of the user's.
TEST_P(SchemaTest, TheCallerLookupTakesItsIndexWithoutStatistics) {
    ASSERT_NO_FATAL_FAILURE(FillCallLog());
    const bool sqlite = GetParam() == Backend::kSqlite;
    if (sqlite) {
        ASSERT_EQ(Single("select count(*) from sqlite_master where name = 'sqlite_stat1'"), "0");
    }
    const std::string lookup = records::CallerNameStatement(kFrequentCaller, User());
    for (int pass = 0; pass < 2; ++pass) {
        const std::string plan = Plan(lookup);
        EXPECT_NE(plan.find("calllog_caller"), std::string::npos) << plan;
        EXPECT_EQ(plan.find(sqlite ? "TEMP B-TREE" : "Sort"), std::string::npos) << plan;  // no sort step
        std::string name = "NETWORK";
        ASSERT_TRUE(records::LookUpCallerName(*cursor, kFrequentCaller, &name));
        // The newest of the frequent caller's calls (calls at the same
        // moment have the same name).
        EXPECT_EQ(name, Read("select name from calllog where phnum = '" + std::string(kFrequentCaller) +
                                 "' and staff_rep = " + SqlQuoteText(User()) + " order by calldate, calltime",
                             1)
                            .back()[0]);
        // Then with the statistics the dialer gathers as it closes.
        cursor->KeepStatisticsCurrent();
    }
    if (sqlite) {
        EXPECT_EQ(Single("select count(*) from sqlite_master where name = 'sqlite_stat1'"), "1");
    }
}

// The Call Log reads a page of its list at a time: in each order an index
// gives the page without sorting the user's calls.
TEST_P(SchemaTest, EachOrderOfTheCallListReadsItsPageFromAnIndex) {
    const bool sqlite = GetParam() == Backend::kSqlite;
    if (!sqlite) {
        // A tiny table is cheaper to scan and sort; ask for the plan a large one gets.
        Write("set enable_seqscan = off");
        Write("set enable_bitmapscan = off");
        Write("set enable_sort = off");
    }
    const struct {
        const char* order;
        const char* index;
    } cases[] = {
        {" order by calldate desc, calltime desc", "calllog_staff_date"},
        {" order by name", "calllog_staff_name"},
        {" order by phnum", "calllog_caller"},
    };
    for (const auto& c : cases) {
        const std::string plan = Plan(
            "select name, phnum, calldate, calltime, calllen from calllog  where staff_rep = " + SqlQuoteText(User()) +
            " " + c.order + " limit 128 offset 256");
        EXPECT_NE(plan.find(c.index), std::string::npos) << plan;
        EXPECT_EQ(plan.find(sqlite ? "TEMP B-TREE" : "Sort"), std::string::npos) << plan;
    }
}

// The row policy must not hide from the planner who the staff member is:
// a condition on staff_rep it cannot evaluate halves its estimate of the
// user's rows, and on a large log that turns the owner's backward index
// scan into a scan of the table and a sort on disk.
TEST_P(SchemaTest, TheStaffMembersRowsAreEstimatedAsTheOwnersAre) {
    if (GetParam() != Backend::kPostgres) GTEST_SKIP() << "row policies are PostgreSQL's";
    ASSERT_NO_FATAL_FAILURE(FillCallLog());
    std::string error;
    ASSERT_TRUE(database.RunAsOwner({"analyze calllog"}, &error)) << error;
    const std::string plan =
        Plan("select name, phnum, calldate, calltime, calllen from calllog  where staff_rep = " + SqlQuoteText(User()) +
             " order by calldate desc, calltime desc");
    // The estimate of the rows the statement returns; the user has half the log.
    const std::size_t at = plan.find("rows=");
    ASSERT_NE(at, std::string::npos) << plan;
    const double estimate = std::stod(plan.substr(at + std::strlen("rows=")));
    EXPECT_GT(estimate, 0.8 * kFilledCalls / 2) << plan;
    EXPECT_LT(estimate, 1.2 * kFilledCalls / 2) << plan;
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
