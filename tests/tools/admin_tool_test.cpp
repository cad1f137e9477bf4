// SPDX-License-Identifier: GPL-3.0-or-later
// quillmont-admin as its users run it: a real program, real SQLite files in
// a temporary data directory, and a PostgreSQL server when QD_TEST_PG_HOST
// names one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "tests/support/backend_database.h"
#include "tests/support/fixtures.h"

namespace {

// `exit` keeps -1 when the pipes cannot be made or the program ends by a signal, and becomes 127
// when it cannot be started, so neither is mistaken for the 0, 1 or 2 that the tests expect.
struct Result {
    int exit = -1;
    std::string out, err;
};

// Reads until `read` returns 0, which happens once every write end of the pipe is closed, and then
// closes `fd`; the caller must not use the descriptor again.
std::string Drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return s;
}

// Runs the tool with the arguments, standard input from `input`.
Result Tool(const std::vector<std::string>& args, const std::string& input = "") {
    // In each pair, index 0 is the read end and index 1 the write end.
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The originals have to go once they are duplicated: a copy of `in[1]` left open in the
        // child would keep its own standard input from ever reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QD_ADMIN_TOOL));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // `execv` finds the end of the argument list by this null pointer. The pointers refer to
        // strings in `args`, which stay alive in the child until the new program replaces it.
        argv.push_back(nullptr);
        execv(QD_ADMIN_TOOL, argv.data());
        // Reached only if `execv` fails. `_exit` leaves without running the test program's exit
        // handlers or flushing its copied stdio buffers a second time.
        _exit(127);
    }
    // The parent gives up the child's ends; with its own copy of `out[1]` or `err[1]` open,
    // `Drain` would wait for an end of file that never comes.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ssize_t ignored = ::write(in[1], input.data(), input.size());
    (void)ignored;
    // Closing the write end is what ends the tool's input. With an empty `input` the tool sees end
    // of file at once, which the "no password" case in ClearErrors relies on.
    close(in[1]);
    Result r;
    r.out = Drain(out[0]);
    r.err = Drain(err[0]);
    int status = 0;
    // Waits only after both streams are drained: a child blocked on a full output pipe could not
    // exit, and waiting for it first would hang both.
    waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Gives a test a data directory named after the process id. The settings go into this process's
// environment, which the tool inherits through `fork` and `execv`, so the tool and the library
// calls made in the test itself work on the same files. Tests in one process reuse the same path,
// hence the removal in `TearDown`.
class AdminToolTest : public qdtest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("qd-admin-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        setenv("QD_DATA_DIR", dir_.c_str(), 1);
        setenv("QD_PWHASH", "min", 1);
        unsetenv("QD_DATABASES_CONF");
        sqlclient::SetDataDirectory("");
        ForgetCursorLoginForTests();
    }
    void TearDown() override {
        ForgetCursorLoginForTests();
        unsetenv("QD_DATA_DIR");
        std::error_code ec;
        // The overload taking an error code does not throw for a file system error, so the base
        // class's `TearDown` still runs.
        std::filesystem::remove_all(dir_, ec);
        WinTest::TearDown();
    }
    std::filesystem::path dir_;
};

TEST_F(AdminToolTest, DemoDatabaseServesALogInAndItsData) {
    Result r = Tool({"create", "demo"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "demo.db"));
    // Masks the mode with the bits for other users: 0640 leaves nothing and passes, while 0644
    // would leave the read bit and fail.
    EXPECT_EQ(std::filesystem::status(dir_ / "demo.db").permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // The password goes in through standard input. Its newline ends the line and is not part of
    // the password, as the log-in below with plain "demo" shows.
    r = Tool({"add-account", "demo", "demo"}, "demo\n");
    ASSERT_EQ(r.exit, 0) << r.err;
    r = Tool({"demo-data", "demo"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(Tool({"list-accounts", "demo"}).out, "DEMO\n");  // the tool's own account is gone

    // The dialer's log-in, typed in lower case, reaches the account.
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    {
        // The cursor lives in an inner block so that it is destroyed before `DbShutdown` is
        // called.
        CSqlCursor cursor("demo", "demo", "demo");
        ASSERT_TRUE(cursor.IsConnected());
        ASSERT_EQ(cursor.ExecuteStatement("select count(*) from calllog where staff_rep = 'DEMO'"), 0);
        // The commit stands between the statement and its fetch on purpose of order: the result
        // must still be readable after it.
        ASSERT_EQ(cursor.CommitWithRetry(), 0);
        int calls = 0;
        // Binding names the variable that the next `DbFetch` fills, so it has to come before the
        // fetch; column numbers start at 1.
        ASSERT_EQ(DbBindColumn(cursor.Handle(), 1, kBindInteger, &calls, 0, 0, nullptr, nullptr), 0);
        ASSERT_EQ(DbFetch(cursor.Handle()), 0);
        EXPECT_GT(calls, 30);
        ASSERT_EQ(cursor.ExecuteStatement("select lastname from persons where id = 102"), 0);
        char name[82] = {};
        ASSERT_EQ(DbBindColumn(cursor.Handle(), 1, kBindText, name, sizeof name, 0, nullptr, nullptr), 0);
        ASSERT_EQ(DbFetch(cursor.Handle()), 0);
        // The apostrophe shows that a name containing SQL's own quote character was stored whole.
        EXPECT_STREQ(name, "O'Rourke");
    }
    EXPECT_EQ(DbShutdown(), kDbOk);
}

// The cases share one database with one account, and each must be refused without changing it; the
// account list after the loop would show any name that slipped in. Exit code 1 stands for a
// request that was understood but refused, 2 for a wrong command line.
TEST_F(AdminToolTest, ClearErrors) {
    ASSERT_EQ(Tool({"create", "office"}).exit, 0);
    ASSERT_EQ(Tool({"add-account", "office", "maria"}, "s3cret\n").exit, 0);
    // `says` is a fragment that must occur somewhere in the error output, not the whole message.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exit;
        std::string says;
    } cases[] = {
        {{"create", "office"}, "", 1, "exists already"},
        {{"create", "../escape"}, "", 1, "not a valid database name"},
        {{"create", std::string(32, 'd')}, "", 1, "at most 31 characters"},
        {{"demo-data", "nowhere"}, "", 1, "no database nowhere"},
        {{"add-account", "nowhere", "maria"}, "pw\n", 1, "no database nowhere"},
        {{"add-account", "office", "maria"}, "other\n", 1, "exists already"},
        {{"add-account", "office", "MARIA"}, "other\n", 1, "exists already"},
        {{"add-account", "office", "1abc"}, "pw\n", 1, "not a valid account name"},
        {{"add-account", "office", "a"}, "pw\n", 1, "not a valid account name"},
        {{"add-account", "office", "bad/name"}, "pw\n", 1, "not a valid account name"},
        {{"add-account", "office", "x' or 1=1"}, "pw\n", 1, "not a valid account name"},
        {{"add-account", "office", std::string(32, 'a')}, "pw\n", 1, "not a valid account name"},
        {{"add-account", "office", "newbie"}, "", 1, "no password"},
        {{"add-account", "office", "newbie"}, "p\n", 1, "2 to 31 characters"},
        {{"add-account", "office", "newbie"}, "pass/word\n", 1, "\"/\""},
        {{"add-account", "office", "newbie", "--password", "hunter22"}, "", 2, "never taken from the command line"},
        {{"add-account", "office", "newbie", "--password=hunter22"}, "", 2, "never taken from the command line"},
        {{"add-account", "office", "newbie", "hunter22"}, "", 2, "never taken from the command line"},
        {{"remove-account", "office", "nobody"}, "", 1, "no account NOBODY"},
        {{"create", "office", "--pg-host", "/nonexistent-socket-dir", "--pg-port", "1"},
         "",
         1,
         "cannot reach the PostgreSQL server"},
        {{"frobnicate", "office"}, "", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        Result r = Tool(c.args, c.input);
        EXPECT_EQ(r.exit, c.exit) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\n" << r.err;
        // "hunter22" is the password that three cases put on the command line; the refusal must
        // not repeat it. For the other cases the check holds trivially.
        EXPECT_EQ(r.err.find("hunter22"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Tool({"list-accounts", "office"}).out, "MARIA\n");
    // Accounts are found whatever the case of the letters: added as "maria", listed as "MARIA",
    // removed as "Maria".
    Result r = Tool({"remove-account", "office", "Maria"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(Tool({"list-accounts", "office"}).out, "");
}

// One rule for account names: what the tool refuses the library refuses too.
TEST_F(AdminToolTest, TheToolAndTheLibraryAcceptTheSameAccountNames) {
    // Two databases are needed because each valid name is added twice, once by the tool and once
    // by the library; in a single database the second attempt would be refused as a duplicate.
    ASSERT_EQ(Tool({"create", "names"}).exit, 0);
    ASSERT_EQ(Tool({"create", "names2"}).exit, 0);
    // The table covers the edges of the rule: 31 characters pass and 32 do not, one letter is too
    // short, and a digit or underscore may follow a letter but not come first. The hex escapes
    // spell a two-byte UTF-8 letter.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"ann", true},
        {"ab_9", true},
        {std::string(31, 'q'), true},
        {"a", false},
        {"1abc", false},
        {"_ann", false},
        {"x y", false},
        {"bad/name", false},
        {"O'Neil", false},
        {"M\xc3\xbcller", false},
        {"tab\tname", false},
        {std::string(32, 'q'), false},
    };
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    for (const Case& c : cases) {
        // The password is the same acceptable one for each name, so the name alone decides the
        // outcome.
        Result r = Tool({"add-account", "names", c.name}, "pw42\n");
        EXPECT_EQ(r.exit, c.valid ? 0 : 1) << c.name << "\n" << r.err;
        if (!c.valid) {
            EXPECT_NE(r.err.find("not a valid account name"), std::string::npos) << r.err;
        }
        // The library, given the same name directly, judges it the same.
        const sqlclient::DbStatus s = sqlclient::AddAccount("names2", c.name, "pw42");
        EXPECT_EQ(s, c.valid ? sqlclient::kDbOk : sqlclient::kDbBadArgument) << c.name;
    }
    EXPECT_EQ(DbShutdown(), kDbOk);
}

TEST_F(AdminToolTest, HelpIsNoMistake) {
    for (const char* asked : {"help", "-h", "--help"}) {
        Result r = Tool({asked});
        EXPECT_EQ(r.exit, 0) << asked;
        // `rfind` with position 0 can match only at the very start, so this asks whether the
        // output begins with the usage line. Help that was asked for belongs on standard output
        // with exit code 0, unlike the unknown command in ClearErrors.
        EXPECT_EQ(r.out.rfind("usage: quillmont-admin", 0), 0u) << asked << ": " << r.out;
        EXPECT_EQ(r.err, "") << asked;
    }
}

using qdtest::Backend;

// The tool's switches that name the test's server and its administrator.
std::vector<std::string> ServerSwitches(const PgTarget& server) {
    // An empty port or administrator is left out, leaving the tool to its own default. A target
    // with only a host yields two elements, a complete one six.
    std::vector<std::string> switches = {"--pg-host", server.host};
    if (!server.port.empty()) switches.insert(switches.end(), {"--pg-port", server.port});
    if (!server.adminUser.empty()) switches.insert(switches.end(), {"--pg-admin", server.adminUser});
    return switches;
}

// The same commands on a SQLite file and on a PostgreSQL database.
class AdminToolBackendTest : public AdminToolTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        AdminToolTest::SetUp();
        // On SQLite `pg_` stays empty, so `With` hands the arguments back unchanged and the same
        // test body serves both backends.
        if (GetParam() == Backend::kSqlite) {
            db_ = "office";
            return;
        }
        if (!qdtest::TestPgServer(&server_)) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
        pg_ = ServerSwitches(server_);
        static int serial = 0;
        // The server may be shared and outlives the test, so the name carries the process id and a
        // running number: process 4711 uses qdadb_4711_1, then qdadb_4711_2.
        db_ = "qdadb_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        // The dialer's log-ins reach the database through the service file.
        qdtest::UsePgServiceFile(dir_ / "databases.conf", db_, server_, db_);
    }
    void TearDown() override {
        // Must come first: AWrongAdministratorPasswordIsCalledThat overwrites PGPASSWORD, and the
        // clean-up below logs in as administrator.
        if (const char* pw = std::getenv("QD_TEST_PG_PASSWORD")) setenv("PGPASSWORD", pw, 1);
        // PostgreSQL roles belong to the server, not to one database, so dropping the database
        // would leave them behind. They are removed while the database that the command names
        // still exists.
        for (const std::string& user : added_) Tool(With({"remove-account", db_, user}));
        // `TearDown` runs even after `SetUp` skipped the test; the host is then empty and there is
        // nothing to drop.
        if (GetParam() == Backend::kPostgres && !server_.host.empty()) qdtest::DropPgDatabase(server_, db_);
        unsetenv("QD_DATABASES_CONF");
        AdminToolTest::TearDown();
    }
    std::vector<std::string> With(std::vector<std::string> args) const {
        args.insert(args.end(), pg_.begin(), pg_.end());
        return args;
    }
    // Roles are shared by the whole PostgreSQL server, so the process id keeps parallel runs
    // apart: "mueller" becomes "mueller4711". A SQLite database has its accounts to itself and
    // needs no suffix.
    std::string UserName(const std::string& base) const {
        return GetParam() == Backend::kSqlite ? base : base + std::to_string(getpid());
    }
    std::string db_;
    PgTarget server_;
    // `pg_` holds the server switches that `With` appends; `added_` holds the accounts that
    // `TearDown` has to remove.
    std::vector<std::string> pg_, added_;
};

TEST_P(AdminToolBackendTest, APasswordWithLettersBeyondAsciiLogsIn) {
    ASSERT_EQ(Tool(With({"create", db_})).exit, 0);
    const std::string user = UserName("mueller");
    Result r = Tool(With({"add-account", db_, user}), "M\xc3\xbcller42\n");
    ASSERT_EQ(r.exit, 0) << r.err;
    // Noted only after the tool reported success, so `TearDown` removes no account that was never
    // made.
    added_.push_back(user);
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    {
        CSqlCursor cursor(db_.c_str(), user.c_str(), "M\xc3\xbcller42");
        EXPECT_TRUE(cursor.IsConnected());
    }
    EXPECT_EQ(DbShutdown(), kDbOk);
}

TEST_P(AdminToolBackendTest, DemoDataTwiceSaysItIsThereAlready) {
    ASSERT_EQ(Tool(With({"create", db_})).exit, 0);
    Result r = Tool(With({"demo-data", db_}));
    ASSERT_EQ(r.exit, 0) << r.err;
    r = Tool(With({"demo-data", db_}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("demo data is already there"), std::string::npos) << r.err;
    // These are pieces of the database engines' own messages; the user should read the tool's
    // sentence instead of them.
    for (const char* raw : {"constraint", "UNIQUE", "duplicate key", "error "})
        EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;
}

// A database made by an earlier version: the caller-ID lookup's index was
// (phnum, staff_rep), the call list had an index by date only, and the row
// policies compared with an expression. An
// upgrade, which may run again, brings the current index and policies.
TEST_P(AdminToolBackendTest, AnUpgradeBringsTheCurrentIndexesAndPolicies) {
    ASSERT_EQ(Tool(With({"create", db_})).exit, 0);
    const bool pg = GetParam() == Backend::kPostgres;
    std::unique_ptr<AdminBackend> owner = pg ? MakePgBackend(db_, server_) : MakeSqliteBackend(db_);
    // Takes a freshly created database back to the earlier layout, so that the upgrade has
    // something to do.
    std::vector<std::string> earlier = {"drop index calllog_caller", "drop index calllog_staff_name",
                                        "create index calllog_phnum on calllog (phnum, staff_rep)"};
    if (pg) {
        // Made before the call id, too (a SQLite file gets it from the
        // dialer's first call).
        earlier.insert(earlier.end(),
                       {"drop index calllog_call_id", "alter table calllog drop column call_id",
                        "drop policy calllog_own_rows on calllog",
                        "create policy calllog_own_rows on calllog to quillmont_staff using "
                        "(staff_rep = upper(current_user)) with check (staff_rep = upper(current_user))"});
    }
    std::string error;
    ASSERT_TRUE(owner->Run(earlier, &error)) << error;
    // The second round runs on a database that is already current and must succeed as well.
    for (int run = 0; run < 2; ++run) {
        Result r = Tool(With({"upgrade", db_}));
        ASSERT_EQ(r.exit, 0) << r.err;
    }
    const std::string user = UserName("keeper");
    ASSERT_EQ(Tool(With({"add-account", db_, user}), "KEEPERPW\n").exit, 0);
    added_.push_back(user);
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    {
        CSqlCursor cursor(db_.c_str(), user.c_str(), "KEEPERPW");
        ASSERT_TRUE(cursor.IsConnected());
        // The whole list is compared, so the old `calllog_phnum` must be gone as well as the
        // current indexes present. Both queries sort by name to make the order predictable.
        EXPECT_EQ(qdtest::Read(cursor,
                               pg ? "select indexname from pg_indexes where tablename = 'calllog' order by 1"
                                  : "select name from sqlite_master where type = 'index' and tbl_name = 'calllog' "
                                    "order by 1",
                               1),
                  (std::vector<std::vector<std::string>>{
                      {"calllog_call_id"}, {"calllog_caller"}, {"calllog_staff_date"}, {"calllog_staff_name"}}));
        if (pg) {
            // The expected text is the expression as PostgreSQL prints it back, outer parentheses
            // included. A single row also means that the old policy was replaced and not joined by
            // a second one.
            EXPECT_EQ(qdtest::Read(cursor, "select qual from pg_policies where tablename = 'calllog'", 1),
                      (std::vector<std::vector<std::string>>{{"(staff_rep = quillmont_staff_rep())"}}));
        }
    }
    EXPECT_EQ(DbShutdown(), kDbOk);
}

TEST_P(AdminToolBackendTest, AWrongAdministratorPasswordIsCalledThat) {
    if (GetParam() == Backend::kSqlite) GTEST_SKIP() << "SQLite files have no administrator";
    // The tool inherits this variable and libpq reads the password from it; `TearDown` puts the
    // right one back.
    setenv("PGPASSWORD", "certainly-not-the-password", 1);
    Result r = Tool(With({"list-accounts", "postgres"}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("refused the password"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot reach"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("certainly-not-the-password"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Backends, AdminToolBackendTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

TEST_F(AdminToolTest, PostgreSqlDatabaseAndAccounts) {
    // The administrator's password reaches libpq the usual way.
    PgTarget server;
    if (!qdtest::TestPgServer(&server)) GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
    const std::vector<std::string> pg = ServerSwitches(server);
    // Does what `With` does in the backend fixture, which this test does not use.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), pg.begin(), pg.end());
        return args;
    };
    std::string db = "qdadm_" + std::to_string(getpid());
    std::string user = "ADM" + std::to_string(getpid());
    Result r = Tool(with({"create", db}));
    ASSERT_EQ(r.exit, 0) << r.err;
    r = Tool(with({"create", db}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
    r = Tool(with({"create", "Upper-Case"}));
    EXPECT_NE(r.err.find("not a valid database name"), std::string::npos) << r.err;
    r = Tool(with({"add-account", db, user}), "pw42\n");
    ASSERT_EQ(r.exit, 0) << r.err;
    r = Tool(with({"add-account", db, user}), "pw42\n");
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
    ASSERT_EQ(Tool(with({"demo-data", db})).exit, 0);
    EXPECT_NE(Tool(with({"list-accounts", db})).out.find(user + "\n"), std::string::npos);
    // Only members of the staff role are removed, never the administrator.
    const std::string admin = server.adminUser.empty() ? "postgres" : server.adminUser;
    r = Tool(with({"remove-account", db, admin}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("not a staff account"), std::string::npos) << r.err;
    // The administrator can still log in after the refused removal.
    EXPECT_EQ(Tool(with({"list-accounts", db})).exit, 0);
    // Nor the staff group role, though it counts as a member of itself.
    r = Tool(with({"remove-account", db, "quillmont_staff"}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("not a staff account"), std::string::npos) << r.err;
    EXPECT_NE(Tool(with({"list-accounts", db})).out.find(user + "\n"), std::string::npos);

    // The dialer's log-in through the library, in lower case.
    qdtest::UsePgServiceFile(dir_ / "databases.conf", db, server, db);
    ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    {
        std::string lower = user;
        // The cast to `unsigned char` is required because `std::tolower` is undefined for negative
        // values, which a plain `char` may hold.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        CSqlCursor cursor(db.c_str(), lower.c_str(), "pw42");
        EXPECT_TRUE(cursor.IsConnected());
        if (cursor.IsConnected()) {
            // Staff accounts read the main application's tables but do not change them.
            struct AnyBox : win::Prompter {
                int n = 0;
                int Ask(win::HWND, const std::string&, const std::string&, win::UINT) override {
                    // Counts the message box and answers OK, so that the refused statement does
                    // not wait for a user.
                    return ++n, win::IDOK;
                }
            } any;
            win::SetPrompter(&any);
            EXPECT_NE(cursor.ExecuteStatement("delete from persons"), 0);
            EXPECT_EQ(any.n, 1);
            // `any` ends with this block, so the fixture's prompter has to be back in place before
            // that.
            win::SetPrompter(boxes);
        }
    }
    EXPECT_EQ(DbShutdown(), kDbOk);
    unsetenv("QD_DATABASES_CONF");
    // Account first, database second: the command needs the database, and the role would survive
    // its removal.
    r = Tool(with({"remove-account", db, user}));
    EXPECT_EQ(r.exit, 0) << r.err;
    qdtest::DropPgDatabase(server, db);
}

}  // namespace
