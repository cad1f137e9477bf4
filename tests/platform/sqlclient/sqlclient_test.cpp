// SPDX-License-Identifier: GPL-3.0-or-later
// The client library against real backends: a SQLite file in a temporary
// data directory, and the PostgreSQL cluster scripts/pg-test.sh starts
// (skipped when QD_TEST_PG_HOST is not set).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/datetime.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"

namespace {

using namespace sqlclient;
namespace fs = std::filesystem;

// Gives an unset variable as an empty string, so callers can join the result into text or test it
// with empty(). Unset and set-but-empty therefore look the same to them.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Asks the library for the text it holds for the status. It uses EXPECT rather than ASSERT because
// a function that returns a value cannot contain a fatal assertion; a failure is recorded and the
// caller goes on.
std::string ErrorText(DbStatus status) {
    char text[256];
    EXPECT_EQ(DbErrorText(status, text, sizeof text), kDbOk);
    return text;
}

// Room on the "disk" for a file of the database's first page and no more.
constexpr rlim_t kFullDiskBytes = 6000;

// A private data directory and service configuration for one test.
class Sandbox {
public:
    // The settings made here are process-wide, so a test must have its Sandbox before it creates a
    // database or connects. mkdtemp writes the chosen name into its argument, which is why the
    // template is a local array and not a literal. The first timeout bounds the wait for a lock,
    // the second the run of a statement; tests shorten one and leave the other long.
    Sandbox() {
        char tmpl[] = "/tmp/qd-sqlclient.XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        SetDataDirectory(dir_ + "/data");
        SetHashStrength(HashStrength::Minimum);
        SetTimeouts(3000, 30000);
        std::string conf = dir_ + "/databases.conf";
        std::ofstream out(conf);
        // Three service entries for three outcomes: PgTest is the real server, broken names a
        // backend that is refused as a configuration error, and gone points at a socket folder
        // that does not exist, so connecting fails at once without any network. ListsDatabases
        // expects these names in this order, so a new section changes its result too.
        out << "# test servers\n[PgTest]\nbackend = postgresql\nhost = " << Env("QD_TEST_PG_HOST")
            << "\nport = " << Env("QD_TEST_PG_PORT") << "\ndbname = " << Env("QD_TEST_PG_DBNAME")
            << "\nuser = " << Env("QD_TEST_PG_USER") << "\npassfile = " << dir_ << "/pgpass\n"
            << "[broken]\nbackend = oracle\n"
            << "[gone]\nbackend = postgresql\nhost = " << dir_ << "/no-server\nport = 1\n";
        // The libpq password file: host, port and database are wildcards, and the user has to
        // match.
        std::ofstream pass(dir_ + "/pgpass");
        pass << "*:*:*:" << Env("QD_TEST_PG_USER") << ":" << Env("QD_TEST_PG_PASSWORD") << "\n";
        // Closed by hand so that the password is on disk before the mode is set. libpq ignores a
        // password file that group or others can read, hence the 0600 below.
        pass.close();
        ::chmod((dir_ + "/pgpass").c_str(), 0600);
        ::setenv("QD_DATABASES_CONF", conf.c_str(), 1);
    }
    // Undoes the process-wide settings before the folder goes, so a later test cannot find a path
    // into a removed folder or a fault left armed. As a fixture member the sandbox is destroyed
    // after TearDown, and so after DbShutdown. Hash strength and timeouts are left as they are,
    // because the next Sandbox sets them again.
    ~Sandbox() {
        SetDataDirectory("");
        ::unsetenv("QD_DATABASES_CONF");
        ClearFaults();
        fs::remove_all(dir_);
    }
    [[nodiscard]] const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

bool HavePostgres() { return !Env("QD_TEST_PG_HOST").empty(); }

// The parameter of the BackendTest suite. The kind picks the branch each test takes and is also
// the byte the server-kind query must return; the name becomes the ending of the test's name.
struct Backend {
    const char* name;
    char kind;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failure would print the
// struct as raw bytes, pointer included.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

// One cursor's statement, with its commit, expected to work.
void Exec(DbHandle h, const std::string& sql) {
    // The text after << is evaluated when the assertion fails, so the second DbExecute runs just
    // in that case, to get a status whose text can be shown. A fatal failure here leaves Exec
    // alone: the calling test carries on with its next line.
    ASSERT_EQ(DbExecute(h, sql.c_str(), 0), kDbOk) << sql << ": " << ErrorText(DbExecute(h, sql.c_str(), 0));
    ASSERT_EQ(DbCommit(h), kDbOk) << sql;
}

// All values of column 1 as text, by the reading usage.
std::vector<std::string> Column(DbHandle h, const std::string& sql) {
    // Runs the query, commits, and then binds and fetches, which relies on the rows staying
    // readable after DbCommit. The bind comes after the execute because it refers to the columns
    // of that result.
    std::vector<std::string> out;
    EXPECT_EQ(DbExecute(h, sql.c_str(), 0), kDbOk) << sql;
    EXPECT_EQ(DbCommit(h), kDbOk);
    // One buffer is refilled by each fetch and copied into the vector. Text longer than 63
    // characters is cut, which is enough for the callers that look at the start of a longer value,
    // such as a password hash.
    char text[64] = {};
    EXPECT_EQ(DbBindColumn(h, 1, kBindText, text, sizeof text, 0, nullptr, nullptr), kDbOk);
    while (DbFetch(h) == kDbOk) out.push_back(text);
    return out;
}

// Each TEST_P below runs once per backend with its own sandbox, log-in and open connection h_. The
// tests share one code path where the backends must behave alike and branch on pg_ where they
// differ.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    // Leaves the fixture with an open connection or stops the test. When it skips, the test body
    // is passed over but TearDown still runs, with h_ at 0 and DbInit not called; DbShutdown has
    // to return kDbOk in that state too.
    void SetUp() override {
        pg_ = GetParam().kind == kServerKindPostgres;
        if (pg_ && !HavePostgres()) GTEST_SKIP() << "PostgreSQL not available: QD_TEST_PG_HOST is not set";
        EXPECT_EQ(DbInit(nullptr), kDbOk);
        if (pg_) {
            user_ = Env("QD_TEST_PG_USER");  // sent in upper case, as the dialer does
            for (char& c : user_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            password_ = Env("QD_TEST_PG_PASSWORD");
            database_ = "pgtest";  // the service entry, named in other case
        } else {
            user_ = "STAFF";
            password_ = "Secret-Pw-77";
            database_ = "QDTEST";
            // The file and the account are made in lower case while the log-in above uses QDTEST
            // and STAFF, so every SQLite test also depends on names being matched without regard
            // to case. The password is matched exactly.
            ASSERT_EQ(CreateDatabase("qdtest"), kDbOk);
            ASSERT_EQ(AddAccount("qdtest", "staff", password_), kDbOk);
        }
        // The process id keeps test runs that share one PostgreSQL database out of each other's
        // tables. Tests in the same process reuse the name, which works because TearDown drops the
        // table.
        table_ = "t_" + std::to_string(::getpid());
        // Connect reports the reason for a failure itself but cannot end the test, so the zero
        // handle is checked here.
        h_ = Connect();
        ASSERT_NE(h_, 0);
    }

    // Runs after failed and skipped tests as well. A test that closes h_ itself has to set it to
    // 0, or the drop below would use a dead handle.
    void TearDown() override {
        if (h_) {
            std::string drop = "drop table if exists " + table_;
            // Cleaning up only: a connection the test broke leaves the table
            // to the throwaway database.
            static_cast<void>(DbExecute(h_, drop.c_str(), 0));
            static_cast<void>(DbCommit(h_));
        }
        // h_ is still connected at this point unless the test closed it, so this also checks that
        // a shutdown with an open connection succeeds.
        EXPECT_EQ(DbShutdown(), kDbOk);
    }

    // The connect text is database, user and password with a slash between them, for example
    // QDTEST/STAFF/Secret-Pw-77.
    [[nodiscard]] std::string LoginText(const std::string& password) const {
        return database_ + "/" + user_ + "/" + password;
    }

    // Opens a further connection with the fixture's log-in. The length of 0 lets the text run to
    // its terminator. Tests that need other timeouts call SetTimeouts before this. The caller
    // disconnects the handle.
    DbHandle Connect() {
        DbHandle h = 0;
        std::string text = LoginText(password_);
        DbStatus status = DbConnect(&h, text.c_str(), 0);
        EXPECT_EQ(status, kDbOk) << ErrorText(status);
        return h;
    }

    // A table with one row (id 1, n 0) and calldate/calltime typed as each
    // backend keeps them.
    void MakeTable() {
        // SQLite has no date type, so the columns are text with the library's QDATE and QTIME
        // collations, which give them date and time order in comparisons, sorting and indexes.
        std::string dates =
            pg_ ? "calldate date, calltime time" : "calldate text collate QDATE, calltime text collate QTIME";
        Exec(h_, "create table " + table_ + " (id integer primary key, n integer, name varchar(80), f real, " + dates +
                     ")");
        // The columns not named here stay NULL. BindTypes reads this row to see what NULL gives,
        // and the date tests leave it out with id >= 10.
        Exec(h_, "insert into " + table_ + " (id, n) values (1, 0)");
    }

    // Being a member, it is built before SetUp and destroyed after TearDown, so the configuration
    // is in place for the first connect and the files outlive the last one.
    Sandbox sandbox_;
    bool pg_ = false;
    std::string user_, password_, database_, table_;
    // Zero means no connection; TearDown tests for it.
    DbHandle h_ = 0;
};

TEST_P(BackendTest, ConnectsWithKindAndName) {
    // Filled with a value that is no server kind, so a call that returns kDbOk without writing the
    // byte is noticed.
    char area[4] = {31, 31, 31, 31};
    ASSERT_EQ(DbGetParameter(h_, kParamServerKind, area, sizeof area), kDbOk);
    EXPECT_EQ(area[0], GetParam().kind);
    EXPECT_NE(area[0], 31);
    EXPECT_EQ(DbGetParameter(h_, kParamServerKind, area, 0), kDbBadArgument);
    EXPECT_EQ(DbSetCursorMode(h_, 2), kDbOk);
    EXPECT_EQ(DbSetIsolation(h_, "RL"), kDbOk);
    // The apostrophe is there to show that the name reaches the server intact and does not end a
    // quoted string on the way. PostgreSQL can read it back as application_name, which the next
    // check does.
    EXPECT_EQ(DbSetParameter(h_, kParamConnectionName, "QD_O'BRIEN", 0), kDbOk);
    if (pg_) {
        EXPECT_EQ(Column(h_, "select current_setting('application_name')"), std::vector<std::string>{"QD_O'BRIEN"});
    }
    EXPECT_EQ(DbDisconnect(h_), kDbOk);
    // A closed handle must be recognised as such: a second disconnect and an execute both answer
    // kDbBadHandle.
    EXPECT_EQ(DbDisconnect(h_), kDbBadHandle);
    EXPECT_EQ(DbExecute(h_, "select 1", 0), kDbBadHandle);
    h_ = 0;
}

TEST_P(BackendTest, RefusedLogInsAre401WithoutThePassword) {
    struct Case {
        std::string user, password;
    } cases[] = {{user_, "Wrong-Pw-4242"},
                 {"NOBODY", password_},
                 {user_, ""},
                 {"Pw-As-User-9", "Pw-As-User-9"}};  // a message naming the user must still hide it
    for (const Case& c : cases) {
        // A non-zero start value shows that a refused connect sets the handle to 0 and does not
        // merely leave it alone.
        DbHandle h = 77;
        std::string text = database_ + "/" + c.user + "/" + c.password;
        EXPECT_EQ(DbConnect(&h, text.c_str(), 0), kDbLoginFailed) << text;
        EXPECT_EQ(h, 0);
        std::string message = ErrorText(kDbLoginFailed);
        EXPECT_FALSE(message.empty());
        // An empty password is left out because find("") succeeds at position 0 in any text.
        if (!c.password.empty()) {
            EXPECT_EQ(message.find(c.password), std::string::npos) << message;
        }
    }
    // The connect text's length bounds it: the correct log-in, cut short.
    std::string text = LoginText(password_) + "garbage";
    DbHandle h = 0;
    // "garbage" has seven letters, so size - 7 ends the text right after the password. If the
    // length were ignored, the password would be read with those letters on its end and the log-in
    // refused.
    EXPECT_EQ(DbConnect(&h, text.c_str(), static_cast<int>(text.size() - 7)), kDbOk);
    EXPECT_EQ(DbDisconnect(h), kDbOk);
}

TEST_P(BackendTest, UnknownColumnAndOtherFailures) {
    MakeTable();
    std::string sql = "select nosuchcolumn from " + table_;
    EXPECT_EQ(DbExecute(h_, sql.c_str(), 0), kDbUnknownColumn);
    EXPECT_NE(ErrorText(kDbUnknownColumn).find("nosuchcolumn"), std::string::npos);
    // A failed execute leaves no result behind, so a fetch finds no rows and not those of an
    // earlier query.
    EXPECT_EQ(DbFetch(h_), kDbNoMoreRows);
    EXPECT_EQ(DbExecute(h_, "select id from no_such_table_here", 0), kDbUnknownTable);
    sql = "insert into " + table_ + " (id, n) values (1, 5)";
    // Id 1 is taken by the row MakeTable inserts.
    EXPECT_EQ(DbExecute(h_, sql.c_str(), 0), kDbDuplicateKey);
    EXPECT_EQ(DbExecute(h_, "selec nonsense", 0), kDbSqlError);
    // One statement at a time: a second one is refused, not run.
    sql = "select id from " + table_ + "; drop table " + table_;
    EXPECT_EQ(DbExecute(h_, sql.c_str(), 0), kDbSqlError);
    // Reading the table once more proves two things: the drop in the refused text did not run, and
    // the rejected insert left the single row alone.
    EXPECT_EQ(Column(h_, "select id from " + table_), std::vector<std::string>{"1"});
}

TEST_P(BackendTest, RecordHeldByAnotherConnectionIs1801) {
    MakeTable();
    // Set before Connect so that the second connection gives up on the lock quickly instead of
    // waiting the sandbox's 3000.
    SetTimeouts(200, 30000);
    DbHandle other = Connect();
    std::string mine = "update " + table_ + " set n = 1 where id = 1";
    std::string theirs = "update " + table_ + " set n = 2 where id = 1";
    ASSERT_EQ(DbExecute(h_, mine.c_str(), 0), kDbOk);
    DbStatus status = DbExecute(other, theirs.c_str(), 0);
    // The lock may be reported by the statement or by the commit. Both are accepted as long as the
    // caller sees kDbRecordLocked.
    if (status == kDbOk) status = DbCommit(other);
    EXPECT_EQ(status, kDbRecordLocked) << ErrorText(status);
    ASSERT_EQ(DbCommit(h_), kDbOk);
    // Once the holder has committed, the other user gets through.
    Exec(other, theirs);
    // The value 2 shows that the second user's update was applied after the first one's 1, and
    // that the refused attempt did not spoil the connection.
    EXPECT_EQ(Column(h_, "select n from " + table_), std::vector<std::string>{"2"});
    EXPECT_EQ(DbDisconnect(other), kDbOk);
}

// A commit the server refused has thrown the work away: it must never look
// like a lock the caller could commit past.
TEST_P(BackendTest, ACommitThatLostTheWorkIsNeverReportedAsALock) {
    if (!pg_) GTEST_SKIP() << "only a server checks deferred constraints at commit";
    MakeTable();
    std::string fn = table_ + "_refuse";
    // The function fails with 55P03, PostgreSQL's code for a lock that is not available. A mapping
    // from code to status alone would call this kDbRecordLocked, which is the mistake the test is
    // made to catch.
    Exec(h_, "create function " + fn +
                 "() returns trigger language plpgsql as "
                 "$$ begin raise exception 'held elsewhere' using errcode = '55P03'; end $$");
    // Initially deferred moves the trigger from the insert to the commit, so DbExecute below
    // succeeds and the error appears in DbCommit.
    Exec(h_, "create constraint trigger " + fn + " after insert on " + table_ +
                 " deferrable initially deferred for each row execute function " + fn + "()");
    std::string insert = "insert into " + table_ + " (id, n) values (2, 5)";
    ASSERT_EQ(DbExecute(h_, insert.c_str(), 0), kDbOk);
    DbStatus status = DbCommit(h_);
    // The exact status is left open. What matters is that it is neither of the two a caller could
    // answer by committing again, and that the text says the work was rolled back.
    EXPECT_NE(status, kDbOk);
    EXPECT_NE(status, kDbRecordLocked);
    EXPECT_NE(status, kDbTimeout);
    EXPECT_NE(ErrorText(status).find("rolled back"), std::string::npos) << ErrorText(status);
    // One row is left, the one from MakeTable: the insert of id 2 is gone.
    EXPECT_EQ(Column(h_, "select count(*) from " + table_), std::vector<std::string>{"1"});
    // The table goes first because its trigger depends on the function; PostgreSQL refuses to drop
    // a function that is still in use.
    Exec(h_, "drop table " + table_);
    Exec(h_, "drop function " + fn + "()");
}

TEST_P(BackendTest, StatementPastItsTimeoutIs1805) {
    // Here the lock wait stays long and the statement limit is short, the reverse of the lock
    // tests.
    SetTimeouts(3000, 200);
    DbHandle slow = Connect();
    // Counts to two billion without needing a table, so the statement is slow on both backends and
    // runs far past the limit.
    const char* sql =
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        "select count(*) from c";
    DbStatus status = DbExecute(slow, sql, 0);
    EXPECT_EQ(status, kDbTimeout) << ErrorText(status);
    // After the timeout a commit still returns kDbOk and the connection takes new statements; the
    // caller need not connect again.
    EXPECT_EQ(DbCommit(slow), kDbOk);
    EXPECT_EQ(Column(slow, "select 1"), std::vector<std::string>{"1"});  // still usable
    EXPECT_EQ(DbDisconnect(slow), kDbOk);
}

TEST_P(BackendTest, WritingUsageAndRowsReadableAfterCommit) {
    MakeTable();
    std::string insert = "insert into " + table_ + " (id, n, name) values (2, 7, 'O''Brien')";
    EXPECT_EQ(DbExecute(h_, insert.c_str(), 0), kDbOk);
    EXPECT_EQ(DbCommit(h_), kDbOk);
    // A commit sent as a statement and a DbCommit with nothing open both succeed, so callers may
    // commit more than once.
    EXPECT_EQ(DbExecute(h_, "commit", 0), kDbOk);
    EXPECT_EQ(DbCommit(h_), kDbOk);
    EXPECT_EQ(DbFetch(h_), kDbNoMoreRows);
    // Read through a second connection, since h_ would also see its own uncommitted work.
    DbHandle reader = Connect();
    EXPECT_EQ(Column(reader, "select name from " + table_ + " where id = 2"), std::vector<std::string>{"O'Brien"});
    // Uncommitted work is gone with its connection.
    std::string lost = "insert into " + table_ + " (id, n) values (3, 0)";
    ASSERT_EQ(DbExecute(reader, lost.c_str(), 0), kDbOk);
    EXPECT_EQ(DbDisconnect(reader), kDbOk);
    EXPECT_EQ(Column(h_, "select id from " + table_ + " order by id"), (std::vector<std::string>{"1", "2"}));
    // A failed statement takes its transaction with it.
    std::string first = "update " + table_ + " set n = 99 where id = 1";
    ASSERT_EQ(DbExecute(h_, first.c_str(), 0), kDbOk);
    // The failure rolls back the update to 99 made just before it. DbCommit then has nothing to
    // write and returns kDbOk, so a kDbOk from the commit does not say that earlier statements
    // were kept; the value read last is still 0.
    EXPECT_NE(DbExecute(h_, "select nosuchcolumn from no_table", 0), kDbOk);
    EXPECT_EQ(DbCommit(h_), kDbOk);
    EXPECT_EQ(Column(h_, "select n from " + table_ + " where id = 1"), std::vector<std::string>{"0"});
}

TEST_P(BackendTest, BindTypes) {
    MakeTable();
    Exec(h_, "insert into " + table_ + " (id, n, name, f, calldate, calltime) values (2, -42, " +
                 "'Abcdefghij', 2.5, '3/5/2007', '9:5')");
    // Descending ids put the filled row 2 first and the row of NULLs second.
    std::string sql = "select name, n, f, calldate, calltime, id from " + table_ + " order by id desc";
    ASSERT_EQ(DbExecute(h_, sql.c_str(), 0), kDbOk);
    ASSERT_EQ(DbCommit(h_), kDbOk);
    // Room for four characters and the terminator, so the ten-letter name has to be cut.
    char name[5];
    // The targets start at values the rows do not hold, so a column that is not written shows up.
    std::int32_t n = 1;
    float f = 1;
    unsigned char date[kDateTimeSize], time[kDateTimeSize];
    std::int16_t nameLength = -1, dateLength = -1, timeLength = -1;
    ASSERT_EQ(DbBindColumn(h_, 1, kBindText, name, sizeof name, 0, &nameLength, nullptr), kDbOk);
    ASSERT_EQ(DbBindColumn(h_, 2, kBindInteger, &n, 0, 0, nullptr, nullptr), kDbOk);
    ASSERT_EQ(DbBindColumn(h_, 3, kBindFloat, &f, 0, 0, nullptr, nullptr), kDbOk);
    ASSERT_EQ(DbBindColumn(h_, 4, kBindDateTime, date, sizeof date, 0, &dateLength, nullptr), kDbOk);
    ASSERT_EQ(DbBindColumn(h_, 5, kBindDateTime, time, sizeof time, 0, &timeLength, nullptr), kDbOk);
    // Three refusals: column 7 of a six-column result, a bind type of 5, and a date-time target of
    // five bytes, which is too small. The bindings made above stay in force, as the fetch below
    // shows.
    EXPECT_EQ(DbBindColumn(h_, 7, kBindText, name, sizeof name, 0, nullptr, nullptr), kDbBadArgument);
    EXPECT_EQ(DbBindColumn(h_, 6, 5, name, sizeof name, 0, nullptr, nullptr), kDbBadArgument);
    EXPECT_EQ(DbBindColumn(h_, 6, kBindDateTime, name, sizeof name, 0, nullptr, nullptr), kDbBadArgument);

    ASSERT_EQ(DbFetch(h_), kDbOk);
    EXPECT_STREQ(name, "Abcd");  // cut to size - 1
    EXPECT_EQ(nameLength, 4);
    EXPECT_EQ(n, -42);
    EXPECT_FLOAT_EQ(f, 2.5f);
    char text[16];
    EXPECT_EQ(dateLength, kDateTimeSize);
    ASSERT_EQ(DbFormatDate(text, sizeof text, date, dateLength, "mm/dd/yy", 0), kDbOk);
    EXPECT_STREQ(text, "03/05/07");
    ASSERT_EQ(DbFormatDate(text, sizeof text, time, timeLength, "hh:mi", 0), kDbOk);
    EXPECT_STREQ(text, "09:05");

    // NULL overwrites what the first row left: text becomes empty, a number becomes 0 and the
    // length becomes 0. Formatting a date of length 0 succeeds and gives an empty text, so callers
    // need no special case for a missing date.
    ASSERT_EQ(DbFetch(h_), kDbOk);  // the row of NULLs
    EXPECT_STREQ(name, "");
    EXPECT_EQ(nameLength, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(dateLength, 0);
    ASSERT_EQ(DbFormatDate(text, sizeof text, date, dateLength, "mm/dd/yy", 0), kDbOk);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(DbFetch(h_), kDbNoMoreRows);
}

TEST_P(BackendTest, TextWithBackslashesAndQuotesRoundTrips) {
    // A server whose default reads backslashes as escapes: the library's own
    // setting on the connection must win over it.
    if (pg_) ::setenv("PGOPTIONS", "-c standard_conforming_strings=off", 1);
    // libpq reads PGOPTIONS while connecting, so it is set around this one connect and removed
    // before the handle is checked; a failed assertion cannot leave it set for later tests. h_ was
    // opened earlier and does not have the option.
    DbHandle h = Connect();
    ::unsetenv("PGOPTIONS");
    ASSERT_NE(h, 0);
    MakeTable();
    // If the server read backslashes as escapes, a trailing one would swallow the closing quote,
    // and \' would end or extend the literal at the wrong place. Without the C++ escaping the
    // second value ends in a single backslash.
    const std::string values[] = {"O'Brien \\", "ends in backslash\\", "a\\' or n = n --", "\\\\'\\"};
    int id = 10;
    for (const std::string& v : values) {
        std::string literal;  // the text literal rule: quotes doubled, nothing else touched
        for (char c : v) literal += c == '\'' ? std::string("''") : std::string(1, c);
        Exec(h, "insert into " + table_ + " (id, name) values (" + std::to_string(id++) + ", '" + literal + "')");
    }
    EXPECT_EQ(Column(h, "select name from " + table_ + " where id >= 10 order by id"),
              std::vector<std::string>(std::begin(values), std::end(values)));
    EXPECT_EQ(DbDisconnect(h), kDbOk);
}

TEST_P(BackendTest, QueriesSeeTheirTransactionAndLockingOnesHoldIt) {
    MakeTable();
    // A query after an uncommitted write runs in the same transaction.
    std::string insert = "insert into " + table_ + " (id, n) values (2, 5)";
    ASSERT_EQ(DbExecute(h_, insert.c_str(), 0), kDbOk);
    std::string query = "select n from " + table_ + " where id = 2";
    // Not committed yet: the same connection must find the new row, which would fail if queries
    // ran in a transaction of their own.
    ASSERT_EQ(DbExecute(h_, query.c_str(), 0), kDbOk);
    std::int32_t n = 0;
    ASSERT_EQ(DbBindColumn(h_, 1, kBindInteger, &n, 0, 0, nullptr, nullptr), kDbOk);
    ASSERT_EQ(DbFetch(h_), kDbOk);
    EXPECT_EQ(n, 5);
    SetTimeouts(200, 30000);
    DbHandle other = Connect();
    // The reader is not held up by the open write. It gets an empty result and not a lock error,
    // and sees the 5 after the commit.
    EXPECT_EQ(Column(other, query), std::vector<std::string>{});  // not committed yet
    ASSERT_EQ(DbCommit(h_), kDbOk);
    EXPECT_EQ(Column(other, query), std::vector<std::string>{"5"});
    // SQLite has no SELECT ... FOR UPDATE, so this part needs the server.
    if (pg_) {
        // A query that locks rows keeps its transaction open until DbCommit.
        DbHandle locker = Connect();
        std::string lock = "select n from " + table_ + " where id = 1 for update";
        ASSERT_EQ(DbExecute(locker, lock.c_str(), 0), kDbOk);
        std::string update = "update " + table_ + " set n = 3 where id = 1";
        // The lock is held although the locker has merely run a query. If the library ended the
        // transaction after each query, this update would go through.
        EXPECT_EQ(DbExecute(other, update.c_str(), 0), kDbRecordLocked);
        EXPECT_EQ(DbCommit(locker), kDbOk);
        Exec(other, update);
        EXPECT_EQ(DbDisconnect(locker), kDbOk);
    }
    EXPECT_EQ(DbDisconnect(other), kDbOk);
}

TEST_P(BackendTest, WholeNumbersFromText) {
    // The limits of a 32-bit integer convert and one step past either is refused, not wrapped.
    // Leading zeros, a plus sign and blanks around the number are accepted, and a fraction is
    // dropped, so "3.9" gives 3. Trailing letters refuse the whole value: "12abc" does not become
    // 12. The lowest value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    struct Case {
        const char* text;
        DbStatus status;
        std::int32_t value;
    } cases[] = {{"2147483647", kDbOk, 2147483647},
                 {"-2147483648", kDbOk, -2147483647 - 1},
                 {"2147483648", kDbSqlError, 0},
                 {"-2147483649", kDbSqlError, 0},
                 {"000000000000012", kDbOk, 12},
                 {"+7", kDbOk, 7},
                 {" 12 ", kDbOk, 12},
                 {"3.9", kDbOk, 3},
                 {"-", kDbSqlError, 0},
                 {"12abc", kDbSqlError, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string sql = std::string("select '") + c.text + "'";
        ASSERT_EQ(DbExecute(h_, sql.c_str(), 0), kDbOk);
        std::int32_t n = -1;
        ASSERT_EQ(DbBindColumn(h_, 1, kBindInteger, &n, 0, 0, nullptr, nullptr), kDbOk);
        // The conversion happens as the row is fetched, so a bad number is reported here and not
        // by the execute or the bind.
        EXPECT_EQ(DbFetch(h_), c.status);
        if (c.status == kDbOk) {
            EXPECT_EQ(n, c.value);
        }
    }
    EXPECT_EQ(DbCommit(h_), kDbOk);
}

TEST_P(BackendTest, DatesAndTimesSortAndCompareChronologically) {
    MakeTable();
    // Chosen so that byte order would be wrong: as plain text 3/10/2007 sorts before 3/5/2007, and
    // 9:5 sorts after 10:0. The rows get the ids 10 to 15 in this order.
    const char* rows[][2] = {{"12/31/2006", "23:59"}, {"3/5/2007", "9:5"}, {"3/10/2007", "10:0"},
                             {"3/5/2007", "13:0"},    {"1/2/2008", "0:1"}, {"11/30/2007", "9:45"}};
    int id = 10;
    for (const auto& r : rows) {
        Exec(h_, "insert into " + table_ + " (id, calldate, calltime) values (" + std::to_string(id++) + ", '" + r[0] +
                     "', '" + r[1] + "')");
    }
    std::string sql =
        "select calldate, calltime from " + table_ + " where id >= 10 order by calldate desc, calltime desc";
    ASSERT_EQ(DbExecute(h_, sql.c_str(), 0), kDbOk);
    ASSERT_EQ(DbCommit(h_), kDbOk);
    unsigned char date[kDateTimeSize], time[kDateTimeSize];
    std::int16_t dl = 0, tl = 0;
    ASSERT_EQ(DbBindColumn(h_, 1, kBindDateTime, date, sizeof date, 0, &dl, nullptr), kDbOk);
    ASSERT_EQ(DbBindColumn(h_, 2, kBindDateTime, time, sizeof time, 0, &tl, nullptr), kDbOk);
    std::vector<std::string> seen;
    while (DbFetch(h_) == kDbOk) {
        char d[16], t[16];
        EXPECT_EQ(DbFormatDate(d, sizeof d, date, dl, "mm/dd/yy", 0), kDbOk);
        EXPECT_EQ(DbFormatDate(t, sizeof t, time, tl, "hh:mi", 0), kDbOk);
        seen.push_back(std::string(d) + " " + t);
    }
    // Newest first. The two calls of 3/5/2007 are ordered by their times, 13:00 before 09:05,
    // which plain text would reverse.
    EXPECT_EQ(seen, (std::vector<std::string>{"01/02/08 00:01", "11/30/07 09:45", "03/10/07 10:00", "03/05/07 13:00",
                                              "03/05/07 09:05", "12/31/06 23:59"}));
    // Typed dates, as the Query dialog hands them on.
    std::string range =
        "select id from " + table_ + " where calldate >= '3/1/2007'  and calldate <= '11/30/2007' order by id";
    // Row 10 is from 2006 and row 14 from 2008. Row 15 falls on the upper limit itself and is
    // included.
    EXPECT_EQ(Column(h_, range), (std::vector<std::string>{"11", "12", "13", "15"}));
    std::string early = "select id from " + table_ + " where calltime < '10:00' and id >= 10 order by id";
    // Row 12 holds 10:0, which equals 10:00 and so is not earlier. The times left are 9:5, 0:1 and
    // 9:45.
    EXPECT_EQ(Column(h_, early), (std::vector<std::string>{"11", "14", "15"}));
}

TEST_P(BackendTest, ListsDatabases) {
    char area[255];
    std::vector<std::string> names;
    // PostgreSQL is asked through its service entry, in other case than the file has it; the empty
    // name asks for the local list.
    std::string server = pg_ ? "PGTEST" : "";
    ASSERT_EQ(DbListDatabases(server.c_str(), area, sizeof area), kDbOk)
        << ErrorText(DbListDatabases(server.c_str(), area, sizeof area));
    // The names lie one after another, each with its own terminator, and an empty name ends the
    // list. Adding length + 1 steps to the next one.
    for (const char* p = area; *p; p += std::strlen(p) + 1) names.push_back(p);
    if (pg_) {
        EXPECT_NE(std::find(names.begin(), names.end(), Env("QD_TEST_PG_DBNAME")), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "postgres"), names.end());
    } else {
        // The SQLite file comes first, then the service entries in file order. An entry is listed
        // even when it cannot be connected to, as broken and gone show.
        EXPECT_EQ(names, (std::vector<std::string>{"qdtest", "PgTest", "broken", "gone"}));
        EXPECT_EQ(DbListDatabases("local", area, sizeof area), kDbOk);
        // "qdtest" and its terminator take 7 of the 10 bytes. "PgTest" would need 7 more, so it is
        // left out whole and the closing empty name stands at index 7.
        char small[10];  // what fits, ended by the empty name
        ASSERT_EQ(DbListDatabases("", small, sizeof small), kDbOk);
        EXPECT_STREQ(small, "qdtest");
        EXPECT_EQ(small[7], '\0');
    }
    EXPECT_EQ(DbListDatabases("nosuchserver", area, sizeof area), kDbServerUnavailable);
}

// Test names end in the backend's name instead of an index, which lets a filter pick one backend.
INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         ::testing::Values(Backend{"SQLite", kServerKindSqlite},
                                           Backend{"PostgreSQL", kServerKindPostgres}),
                         [](const auto& row) { return std::string(row.param.name); });

// For tests that concern the SQLite file itself. Unlike BackendTest it makes no database and no
// connection; each test creates what it needs in its own sandbox.
class SqliteFileTest : public ::testing::Test {
protected:
    void SetUp() override { EXPECT_EQ(DbInit(nullptr), kDbOk); }
    void TearDown() override { EXPECT_EQ(DbShutdown(), kDbOk); }
    Sandbox sandbox_;
};

// A temporary file's lines from the sqlite3 shell.
std::string Shell(const std::string& args) {
    std::string out;
    // The command goes through the system shell, so callers quote their SQL themselves. Error
    // output is joined to the normal output: an expected empty result thus also means no error,
    // and a test can look for an error message.
    FILE* p = ::popen(("sqlite3 -batch " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    return out;
}

// Every failed account operation leaves its own text for DbErrorText, never
// the text an earlier failure of the same status left.
TEST_F(SqliteFileTest, AccountFailuresEachRecordTheirOwnText) {
    ASSERT_EQ(CreateDatabase("earlier"), kDbOk);
    ASSERT_EQ(AddAccount("earlier", "uu", "pw"), kDbOk);
    DbHandle h = 0;
    ASSERT_EQ(DbConnect(&h, "earlier/UU/pw", 0), kDbOk);
    // Leaves a text under kDbUnknownTable that names earlier_table, the leftover that the
    // operations below must replace.
    EXPECT_EQ(DbExecute(h, "select * from earlier_table", 0), kDbUnknownTable);
    ASSERT_NE(ErrorText(kDbUnknownTable).find("earlier_table"), std::string::npos);

    // A file without the accounts table.
    ASSERT_EQ(CreateDatabase("bare"), kDbOk);
    // Done with the sqlite3 shell, from outside the library, to get a valid database that lacks
    // its accounts table.
    ASSERT_EQ(Shell(DatabaseFilePath("bare") + " 'drop table staff_accounts'"), "");
    std::vector<std::string> users;
    struct Op {
        const char* name;
        DbStatus status;
    };
    // All three operations run while the array is filled, in the order written, and their texts
    // are read in the loop after that.
    const Op ops[] = {{"add", AddAccount("bare", "ann", "pw")},
                      {"list", ListAccounts("bare", &users)},
                      {"remove", RemoveAccount("bare", "ann")}};
    for (const Op& op : ops) {
        EXPECT_NE(op.status, kDbOk) << op.name;
        const std::string text = ErrorText(op.status);
        EXPECT_EQ(text.find("earlier_table"), std::string::npos) << op.name << ": " << text;
        EXPECT_NE(text.find("staff_accounts"), std::string::npos) << op.name << ": " << text;
    }

    // A file whose accounts another connection holds.
    EXPECT_EQ(DbExecute(h, "insert into staff_accounts (username, pwhash) values ('X', 'y')", 0), kDbOk);
    // Plants the older text: the single injected failure is used up by the commit on the second
    // connection, so kDbRecordLocked holds "earlier lock" before the real lock is met.
    InjectFault(FaultOp::Commit, kDbRecordLocked, 1, "earlier lock");
    DbHandle other = 0;
    ASSERT_EQ(DbConnect(&other, "earlier/UU/pw", 0), kDbOk);
    EXPECT_EQ(DbCommit(other), kDbRecordLocked);
    ASSERT_EQ(ErrorText(kDbRecordLocked), "earlier lock");
    SetTimeouts(50, 30000);
    // This time the lock is real, held by the open insert on h, and the short wait set above makes
    // it show quickly. The text must be the new one.
    EXPECT_EQ(RemoveAccount("earlier", "uu"), kDbRecordLocked);
    EXPECT_NE(ErrorText(kDbRecordLocked), "earlier lock");
    EXPECT_NE(ErrorText(kDbRecordLocked).find("locked"), std::string::npos) << ErrorText(kDbRecordLocked);
    EXPECT_EQ(DbDisconnect(other), kDbOk);
    EXPECT_EQ(DbDisconnect(h), kDbOk);
}

// A file of random bytes is no database, whatever it is called.
TEST_F(SqliteFileTest, AFileThatIsNoDatabaseIsReportedAsSuch) {
    // Created properly first, so that the file exists under the name the connect will look up; its
    // content is then replaced.
    ASSERT_EQ(CreateDatabase("junk"), kDbOk);
    {
        std::ofstream junk(DatabaseFilePath("junk"), std::ios::binary | std::ios::trunc);
        // A generator with a fixed start gives the same bytes on every run. Unsigned arithmetic
        // wraps without error, and the shift takes higher bits because the low ones of such a
        // generator repeat after a short period.
        unsigned value = 12345;
        for (int i = 0; i < 8192; ++i) {
            value = value * 1103515245u + 12345u;
            junk.put(static_cast<char>(value >> 16));
        }
    }
    DbHandle h = 0;
    const DbStatus status = DbConnect(&h, "junk/U/pw", 0);
    // A damaged file must not be reported as a wrong password, which would send the user looking
    // in the wrong place.
    EXPECT_NE(status, kDbLoginFailed);
    EXPECT_NE(status, kDbOk);
    EXPECT_NE(ErrorText(status).find("not a database"), std::string::npos) << ErrorText(status);
    EXPECT_EQ(ErrorText(status).find("staff accounts"), std::string::npos) << ErrorText(status);
    std::vector<std::string> users;
    const DbStatus listed = ListAccounts("junk", &users);
    EXPECT_NE(listed, kDbOk);
    EXPECT_NE(ErrorText(listed).find("not a database"), std::string::npos) << ErrorText(listed);
}

TEST_F(SqliteFileTest, FileIsPrivateAndAccountsAreManaged) {
    ASSERT_EQ(CreateDatabase("Office"), kDbOk);
    // Names differing just in case mean the same database, so the second create finds the file of
    // the first.
    EXPECT_EQ(CreateDatabase("office"), kDbDatabaseExists);
    struct stat st;
    ASSERT_EQ(::stat(DatabaseFilePath("OFFICE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(DataDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(AddAccount("office", "ann", "PW-ONE"), kDbOk);
    EXPECT_EQ(AddAccount("office", "ANN", "other"), kDbAccountExists);
    // A slash would end the user name in the connect text, so such an account could not log in. An
    // empty password is refused as well.
    EXPECT_EQ(AddAccount("office", "a/b", "x"), kDbBadArgument);
    EXPECT_EQ(AddAccount("office", "bob", ""), kDbBadArgument);
    EXPECT_EQ(AddAccount("nofile", "bob", "x"), kDbUnknownDatabase);
    std::vector<std::string> users;
    ASSERT_EQ(ListAccounts("office", &users), kDbOk);
    // The account was added as "ann" and is listed in upper case, the form in which it is stored.
    EXPECT_EQ(users, std::vector<std::string>{"ANN"});

    DbHandle h = 0;
    EXPECT_EQ(DbConnect(&h, "OFFICE/Ann/PW-ONE", 0), kDbOk);  // user in any case, password exact
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    EXPECT_EQ(DbConnect(&h, "OFFICE/ANN/pw-one", 0), kDbLoginFailed);
    EXPECT_EQ(RemoveAccount("office", "ann"), kDbOk);
    EXPECT_EQ(RemoveAccount("office", "ann"), kDbNoSuchAccount);
    // The same log-in succeeded a few lines earlier in this process; the removal must still take
    // effect at once.
    EXPECT_EQ(DbConnect(&h, "OFFICE/ANN/PW-ONE", 0), kDbLoginFailed);
    // Three different reasons: a name with neither file nor entry, an entry with an unusable
    // backend, and an entry whose server cannot be reached.
    EXPECT_EQ(DbConnect(&h, "elsewhere/ANN/PW-ONE", 0), kDbUnknownDatabase);
    EXPECT_EQ(DbConnect(&h, "broken/ANN/PW-ONE", 0), kDbConfigError);
    EXPECT_EQ(DbConnect(&h, "GONE/ANN/PW-ONE", 0), kDbServerUnavailable);
    EXPECT_EQ(ErrorText(kDbServerUnavailable).find("PW-ONE"), std::string::npos);
}

// A data folder open to others is made private before a file is made in
// it; a create that fails for want of room leaves nothing behind.
TEST_F(SqliteFileTest, AnOpenDataFolderIsMadePrivateAndAFailedCreateLeavesNothing) {
    fs::create_directories(DataDirectory());
    // Set explicitly because the mode create_directories gives depends on the umask.
    ASSERT_EQ(::chmod(DataDirectory().c_str(), 0755), 0);
    ASSERT_EQ(CreateDatabase("office"), kDbOk);
    struct stat st;
    ASSERT_EQ(::stat(DataDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A full disk, as a file size limit makes it: writes past it fail.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, the write past the limit fails with an error
    // that the library can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and keeps the hard one, so that the old value can be put back without
    // privileges.
    struct rlimit small = {kFullDiskBytes, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The status is kept and checked after the limit is restored, so the small limit cannot affect
    // anything the test framework writes.
    const DbStatus status = CreateDatabase("full");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status, kDbIoError);
    // Looks at the start of each name, so side files such as a journal of full.db count as
    // leftovers too.
    for (const auto& entry : fs::directory_iterator(DataDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind("full.db", 0), 0u) << entry.path();
    EXPECT_TRUE(fs::exists(DatabaseFilePath("office")));
}

// One length rule for database names, the one of the product's log-in
// record: a SQLite file and a configured service name alike.
TEST_F(SqliteFileTest, ADatabaseNameHoldsAtMost31Characters) {
    EXPECT_EQ(CreateDatabase(std::string(31, 'd')), kDbOk);
    for (const std::size_t length : {32, 64}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(CreateDatabase(std::string(length, 'd')), kDbBadDatabaseName);
        char text[256] = {};
        EXPECT_EQ(DbErrorText(kDbBadDatabaseName, text, sizeof text), kDbOk);
        EXPECT_NE(std::string(text).find("at most 31 characters"), std::string::npos) << text;
    }
    const std::string conf = sandbox_.Dir() + "/long.conf";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the connect reads it.
    std::ofstream(conf) << "[" << std::string(32, 's') << "]\nbackend = sqlite\n";
    ::setenv("QD_DATABASES_CONF", conf.c_str(), 1);
    DbHandle h = 0;
    // The same length rule gives another status here: a name that is too long in the configuration
    // is a configuration error, not a bad database name.
    EXPECT_EQ(DbConnect(&h, (std::string(32, 's') + "/ANN/PW").c_str(), 0), kDbConfigError);
    char text[256] = {};
    EXPECT_EQ(DbErrorText(kDbConfigError, text, sizeof text), kDbOk);
    EXPECT_NE(std::string(text).find("longer than 31 characters"), std::string::npos) << text;
}

// A service configuration that is no file to read (a FIFO nobody writes
// to, a device without end) is traced and skipped: the name is a SQLite
// file, as with no configuration at all.
TEST_F(SqliteFileTest, AServiceConfigurationThatIsNoRegularFileIsTracedAndSkipped) {
    constexpr unsigned kGiveUpSeconds = 30;  // a read that waits ends the test here
    // Static because the sink is a lambda without captures and could not reach a local variable.
    // It is cleared in case the test is repeated in one process.
    static std::string traced;
    traced.clear();
    DbSetTraceSink([](const char* text) { traced += text; });
    ASSERT_EQ(CreateDatabase("office"), kDbOk);
    ASSERT_EQ(AddAccount("office", "ann", "PW-ONE"), kDbOk);
    const std::string fifo = sandbox_.Dir() + "/fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(kGiveUpSeconds);
    // Opening the FIFO to read would wait for a writer, and reading /dev/zero would not end. If
    // either is tried, the alarm's signal ends the process instead of letting the run hang.
    for (const std::string& conf : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(conf);
        ::setenv("QD_DATABASES_CONF", conf.c_str(), 1);
        DbHandle h = 0;
        EXPECT_EQ(DbConnect(&h, "OFFICE/ANN/PW-ONE", 0), kDbOk);
        if (h != 0) {
            EXPECT_EQ(DbDisconnect(h), kDbOk);
        }
        // The text is collected over both rounds; as each message names its file, the first
        // round's message cannot satisfy the second.
        EXPECT_NE(traced.find("database config: " + conf + " is not a regular file; not used\n"), std::string::npos)
            << traced;
    }
    ::alarm(0);
    DbSetTraceSink(nullptr);
}

// The hash check is made once per log-in and process; a wrong password, a
// changed account or another user is checked again. A hash of other
// parameters logs in and is replaced by one of the current strength.
TEST_F(SqliteFileTest, ALogInIsVerifiedOncePerProcessAndOldHashesAreRehashed) {
    ASSERT_EQ(CreateDatabase("v"), kDbOk);
    ASSERT_EQ(AddAccount("v", "ann", "PW-ONE"), kDbOk);
    ASSERT_EQ(AddAccount("v", "bob", "PW-BOB"), kDbOk);  // at the minimum strength of the sandbox
    // The order counts. The first log-in costs a check and the second, in other case, none.
    // Passwords one character longer or shorter than the right one cost a check each and fail, but
    // the good log-in stays remembered, so the next one is free again. The last step shows that a
    // password verified for one user does not count for another.
    struct Step {
        const char* connect;
        DbStatus status;
        int checks;  // hash checks it made
    } steps[] = {
        {"V/ANN/PW-ONE", kDbOk, 1},           {"v/ann/PW-ONE", kDbOk, 0},  // the same log-in, verified before
        {"V/ANN/PW-ONE-", kDbLoginFailed, 1}, {"V/ANN/PW-ON", kDbLoginFailed, 1}, {"V/ANN/PW-ONE", kDbOk, 0},
        {"V/BOB/PW-ONE", kDbLoginFailed, 1},  // another user's password is his own
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.connect);
        // The counter runs for the whole process, so differences are compared.
        const int before = PasswordVerifications();
        DbHandle h = 0;
        EXPECT_EQ(DbConnect(&h, step.connect, 0), step.status);
        if (h != 0) {
            EXPECT_EQ(DbDisconnect(h), kDbOk);
        }
        EXPECT_EQ(PasswordVerifications() - before, step.checks);
    }
    // The account made again with another password: the old one is refused.
    ASSERT_EQ(RemoveAccount("v", "ann"), kDbOk);
    ASSERT_EQ(AddAccount("v", "ann", "PW-TWO"), kDbOk);
    DbHandle h = 0;
    // The old log-in was remembered as verified. Accepting it here would let a replaced password
    // go on working.
    EXPECT_EQ(DbConnect(&h, "V/ANN/PW-ONE", 0), kDbLoginFailed);

    SetHashStrength(HashStrength::Interactive);
    // Logs in as ANN even when it reads another user's hash, because a log-in as that user could
    // itself replace the hash being looked at.
    auto storedHash = [&](const char* user) {
        DbHandle q = 0;
        EXPECT_EQ(DbConnect(&q, "V/ANN/PW-TWO", 0), kDbOk);
        std::string sql = std::string("select pwhash from staff_accounts where username = '") + user + "'";
        EXPECT_EQ(DbExecute(q, sql.c_str(), 0), kDbOk);
        char hash[256] = {};
        EXPECT_EQ(DbBindColumn(q, 1, kBindText, hash, sizeof hash, 0, nullptr, nullptr), kDbOk);
        EXPECT_EQ(DbFetch(q), kDbOk);
        EXPECT_EQ(DbCommit(q), kDbOk);
        EXPECT_EQ(DbDisconnect(q), kDbOk);
        return std::string(hash);
    };
    // Raising the strength changes no stored hash by itself: BOB still has the weak parameters
    // until he logs in.
    EXPECT_EQ(storedHash("BOB").rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << storedHash("BOB");
    // Taken after storedHash, whose own log-in as ANN may add to the counter.
    int before = PasswordVerifications();
    ASSERT_EQ(DbConnect(&h, "V/BOB/PW-BOB", 0), kDbOk);
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    EXPECT_EQ(PasswordVerifications() - before, 1);
    // That log-in was checked against the old hash and then stored a new one with the stronger
    // parameters, for one counted check.
    EXPECT_EQ(storedHash("BOB").rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << storedHash("BOB");
    before = PasswordVerifications();
    ASSERT_EQ(DbConnect(&h, "V/BOB/PW-BOB", 0), kDbOk);  // the new hash was remembered as verified
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    EXPECT_EQ(PasswordVerifications() - before, 0);
    EXPECT_EQ(DbConnect(&h, "V/BOB/PW-BOB!", 0), kDbLoginFailed);

    // A process at the minimum strength logs in with a stronger hash and
    // leaves it as it is.
    ASSERT_EQ(AddAccount("v", "cat", "PW-CAT"), kDbOk);
    SetHashStrength(HashStrength::Minimum);
    ASSERT_EQ(DbConnect(&h, "V/CAT/PW-CAT", 0), kDbOk);
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    // Replacement goes upward here: the weaker current setting does not lower a stronger stored
    // hash.
    EXPECT_EQ(storedHash("CAT").rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << storedHash("CAT");
}

// A log-in checked ahead on a worker thread: its connect waits for the
// check and makes none of its own. A refused one leaves nothing behind, so
// its connect checks it again in full and fails. Any other log-in, and a
// PostgreSQL one, neither waits nor changes.
TEST_F(SqliteFileTest, ALogInVerifiedAheadIsNotCheckedAgainByItsConnect) {
    using namespace std::chrono_literals;
    ASSERT_EQ(CreateDatabase("v"), kDbOk);
    ASSERT_EQ(AddAccount("v", "ann", "PW-ONE"), kDbOk);
    ASSERT_EQ(AddAccount("v", "bob", "PW-BOB"), kDbOk);
    // Runs a connect on another thread so that the test can see whether it is waiting. The text is
    // copied into the task, and the thread closes the handle it opened.
    auto connectAsync = [](std::string text) {
        return std::async(std::launch::async, [text] {
            DbHandle h = 0;
            const DbStatus status = DbConnect(&h, text.c_str(), 0);
            if (h != 0) {
                EXPECT_EQ(DbDisconnect(h), kDbOk);
            }
            return status;
        });
    };

    // Keeps the check ahead from finishing until it is released, which makes the waiting visible
    // without depending on timing.
    HoldVerifyAhead(true);
    const int beforeAnn = PasswordVerifications();
    ASSERT_EQ(VerifyAhead("V", "ANN", "PW-ONE"), kDbOk);
    // Other log-ins go ahead while it is held.
    struct Other {
        const char* connect;
        DbStatus status;
        int checks;
    } others[] = {
        {"V/BOB/PW-BOB", kDbOk, 1}, {"V/ANN/PW-ON", kDbLoginFailed, 1}, {"gone/ANN/PW-ONE", kDbServerUnavailable, 0}};
    int otherChecks = 0;
    for (const Other& other : others) {
        SCOPED_TRACE(other.connect);
        const int start = PasswordVerifications();
        auto done = connectAsync(other.connect);
        if (done.wait_for(10s) != std::future_status::ready) {
            // Released before done.get(), which would otherwise wait for ever on a connect that is
            // stuck behind the held check.
            HoldVerifyAhead(false);
            ADD_FAILURE() << "the connect waited for another log-in's check";
        }
        EXPECT_EQ(done.get(), other.status);
        EXPECT_EQ(PasswordVerifications() - start, other.checks);
        otherChecks += PasswordVerifications() - start;
    }
    auto same = connectAsync("v/ann/PW-ONE");  // compared as a connect compares
    EXPECT_EQ(same.wait_for(100ms), std::future_status::timeout) << "the connect did not wait for the check";
    HoldVerifyAhead(false);
    EXPECT_EQ(same.get(), kDbOk);
    // The other log-ins made two checks, 1 + 1 + 0. Taking those away leaves one, made ahead; the
    // waiting connect added none.
    EXPECT_EQ(PasswordVerifications() - beforeAnn - otherChecks, 1);

    // A wrong password: two full checks, nothing kept, not even a text. A
    // PostgreSQL log-in is not checked ahead at all.
    DbHandle h = 0;
    ASSERT_EQ(DbConnect(&h, "V/ANN/WRONG-FIRST", 0), kDbLoginFailed);
    // Kept to show that a failed check ahead does not replace the text of the last real refusal.
    const std::string refusal = ErrorText(kDbLoginFailed);
    int before = PasswordVerifications();
    ASSERT_EQ(VerifyAhead("GONE", "BOB", "PW-BOB"), kDbOk);
    ASSERT_EQ(VerifyAhead("V", "BOB", "PW-BOX"), kDbOk);
    EXPECT_EQ(DbShutdown(), kDbOk);  // waits for the check
    EXPECT_EQ(DbInit(nullptr), kDbOk);
    // GONE is a PostgreSQL entry and adds nothing, so the one check is that of PW-BOX. The
    // shutdown before this has waited for the worker, so the count is final.
    EXPECT_EQ(PasswordVerifications() - before, 1);
    EXPECT_EQ(ErrorText(kDbLoginFailed), refusal);
    EXPECT_EQ(DbConnect(&h, "V/BOB/PW-BOX", 0), kDbLoginFailed);
    EXPECT_EQ(DbConnect(&h, "V/BOB/PW-BOX", 0), kDbLoginFailed);
    // One check ahead and one for each of the two connects: a refusal is not remembered.
    EXPECT_EQ(PasswordVerifications() - before, 3);

    // A hash of older parameters is replaced by the check ahead, and the
    // new one is what its connect finds verified.
    ASSERT_EQ(AddAccount("v", "cy", "PW-CY"), kDbOk);
    // Raised after the account was added, so CY's stored hash has the older parameters when the
    // check ahead begins.
    SetHashStrength(HashStrength::Interactive);
    before = PasswordVerifications();
    ASSERT_EQ(VerifyAhead("V", "CY", "PW-CY"), kDbOk);
    ASSERT_EQ(DbConnect(&h, "V/CY/PW-CY", 0), kDbOk);
    EXPECT_EQ(Column(h, "select pwhash from staff_accounts where username = 'CY'")
                  .at(0)
                  .rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0),
              0u);
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    EXPECT_EQ(PasswordVerifications() - before, 1);
}

TEST_F(SqliteFileTest, DatabaseNamesCannotLeaveTheDataDirectory) {
    const char* bad[] = {"../escape", "a/b",         ".hidden",         "",         "..",
                         "x..y",      "/etc/passwd", "name with blank", "tab\there"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsValidDatabaseName(name));
        EXPECT_EQ(DatabaseFilePath(name), "");
        EXPECT_EQ(CreateDatabase(name), kDbBadDatabaseName);
        if (std::strchr(name, '/')) continue;  // the connect text ends the name at "/"
        DbHandle h = 0;
        std::string text = std::string(name) + "/USER/PASSWORD";
        EXPECT_EQ(DbConnect(&h, text.c_str(), 0), kDbBadDatabaseName);
    }
    // Joined to the data folder without a check, "../escape" would have become this file beside
    // it.
    EXPECT_FALSE(fs::exists(sandbox_.Dir() + "/escape.db"));
    // Dots, hyphens and underscores are allowed inside a name; a leading dot or two dots in a row
    // are not.
    EXPECT_TRUE(IsValidDatabaseName("quill-mont_2.v1"));
}

TEST_F(SqliteFileTest, NeedsInitAndInjectsFaults) {
    ASSERT_EQ(CreateDatabase("f"), kDbOk);
    ASSERT_EQ(AddAccount("f", "uu", "pw"), kDbOk);
    EXPECT_EQ(DbShutdown(), kDbOk);
    DbHandle h = 0;
    EXPECT_EQ(DbConnect(&h, "f/uu/pw", 0), kDbNotInitialized);
    EXPECT_EQ(DbInit(nullptr), kDbOk);
    // A fault armed with a count of 1 is used up by the next call. The connect after it, with the
    // same text, succeeds.
    InjectFault(FaultOp::Connect, kDbLoginFailed, 1, "injected refusal");
    EXPECT_EQ(DbConnect(&h, "f/UU/pw", 0), kDbLoginFailed);
    EXPECT_EQ(ErrorText(kDbLoginFailed), "injected refusal");
    ASSERT_EQ(DbConnect(&h, "f/UU/pw", 0), kDbOk);
    InjectFault(FaultOp::Commit, kDbTimeout, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DbCommit(h), kDbTimeout);
    EXPECT_EQ(DbCommit(h), kDbOk);
    // Without a count the fault applies once, and the following execute works again.
    InjectFault(FaultOp::Execute, kDbRecordLocked);
    EXPECT_EQ(DbExecute(h, "select 1", 0), kDbRecordLocked);
    EXPECT_EQ(DbExecute(h, "select 1", 0), kDbOk);
}

TEST_F(SqliteFileTest, ExtensionGivesTheShellTheSameOrder) {
    ASSERT_EQ(CreateDatabase("shell"), kDbOk);
    ASSERT_EQ(AddAccount("shell", "uu", "pw"), kDbOk);
    DbHandle h = 0;
    ASSERT_EQ(DbConnect(&h, "shell/uu/pw", 0), kDbOk);
    Exec(h, "create table calllog (calldate text collate QDATE, calltime text collate QTIME)");
    Exec(h, "create index calllog_date on calllog (calldate, calltime)");
    Exec(h, "insert into calllog values ('3/5/2007', '9:5'), ('12/1/2006', '13:40'), ('3/10/2007', '10:0')");
    EXPECT_EQ(DbDisconnect(h), kDbOk);
    std::string file = DatabaseFilePath("shell");
    // QD_COLLATIONS_PATH has to be a string literal, since it is joined to its neighbours at
    // compile time.
    std::string load = "'.load " QD_COLLATIONS_PATH "' ";
    EXPECT_EQ(Shell(file + " " + load + "'select calldate from calllog order by calldate'"),
              "12/1/2006\n3/5/2007\n3/10/2007\n");
    // The shell inserts a row through the extension's collations into an index the library began.
    // An "ok" from integrity_check means both sort alike. The count is 3 because 12/1/2006 lies
    // before the limit and, compared as bytes, would not.
    EXPECT_EQ(Shell(file + " " + load + "\"insert into calllog values ('1/1/2007', '8:0')\" " +
                    "\"select count(*) from calllog where calldate >= '1/1/2007'\" 'pragma integrity_check'"),
              "3\nok\n");
    // Without the extension the shell cannot use the column's collation.
    EXPECT_NE(Shell(file + " 'select calldate from calllog order by calldate'").find("no such collation"),
              std::string::npos);
}

TEST(DateTimeTest, ParsesTheProductsAndTheServersForms) {
    // Two-digit years turn at 70: 69 is 2069 and 70 is 1970. Three-digit years are refused, as are
    // days the month does not have, so 2/29 passes in 2008 and fails in 2007. Parts tells whether
    // a date, a time or both were found; seconds are accepted in the text.
    struct Case {
        const char* text;
        bool ok;
        int year, month, day, hour, minute;
        std::uint8_t parts;
    } cases[] = {
        {"3/5/2007", true, 2007, 3, 5, 0, 0, kHasDate},
        {" 03/05/07 ", true, 2007, 3, 5, 0, 0, kHasDate},
        {"1/1/69", true, 2069, 1, 1, 0, 0, kHasDate},
        {"1/1/70", true, 1970, 1, 1, 0, 0, kHasDate},
        {"2007-03-05", true, 2007, 3, 5, 0, 0, kHasDate},
        {"9:5", true, 0, 0, 0, 9, 5, kHasTime},
        {"09:05:30.25", true, 0, 0, 0, 9, 5, kHasTime},
        {"2007-03-05 13:07:00", true, 2007, 3, 5, 13, 7, kHasDate | kHasTime},
        {"2/29/2008", true, 2008, 2, 29, 0, 0, kHasDate},
        {"2/29/2007", false, 0, 0, 0, 0, 0, 0},
        {"13/1/2007", false, 0, 0, 0, 0, 0, 0},
        {"3/5/207", false, 0, 0, 0, 0, 0, 0},
        {"24:00", false, 0, 0, 0, 0, 0, 0},
        {"9:60", false, 0, 0, 0, 0, 0, 0},
        {"3/5/2007x", false, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DbDateTime v;
        ASSERT_EQ(detail::ParseDateTime(c.text, std::strlen(c.text), &v), c.ok);
        // Compared before the refused cases are passed over, so a failed parse must also leave no
        // parts set.
        EXPECT_EQ(v.parts, c.parts);
        if (!c.ok) continue;
        EXPECT_EQ(v.year, c.year);
        EXPECT_EQ(v.month, c.month);
        EXPECT_EQ(v.day, c.day);
        EXPECT_EQ(v.hour, c.hour);
        EXPECT_EQ(v.minute, c.minute);
    }
    // Values that are no date sort after the dates, among themselves by bytes.
    auto cmp = [](const char* a, const char* b) { return detail::CompareDates(a, std::strlen(a), b, std::strlen(b)); };
    // Compared by bytes, 1/1/2007 would come before 12/31/2006.
    EXPECT_LT(cmp("12/31/2006", "1/1/2007"), 0);
    EXPECT_EQ(cmp("3/5/2007", "03/05/2007"), 0);
    EXPECT_LT(cmp("1/1/2099", "garbage"), 0);
    EXPECT_LT(cmp("apple", "banana"), 0);
}

TEST(DateTimeTest, FormatsByPicture) {
    DbDateTime v{};
    v.year = 2007, v.month = 3, v.day = 5, v.hour = 9, v.minute = 5, v.parts = kHasDate | kHasTime;
    // The result has 16 characters, so 17 is the smallest area that holds it with its terminator.
    char area[17];
    ASSERT_EQ(DbFormatDate(area, sizeof area, &v, sizeof v, "yyyy-mm-dd hh:mi", 0), kDbOk);
    EXPECT_STREQ(area, "2007-03-05 09:05");
    v.second = 7;
    // The area size includes the terminator: "03/05/07" has 8 characters, so 9 is enough and 8 is
    // refused, not cut. A single y is no picture element and is copied as it stands. An empty
    // picture is refused.
    struct Case {
        const char* picture;
        int areaSize;
        const char* text;  // nullptr: refused
    } cases[] = {{"mm/dd/yy", 9, "03/05/07"}, {"mm/dd/yy", 8, nullptr},
                 {"hh:mi", 6, "09:05"},       {"hh:mi", 5, nullptr},
                 {"hh:mi:ss", 9, "09:05:07"}, {"dd.mm.yyyy y", 13, "05.03.2007 y"},
                 {"mi", 2, nullptr},          {"", 9, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        char out[16];
        // The fill lets the test see a write past the stated size. The largest size in the table
        // is 13, so the byte checked after it is still inside the array.
        std::memset(out, 'Z', sizeof out);
        DbStatus status = DbFormatDate(out, c.areaSize, &v, sizeof v, c.picture, 0);
        EXPECT_EQ(status, c.text ? kDbOk : kDbBadArgument);
        EXPECT_STREQ(out, c.text ? c.text : "");
        EXPECT_EQ(out[c.areaSize], 'Z');  // nothing past the area
    }
    // A length that is neither 0 nor a full value is refused; a length of 0 stands for NULL, as
    // BindTypes shows.
    EXPECT_EQ(DbFormatDate(area, sizeof area, &v, 4, "mm/dd/yy", 0), kDbBadArgument);
}

}  // namespace
