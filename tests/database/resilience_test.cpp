// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL server that goes away under a running dialer, on the
// throwaway cluster of scripts/pg-test.sh: restarted, its backend killed, or
// frozen (kill -STOP, as a network partition looks to the client). The
// cursor and the settings library make a lost connection again by
// themselves; a server that does not answer ends a statement or a connect
// within its deadline. These tests stop and restart the shared cluster, so
// they run alone.
#include <libpq-fe.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "database/sql_cursor_testing.h"
#include "platform/sqlclient/admin.h"
#include "settings/settings_api.h"
#include "tests/support/backend_database.h"

extern "C" {
int GetQMSettingFromDB(const char* user, const char* key, const char* defaultValue, char* buffer, int bufferSize);
int SaveQMSettingToDB(const char* user, const char* key, const char* value);
int QMParseLogin(char* loginRecord);
int CloseQMParseDLL(void);
}

namespace {

using qdtest::Backend;
using qdtest::Single;
using qdtest::Write;
using Clock = std::chrono::steady_clock;

struct PgDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
    void operator()(PGresult* r) const { PQclear(r); }
};

// Sends SIGCONT on the way out, whatever the test did.
struct Frozen {
    explicit Frozen(int process) : pid(process) { EXPECT_EQ(kill(pid, SIGSTOP), 0) << pid; }
    ~Frozen() { kill(pid, SIGCONT); }
    int pid;
};

long Millis(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class ResilienceTest : public qdtest::BackendTest {
protected:
    void TearDown() override {
        sqlclient::SetTimeouts(3000, 30000);
        BackendTest::TearDown();
    }

    // The ways a server goes away under its clients.
    enum class Loss { kRestart, kKilledBackends };
    void Lose(Loss loss) {
        if (loss == Loss::kRestart) {
            const std::string command =
                std::string(QD_SOURCE_DIR) + "/scripts/pg-test.sh restart '" + database.Server().host + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            return;
        }
        // Every backend of the test's database, as an administrator kills them.
        const PgTarget& server = database.Server();
        const char* keys[] = {"host", "port", "user", "dbname", nullptr};
        const char* values[] = {server.host.c_str(), server.port.empty() ? nullptr : server.port.c_str(),
                                server.adminUser.empty() ? nullptr : server.adminUser.c_str(), "postgres", nullptr};
        std::unique_ptr<PGconn, PgDeleter> admin(PQconnectdbParams(keys, values, 0));
        ASSERT_EQ(PQstatus(admin.get()), CONNECTION_OK) << PQerrorMessage(admin.get());
        const std::string sql =
            "select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = '" + database.Name() + "'";
        std::unique_ptr<PGresult, PgDeleter> r(PQexec(admin.get(), sql.c_str()));
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQresultErrorMessage(r.get());
        EXPECT_NE(std::string(PQgetvalue(r.get(), 0, 0)), "0");
    }

    int PostmasterPid() const {
        std::ifstream pidFile(database.Server().host + "/data/postmaster.pid");
        int pid = 0;
        pidFile >> pid;
        return pid;
    }
};

TEST_P(ResilienceTest, TheCursorAndTheSettingsStoreOutliveALostConnection) {
    const std::string user = database.AddAccount("alice", "secret");
    const std::string rep = "'" + UpperAscii(user) + "'";
    char record[kLoginRecordSize] = {};
    std::strcpy(record + kLoginServer, "local");
    std::strcpy(record + kLoginDatabase, UpperAscii(database.Name()).c_str());
    std::strcpy(record + kLoginUser, UpperAscii(user).c_str());
    std::strcpy(record + kLoginPassword, "SECRET");
    for (Loss loss : {Loss::kRestart, Loss::kKilledBackends}) {
        SCOPED_TRACE(loss == Loss::kRestart ? "server restarted" : "backends killed");
        ForgetCursorLoginForTests();
        CSqlCursor cursor(database.Name().c_str(), user.c_str(), "secret");
        ASSERT_TRUE(cursor.IsConnected());
        ASSERT_EQ(QMParseLogin(record), 0);
        EXPECT_EQ(Single(cursor, "select count(*) from calllog"), "0");
        Lose(loss);
        // No message: the boxes script expects none.
        Write(cursor, "insert into dfltphone (staff_rep, ccnumber) values (" + rep +
                          ", '1234') "
                          "on conflict (staff_rep) do update set ccnumber = excluded.ccnumber");
        EXPECT_EQ(Single(cursor, "select ccnumber from dfltphone where staff_rep = " + rep), "1234");
        EXPECT_EQ(SaveQMSettingToDB(UpperAscii(user).c_str(), "AudibleRing", "1"), 0);
        char value[16] = {};
        EXPECT_EQ(GetQMSettingFromDB(UpperAscii(user).c_str(), "AudibleRing", nullptr, value, sizeof value), 0);
        EXPECT_STREQ(value, "1");
        EXPECT_TRUE(boxes->Done());
        // A later cursor of the remembered log-in connects as well.
        CSqlCursor later;
        EXPECT_TRUE(later.IsConnected());
    }
    CloseQMParseDLL();
}

TEST_P(ResilienceTest, AFrozenServerEndsAStatementAndAConnectWithinTheirDeadlines) {
    // A short deadline for the test: 300 ms and the client's second of grace.
    sqlclient::SetTimeouts(3000, 300, 1000);
    const std::string user = database.AddAccount("alice", "secret");
    CSqlCursor cursor(database.Name().c_str(), user.c_str(), "secret");
    ASSERT_TRUE(cursor.IsConnected());
    const int backend = std::stoi(Single(cursor, "select pg_backend_pid()"));
    {
        Frozen frozen(backend);
        boxes->Expect("Database timeout error,\n");
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(cursor.ExecuteStatement("select count(*) from calllog"), kDbTimeout);
        EXPECT_LT(Millis(start), 3000);
        EXPECT_TRUE(boxes->Done());
    }
    // Back again: the next statement runs on a new connection, unasked.
    EXPECT_EQ(Single(cursor, "select count(*) from calllog"), "0");

    // The whole server frozen: a new log-in gives up after its connect
    // time-out, and so does the statement of a connection lost meanwhile.
    {
        const int postmaster = PostmasterPid();
        ASSERT_GT(postmaster, 0);
        Frozen frozen(postmaster);
        boxes->Expect("Database Error #3006\ntime-out connecting to the server\n");
        const Clock::time_point start = Clock::now();
        ForgetCursorLoginForTests();
        CSqlCursor another(database.Name().c_str(), user.c_str(), "secret");
        EXPECT_FALSE(another.IsConnected());
        EXPECT_LT(Millis(start), 3000);
        EXPECT_TRUE(boxes->Done());
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ResilienceTest, ::testing::Values(Backend::kPostgres), qdtest::BackendName);

}  // namespace
