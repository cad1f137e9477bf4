// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of a private message between two programs on the session bus:
// UWM_QUERY_CALL_ACTIVE from a peer (this program, through the window bus,
// as quillmont-peer sends it) to a running dialer and back, against a bare
// IsWindow on the dialer's frame over the same connection (one method call
// the dialer answers without any handler), measured side by side in
// alternating rounds.
//
//   qd_bus_bench DIALER          (under dbus-run-session; scripts/bench-bus.sh)
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/schema.h"
#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Makes a throwaway SQLite database, starts the given dialer on it and prints the median times of
// two kinds of round trip as a table. The database comes first, because the dialer logs in to it
// and inherits the environment variables MakeDatabase sets. The window handle found after the
// start then serves the warm-up, the timed rounds and the closing message.
constexpr int kRounds = 20;
constexpr int kCallsPerRound = 250;
constexpr int kWarmUp = 200;

int Accept() { return 1; }

// With 5000 samples of each kind this returns element 2500 of the sorted list, the upper of the
// two middle ones. A median keeps a few slow outliers from moving the result.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool MakeDatabase(const fs::path& dir) {
    // Set before DbInit, and in this process's own environment, so that the library here and the
    // dialer started later get the same values.
    setenv("QD_DATA_DIR", dir.c_str(), 1);
    setenv("QD_DATABASES_CONF", "", 1);
    setenv("QD_PWHASH", "min", 1);
    setenv("QD_CONFIG_FILE", "", 1);
    if (sqlclient::DbInit(Accept) != sqlclient::kDbOk) return false;
    if (sqlclient::CreateDatabase("demo") != sqlclient::kDbOk) return false;
    if (sqlclient::AddAccount("demo", "DEMO", "SECRET") != sqlclient::kDbOk) return false;
    sqlclient::DbHandle h = 0;
    if (sqlclient::DbConnect(&h, "DEMO/DEMO/SECRET", 0) != sqlclient::kDbOk) return false;
    for (const std::string& s : SchemaStatements(SchemaBackend::kSqlite))
        if (sqlclient::DbExecute(h, s.c_str(), 0) != sqlclient::kDbOk) return false;
    const bool committed = sqlclient::DbCommit(h) == sqlclient::kDbOk;
    // The tables are there once committed; the connection is not needed.
    static_cast<void>(sqlclient::DbDisconnect(h));
    return committed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stdout, "usage: qd_bus_bench DIALER\n");
        return 2;
    }
    // The process id in the name keeps runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("qd-bus-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (!MakeDatabase(dir)) {
        std::printf("the test database could not be made\n");
        return 1;
    }
    bus::WindowBus windowBus;
    if (!windowBus.Start()) return 1;

    QProcess dialer;
    // Copied after MakeDatabase has run, so its variables are included. The offscreen platform
    // lets the dialer run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    dialer.setProcessEnvironment(env);
    dialer.start(QString::fromLocal8Bit(argv[1]), {QStringLiteral("/Login"), QStringLiteral("/Ldemo/demo/secret")});
    win::HWND d = 0;
    // The wait for output serves as a pause of at most 100 ms between looks for the window, so the
    // search gives up after about ten seconds at the latest.
    for (int i = 0; i < 100 && d == 0; ++i) {
        dialer.waitForReadyRead(100);
        d = win::FindWindow("DOVODIDO", nullptr);
    }
    if (d == 0) {
        std::printf("the dialer did not start\n");
        return 1;
    }

    auto bare = [&] { return win::IsWindow(d); };
    // The dialer has just started and has no call, so 0 is the expected answer; anything else ends
    // the benchmark.
    auto query = [&] { return win::SendMessage(d, UWM_QUERY_CALL_ACTIVE, 0, 0) == 0; };

    // These pairs are not timed, so that one-time costs of the first calls stay out of the
    // samples.
    for (int i = 0; i < kWarmUp; ++i) {
        bare();
        query();
    }
    std::vector<double> bareUs, queryUs;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kCallsPerRound; ++i) {
            auto t0 = Clock::now();
            if (!bare()) return 1;
            // This reading ends the bare call and starts the query, so each pair runs back to back
            // and a change in machine load touches both kinds alike.
            auto t1 = Clock::now();
            if (!query()) return 1;
            auto t2 = Clock::now();
            bareUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            queryUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
    }
    const double b = Median(bareUs), q = Median(queryUs);
    std::printf("| Round trip | Median |\n|---|---|\n");
    std::printf("| bare IsWindow on the dialer's frame, same connection | %.1f us |\n", b);
    std::printf("| UWM_QUERY_CALL_ACTIVE, peer to dialer and back | %.1f us |\n", q);
    // The ratio of the two medians, not a median of ratios per pair: 50 us against 40 us prints
    // 1.25.
    std::printf("| ratio | %.2f |\n", q / b);
    std::printf("(%d calls of each, alternating)\n", kRounds * kCallsPerRound);

    // The dialer is asked to exit and given up to five seconds, so that it can let go of its
    // database before the folder is deleted.
    win::SendMessage(d, UWM_EXIT_DIALER, 0, 0);
    dialer.waitForFinished(5000);
    fs::remove_all(dir);
    return 0;
}
