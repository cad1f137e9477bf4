// SPDX-License-Identifier: GPL-3.0-or-later
// Log-ins and the reach of each staff member, on real databases: a log-in
// is used exactly as given, and on PostgreSQL a staff role reaches only its
// own rows whatever statement it sends.
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "database/sql_cursor_testing.h"
#include "tests/support/backend_database.h"

namespace {

using qdtest::Backend;
using qdtest::Single;
using qdtest::Write;

// Adds nothing to its base; a separate name lets the log-in test run on both backends while the
// row tests below run on a server alone.
class LogInTest : public qdtest::BackendTest {};

// A good log-in comes first, so that there is a remembered password to fall back on. The short one
// must then fail by itself and also leave nothing for a cursor without arguments to use.
TEST_P(LogInTest, AOneCharacterPasswordNeverBorrowsTheRememberedOne) {
    const std::string user = database.AddAccount("alice", "secret");
    {
        CSqlCursor first(database.Name().c_str(), user.c_str(), "secret");
        ASSERT_TRUE(first.IsConnected());
    }
    // Scripted before the constructor runs, since the box comes up during construction. The text
    // shows the database and user names in upper case, whatever case was passed in.
    boxes->Expect(
        "Database Error #401\nThe database name, user name and password need two characters or more "
        "each.\n" +
        UpperAscii(database.Name()) + "/" + UpperAscii(user) + "\n");
    CSqlCursor shortOne(database.Name().c_str(), user.c_str(), "s");
    EXPECT_FALSE(shortOne.IsConnected());
    EXPECT_FALSE(CSqlCursor::LoginValid());
    // Without arguments the cursor depends on the remembered log-in. Had the refused attempt left
    // "secret" in place, this would connect.
    CSqlCursor later;
    EXPECT_FALSE(later.IsConnected());
    EXPECT_TRUE(boxes->Done());
}

INSTANTIATE_TEST_SUITE_P(Backends, LogInTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

// One deleter with two overloads serves both libpq handle types; unique_ptr calls it only for a
// non-null pointer.
struct PgDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
    void operator()(PGresult* r) const { PQclear(r); }
};

class RowSecurityTest : public qdtest::BackendTest {
protected:
    // A staff member's own connection, as psql would make it.
    std::unique_ptr<PGconn, PgDeleter> Connect(const std::string& user, const std::string& password) {
        // libpq sends the role name literally, without the folding that SQL gives an unquoted
        // identifier, so it is lowered here. The cast to unsigned char is needed because tolower
        // is undefined for negative values.
        std::string role = user;
        for (char& c : role) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const PgTarget& server = database.Server();
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        // Pairs up with keys by position, and the null keyword ends the list. A null port makes
        // libpq use its default.
        const char* values[] = {server.host.c_str(),     server.port.empty() ? nullptr : server.port.c_str(),
                                database.Name().c_str(), role.c_str(),
                                password.c_str(),        nullptr};
        std::unique_ptr<PGconn, PgDeleter> c(PQconnectdbParams(keys, values, 0));
        // A failed connect still yields an object holding the error text. This check doesn't stop
        // the test, so the caller asserts the status again before using the connection.
        EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
        return c;
    }
    // The rows a statement returned or touched, or "refused".
    static std::string Run(PGconn* c, const std::string& sql) {
        std::unique_ptr<PGresult, PgDeleter> r(PQexec(c, sql.c_str()));
        ExecStatusType st = PQresultStatus(r.get());
        // For a query this is the first field of the first row, not the number of rows: a count(*)
        // that sees nothing gives "0". The text belongs to the result and is copied into the
        // returned string before the result is cleared.
        if (st == PGRES_TUPLES_OK) return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : "<no row>";
        // An update or delete that matches no visible row still succeeds, and gives "0".
        if (st == PGRES_COMMAND_OK) return PQcmdTuples(r.get());
        // Any error ends up here, so a misspelt statement would also count as refused.
        return "refused";
    }
};

TEST_P(RowSecurityTest, AStaffRoleReachesOnlyItsOwnRows) {
    const std::string alice = database.AddAccount("alice", "secret");
    const std::string bob = database.AddAccount("bob", "other");
    // Quoted SQL literals in upper case, the form in which staff_rep holds the user.
    const std::string a = "'" + UpperAscii(alice) + "'", b = "'" + UpperAscii(bob) + "'";
    {
        CSqlCursor cursor(database.Name().c_str(), alice.c_str(), "secret");
        ASSERT_TRUE(cursor.IsConnected());
        Write(cursor, "insert into dfltphone (staff_rep, ccaccesscode, ccnumber) values (" + a +
                          ", '18005550100', '4111222233334444')");
        Write(cursor, "insert into usersettings (staff_rep, setting_key, setting_value) values (" + a +
                          ", 'SpeedDial0', 'Home~~5550100~')");
        Write(cursor, "insert into calllog (staff_rep, name, phnum, calldate, calltime) values (" + a +
                          ", 'Ann', '6125550123', '3/5/2007', '9:5')");
    }
    auto other = Connect(bob, "OTHER");
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK);
    // The order matters, as each statement commits on its own and the later ones build on the
    // earlier. Rows hidden by a policy are skipped silently, hence "0"; writing a row under
    // another name is an error, hence "refused". Changing staff_rep to alice's therefore gives "0"
    // while bob has no row, and "refused" once he has inserted one, which leaves his count at 1.
    struct Case {
        std::string sql, result;
    } cases[] = {
        {"select count(*) from dfltphone", "0"},
        {"select count(*) from usersettings", "0"},
        {"select count(*) from calllog", "0"},
        {"update dfltphone set ccnumber = '0000'", "0"},
        {"update usersettings set setting_value = 'x'", "0"},
        {"delete from usersettings", "0"},
        {"insert into usersettings (staff_rep, setting_key, setting_value) values (" + a +
             ", 'SpeedDial1', 'Evil~~5559999~')",
         "refused"},
        {"insert into dfltphone (staff_rep, ccnumber) values (" + a + "|| ' ', '1')", "refused"},
        {"insert into calllog (staff_rep, name, phnum, calldate, calltime) values (" + a +
             ", 'x', '1', '3/5/2007', '9:5')",
         "refused"},
        {"update dfltphone set staff_rep = " + a, "0"},
        // The contact tables stay read-only; the own rows are the member's to keep.
        {"delete from persons", "refused"},
        {"insert into dfltphone (staff_rep, ccnumber) values (" + b + ", '1')", "1"},
        {"update dfltphone set staff_rep = " + a + " where staff_rep = " + b, "refused"},
        {"select count(*) from dfltphone", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(other.get(), c.sql), c.result) << c.sql;

    // Drops the log-in remembered from the first cursor, so the checks below start from a fresh
    // one.
    ForgetCursorLoginForTests();
    CSqlCursor cursor(database.Name().c_str(), alice.c_str(), "secret");
    ASSERT_TRUE(cursor.IsConnected());
    // Bob's update and delete had no where clause, so alice's unchanged values show that they
    // never touched her rows.
    EXPECT_EQ(Single(cursor, "select ccnumber from dfltphone where staff_rep = " + a), "4111222233334444");
    EXPECT_EQ(Single(cursor, "select setting_value from usersettings where staff_rep = " + a), "Home~~5550100~");
    // Would be 2 if bob's 'SpeedDial1' row had been stored under alice's name, or 0 if his delete
    // had reached hers.
    EXPECT_EQ(Single(cursor, "select count(*) from usersettings"), "1");
    EXPECT_EQ(Single(cursor, "select count(*) from calllog"), "1");
    EXPECT_EQ(Single(cursor, "select count(*) from dfltphone"), "1");  // not bob's row
}

INSTANTIATE_TEST_SUITE_P(Server, RowSecurityTest, ::testing::Values(Backend::kPostgres), qdtest::BackendName);

}  // namespace
