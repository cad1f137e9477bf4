// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL server that stops answering under a running dialer (every
// process of the throwaway cluster frozen with SIGSTOP, as a network
// partition looks to the client), with the configured time-outs: the
// caller-ID lookup and a call's logging each give up within the
// interactive wait, the lookup leaves the name the network sent, the rows
// wait in the spool and are written once the server is back, and the
// operator sees one box for the outage. It freezes the shared cluster, so
// it runs alone.
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "records/records.h"
#include "tests/support/backend_database.h"

namespace {

using Clock = std::chrono::steady_clock;

long Millis(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The postmaster of the cluster in this folder and every process it made.
std::vector<int> ClusterProcesses(const std::string& host) {
    std::ifstream pidFile(host + "/data/postmaster.pid");
    int postmaster = 0;
    pidFile >> postmaster;
    std::vector<int> pids;
    if (postmaster <= 0) return pids;
    pids.push_back(postmaster);
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold blanks.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
            pids.push_back(pid);
    }
    if (proc) ::closedir(proc);
    return pids;
}

// Freezes the whole cluster; thawed on the way out, whatever the test did.
class FrozenCluster {
public:
    explicit FrozenCluster(const std::string& host) : pids_(ClusterProcesses(host)) {
        EXPECT_GT(pids_.size(), 1u);
        for (int pid : pids_) EXPECT_EQ(::kill(pid, SIGSTOP), 0) << pid;
    }
    ~FrozenCluster() { Thaw(); }
    FrozenCluster(const FrozenCluster&) = delete;
    FrozenCluster& operator=(const FrozenCluster&) = delete;
    void Thaw() {
        for (int pid : pids_) ::kill(pid, SIGCONT);
        pids_.clear();
    }

private:
    std::vector<int> pids_;
};

class StalledServerTest : public qdtest::BackendCursorTest {
protected:
    records::CallLogRow Row(const std::string& name) const {
        return records::MakeRow(records::CallParty{name, "6125550123", "", "", ""}, 1173085500, 30,
                                records::kOriginIncoming);
    }
};

TEST_P(StalledServerTest, TheLookupAndTheLoggingGiveUpSoonAndTheOperatorSeesOneBox) {
    ASSERT_TRUE(records::CallIdColumn(*cursor));
    ASSERT_EQ(records::LogCall(*cursor, Row("Ann Smith")), 1);
    // The interactive wait, and room for a busy machine: the configured
    // time-outs are 30 s for a statement and 10 s for a connect.
    constexpr long kBound = records::kInteractiveWaitMs + 1500;
    {
        FrozenCluster frozen(database.Server().host);
        boxes->Expect("Database timeout error,\n");
        std::string name = "FROM THE NETWORK";
        Clock::time_point start = Clock::now();
        EXPECT_FALSE(records::LookUpCallerName(*cursor, "6125550123", &name));
        EXPECT_LT(Millis(start), kBound);
        EXPECT_EQ(name, "FROM THE NETWORK");
        for (const char* caller : {"First Waiting", "Second Waiting"}) {
            start = Clock::now();
            EXPECT_EQ(records::LogCall(*cursor, Row(caller)), 0);
            EXPECT_LT(Millis(start), kBound) << caller;
        }
        EXPECT_TRUE(boxes->Done());
        EXPECT_TRUE(trace->Contains("Database out of reach, errors not shown: 2\n"));
        EXPECT_EQ(records::WaitingRows().size(), 2u);
    }
    // Back: the next call is written with the waiting ones, each once.
    EXPECT_EQ(records::LogCall(*cursor, Row("After")), 1);
    EXPECT_TRUE(trace->Contains("Database reached again, errors not shown: 2\n"));
    EXPECT_TRUE(records::WaitingRows().empty());
    const auto rows = Read("select name from calllog order by name", 1);
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"After", "Ann Smith", "First Waiting", "Second Waiting"}));
}

INSTANTIATE_TEST_SUITE_P(Server, StalledServerTest, ::testing::Values(qdtest::Backend::kPostgres), qdtest::BackendName);

}  // namespace
