// Speed of opening the Call Log for a user with 100,000 logged calls: the
// window made, its cursor connected, the list statement run, every row
// fetched, formatted and put in the list, and the window shown and painted
// on the offscreen platform; against the bare list statement in the
// backend's own shell (sqlite3 / psql) on the same data, in the same run.
//
//   qd_call_log_bench sqlite DATA_DIR COLLATION_EXTENSION
//   qd_call_log_bench postgresql HOST PORT ADMIN_ROLE
//
// calllog: 100,000 rows of the user and 100,000 of other staff members.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/bench_database.h"
#include "database/sql_cursor.h"
#include "dialogs/call_log_dlg.h"
#include "platform/sqlclient/admin.h"
#include "platform/ui/ui.h"
#include "platform/win/win.h"
#include "resources/resources.h"
#include "tools/admin/admin_backend.h"

namespace {

constexpr int kUserCalls = 100000;
constexpr int kOtherCalls = 100000;
constexpr int kRounds = 15;
constexpr int kOpensPerRound = 2;
constexpr int kShellListsPerRun = 3;
const char* kUser = "CALLER";
const char* kOther = "OTHERREP";
const char* kPassword = "BENCHPW";

using bench::Clock;
using bench::Median;
using bench::Ms;

// Rows as the dialer writes them: in the order the calls happened (the
// call log is only ever appended to), the user's calls and other staff
// members' taking turns, over two years; in batches of 1,000.
bool Load(AdminBackend* admin) {
    std::mt19937 rng(42);
    constexpr int kTotal = kUserCalls + kOtherCalls;
    std::vector<int> minutes(kTotal);  // minutes since the first day
    for (int& m : minutes) m = static_cast<int>(rng() % (730 * 24 * 60));
    std::sort(minutes.begin(), minutes.end());
    std::string error;
    std::vector<std::string> batch;
    std::string sql;
    for (int i = 0; i < kTotal; ++i) {
        const char* staff = i % 2 == 0 ? kUser : kOther;
        const int day = minutes[static_cast<std::size_t>(i)] / (24 * 60);
        const int minute = minutes[static_cast<std::size_t>(i)] % (24 * 60);
        char row[256];
        std::snprintf(row, sizeof row, "%s('%s', 'Caller %u', '%03u%07u', '%s', '%i:%i', '', 0, %i, %u)",
                      sql.empty() ? "" : ", ", staff, static_cast<unsigned>(rng() % 100000),
                      static_cast<unsigned>(200 + rng() % 800), static_cast<unsigned>(rng() % 10000000),
                      bench::CallDate(day).c_str(), minute / 60, minute % 60, static_cast<int>(rng() % 3),
                      static_cast<unsigned>(rng() % 1800));
        if (sql.empty())
            sql =
                "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
                "calllen) values ";
        sql += row;
        if ((i + 1) % 1000 == 0) {
            batch.push_back(std::move(sql));
            sql.clear();
        }
    }
    if (!admin->Run(batch, &error) || !admin->Run({"analyze"}, &error)) {
        std::fprintf(stderr, "load: %s\n", error.substr(0, 300).c_str());
        return false;
    }
    return true;
}

// Whether the list runs newest first: each line's "mm/dd/yy hh:mi" is not
// later than the one before it.
bool NewestFirst(const ui::ListBox& list) {
    std::string previous;
    for (int i = 0; i < list.GetCount(); ++i) {
        const std::string line = list.GetText(i);
        const std::size_t at = line.find('\t', line.find('\t') + 1) + 1;
        const std::string when = line.substr(at, 14);  // mm/dd/yy hh:mi
        const std::string key = when.substr(6, 2) + when.substr(0, 2) + when.substr(3, 2) + when.substr(9);
        if (i > 0 && key > previous) return false;
        previous = key;
    }
    return true;
}

// Opens the Call Log as the frame does and waits until it has painted;
// returns the milliseconds and the number of lines (0 when they are not in
// the order asked for).
double OpenCallLog(int* lines) {
    auto a = Clock::now();
    auto dlg = std::make_unique<CCallLogDlg>(nullptr);
    dlg->ShowWindow(win::SW_RESTORE);
    QApplication::processEvents();
    dlg->Widget()->repaint();
    auto b = Clock::now();
    const ui::ListBox* list = dlg->Item<ui::ListBox>(IDC_CALL_LIST);
    *lines = NewestFirst(*list) ? list->GetCount() : 0;
    dlg.reset();
    ui::FlushDeletes();
    QApplication::processEvents();
    return Ms(a, b);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::ValidCommandLine(argc, argv)) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ui::UseStableFont();
    ui::InstallHooks();
    LoadDialerResources();
    win::SetTraceToStderr(false);

    bench::Database db;
    if (int rc = bench::Make(argc, argv, "calllog_bench", "calllogbench", kUser, kPassword, &db)) return rc;
    if (!Load(db.admin.get())) return 1;

    const std::string listScript = db.dir + "/calllog-lists.sql", emptyScript = db.dir + "/calllog-empty.sql";
    {
        std::ofstream(emptyScript) << db.prelude;
        std::ofstream lists(listScript);
        lists << db.prelude;
        for (int i = 0; i < kShellListsPerRun; ++i) lists << bench::CallListStatement(kUser) << ";\n";
    }

    DbInit(DbInitCallback);
    int lines = 0;
    std::vector<double> opens, bare, ratios;
    {
        // The log-in, remembered for the window's own cursor, as at start-up.
        CSqlCursor login(db.name.c_str(), kUser, kPassword);
        if (!login.IsConnected()) return 1;
        OpenCallLog(&lines);  // warm up
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> mine;
            for (int i = 0; i < kOpensPerRound; ++i) mine.push_back(OpenCallLog(&lines));
            const double shellMs =
                (bench::RunShell(db.shell, listScript) - bench::RunShell(db.shell, emptyScript)) / kShellListsPerRun;
            opens.insert(opens.end(), mine.begin(), mine.end());
            bare.push_back(shellMs);
            ratios.push_back(Median(mine) / shellMs);
        }
    }
    DbShutdown();
    if (lines != kUserCalls) {
        std::fprintf(stderr, "the list had %d lines in order, not %d\n", lines, kUserCalls);
        return 1;
    }
    std::printf("| %s | Call Log opened (%d lines) | %.1f ms | %.1f ms | %.2fx | %s |\n",
                db.pg ? "PostgreSQL" : "SQLite", lines, Median(opens), Median(bare), Median(ratios),
                db.pg ? "500 ms" : "300 ms");
    std::remove(listScript.c_str());
    std::remove(emptyScript.c_str());
    bench::CleanUp(&db, kUser);
    return 0;
}
