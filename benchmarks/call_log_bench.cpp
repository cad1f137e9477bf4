// SPDX-License-Identifier: GPL-3.0-or-later
// The Call Log of a user with 1,000,000 logged calls, as the dialer opens
// it (its own cursor with the remembered log-in, on PostgreSQL the staff
// member's role under the row policies; no statistics gathered on SQLite,
// those the server gathers itself on PostgreSQL): the time
// from making the window to its being shown and painted on the offscreen
// platform, and what the process grows by while it is open and after it is
// closed; beside it, in the same run, the statements the window runs (the
// count and the first page) in the backend's own shell. A page read as the
// list is scrolled to its middle and to its end. On PostgreSQL also the
// whole list statement in psql as the staff member's role beside the
// table's owner: the row policy must not change its plan.
//
//   qd_call_log_bench sqlite DATA_DIR COLLATION_EXTENSION
//   qd_call_log_bench postgresql HOST PORT ADMIN_ROLE
//
// calllog: 1,000,000 rows of the user and 100,000 of another staff member.
#include <QApplication>
#include <QWidget>

#include <malloc.h>
#include <unistd.h>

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

constexpr int kUserCalls = 1000000;
constexpr int kOtherCalls = 100000;
constexpr int kRounds = 15;
constexpr int kOpensPerRound = 2;
constexpr int kShellRunsPerRound = 5;
constexpr int kListRounds = 5;  // the whole list, staff role and owner
constexpr int kPageReads = 20;
const char* kUser = "CALLER";
const char* kUserRole = "caller";
const char* kOther = "OTHERREP";
const char* kPassword = "BENCHPW";

using bench::Clock;
using bench::Median;
using bench::Ms;

// Rows as the dialer writes them: in the order the calls happened (the
// call log is only ever appended to), over two years, one call of the
// other staff member's after every tenth of the user's; in batches.
bool Load(AdminBackend* admin) {
    std::mt19937 rng(42);
    constexpr int kTotal = kUserCalls + kOtherCalls;
    std::string error;
    std::vector<std::string> batch;
    std::string sql;
    for (int i = 0; i < kTotal; ++i) {
        const char* staff = i % 11 == 10 ? kOther : kUser;
        const int minute = static_cast<int>(static_cast<long long>(i) * 730 * 24 * 60 / kTotal);
        char row[256];
        std::snprintf(row, sizeof row, "%s('%s', 'Caller %u', '%03u%07u', '%s', '%i:%i', '', 0, %i, %u)",
                      sql.empty() ? "" : ", ", staff, static_cast<unsigned>(rng() % 100000),
                      static_cast<unsigned>(200 + rng() % 800), static_cast<unsigned>(rng() % 10000000),
                      bench::CallDate(minute / (24 * 60)).c_str(), minute / 60 % 24, minute % 60,
                      static_cast<int>(rng() % 3), static_cast<unsigned>(rng() % 1800));
        if (sql.empty())
            sql =
                "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
                "calllen) values ";
        sql += row;
        if ((i + 1) % 1000 == 0 || i + 1 == kTotal) {
            batch.push_back(std::move(sql));
            sql.clear();
        }
        if (batch.size() >= 100 || i + 1 == kTotal) {
            if (!admin->Run(batch, &error)) {
                std::fprintf(stderr, "load: %s\n", error.substr(0, 300).c_str());
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

// The process's resident memory, in megabytes.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Settle() {
    ui::FlushDeletes();
    QApplication::processEvents();
    ::malloc_trim(0);
}

struct Opening {
    double ms = 0, grownMb = 0, leftMb = 0;
    int lines = 0;
    double middlePageMs = 0, endPageMs = 0;
};

// Opens the Call Log as the frame does and waits until it has painted;
// then what the process grew by, a few pages read further down, and what
// is left of the growth once the window is closed.
Opening OpenCallLog(bool readPages) {
    Opening o;
    Settle();
    const double before = ResidentMb();
    const auto a = Clock::now();
    auto dlg = std::make_unique<CCallLogDlg>(nullptr);
    dlg->ShowWindow(win::SW_RESTORE);
    QApplication::processEvents();
    dlg->Widget()->repaint();
    o.ms = Ms(a, Clock::now());
    o.grownMb = ResidentMb() - before;
    const ui::ListBox* list = dlg->Item<ui::ListBox>(IDC_CALL_LIST);
    o.lines = list->GetCount();
    if (readPages) {
        // Rows far enough apart that each read is a page not at hand.
        std::vector<double> middle, end;
        for (int i = 0; i < kPageReads; ++i) {
            const int step = CCallLogDlg::kPageRows * (CCallLogDlg::kPagesKept + 1) * (i + 1);
            auto b = Clock::now();
            dlg->CallAt(o.lines / 2 + step);
            middle.push_back(Ms(b, Clock::now()));
            b = Clock::now();
            dlg->CallAt(o.lines - 1 - step);
            end.push_back(Ms(b, Clock::now()));
        }
        o.middlePageMs = Median(middle);
        o.endPageMs = Median(end);
    }
    dlg.reset();
    Settle();
    o.leftMb = ResidentMb() - before;
    return o;
}

// Whole shell runs of a script, a run without statements taken away, per
// statement.
double ShellMs(const std::string& shell, const std::string& script, const std::string& empty, int statements) {
    return (bench::RunShell(shell, script) - bench::RunShell(shell, empty)) / statements;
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
    // A server gathers its statistics itself as the log grows (autovacuum),
    // so a dialer on PostgreSQL has them; on SQLite it has none until it
    // closes, and gets none here.
    std::string error;
    if (db.pg && !db.admin->Run({"analyze calllog"}, &error)) {
        std::fprintf(stderr, "analyze: %s\n", error.c_str());
        return 1;
    }
    // The shells as the dialer's user: on PostgreSQL the staff member's
    // role (roles have the lower-case names of the log-ins).
    const std::string staffShell = db.pg ? "PGPASSWORD=" + std::string(kPassword) + " " +
                                               db.shell.substr(0, db.shell.find(" -U ")) + " -U " + kUserRole +
                                               db.shell.substr(db.shell.find(" -d "))
                                         : db.shell;

    // What the window runs when it opens: the count and the first page.
    const std::string list = bench::CallListStatement(kUser);
    const std::string user = list.substr(list.find(" where "), list.find(" order by ") - list.find(" where "));
    const std::string openScript = db.dir + "/calllog-open.sql", listScript = db.dir + "/calllog-list.sql",
                      emptyScript = db.dir + "/calllog-empty.sql";
    {
        std::ofstream(emptyScript) << db.prelude;
        std::ofstream open(openScript);
        open << db.prelude;
        for (int i = 0; i < kShellRunsPerRound; ++i)
            open << "select count(*) from calllog " << user << ";\n"
                 << list << " limit " << CCallLogDlg::kPageRows << " offset 0;\n";
        std::ofstream(listScript) << db.prelude << list << ";\n";
    }

    // As the dialer does, the start is not looked at: a client that did not
    // start fails the cursor's connect, which says so.
    static_cast<void>(DbInit(DbInitCallback));
    std::vector<double> opens, bare, ratios, grown, left;
    Opening paged;
    {
        // The log-in, remembered for the window's own cursor, as at start-up.
        CSqlCursor login(db.name.c_str(), kUser, kPassword);
        if (!login.IsConnected()) return 1;
        OpenCallLog(false);  // warm up
        paged = OpenCallLog(true);
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> mine;
            for (int i = 0; i < kOpensPerRound; ++i) {
                const Opening o = OpenCallLog(false);
                if (o.lines != kUserCalls) {
                    std::fprintf(stderr, "the list had %d lines, not %d\n", o.lines, kUserCalls);
                    return 1;
                }
                mine.push_back(o.ms);
                grown.push_back(o.grownMb);
                left.push_back(o.leftMb);
            }
            const double shellMs = ShellMs(staffShell, openScript, emptyScript, kShellRunsPerRound);
            opens.insert(opens.end(), mine.begin(), mine.end());
            bare.push_back(shellMs);
            ratios.push_back(Median(mine) / shellMs);
        }
    }
    static_cast<void>(DbShutdown());  // the figures are out; nothing left to do
    const char* backend = db.pg ? "PostgreSQL" : "SQLite";
    std::printf(
        "| %s | Call Log opened (%d lines) against its count and first page in the shell | %.1f ms | %.1f ms | "
        "%.2fx | 50 ms |\n",
        backend, kUserCalls, Median(opens), Median(bare), Median(ratios));
    std::printf("| %s | the dialer grown while it is open / after it is closed | %.1f MB / %.1f MB | | | 10 MB |\n",
                backend, Median(grown), Median(left));
    std::printf("| %s | a page of %d lines read, at the middle / at the end | %.1f ms / %.1f ms | | | |\n", backend,
                CCallLogDlg::kPageRows, paged.middlePageMs, paged.endPageMs);
    if (db.pg) {
        // The whole list as the staff member (under the row policy) and as
        // the owner (who is not), taking turns.
        std::vector<double> staff, owner, listRatios;
        for (int round = 0; round < kListRounds; ++round) {
            const double s = ShellMs(staffShell, listScript, emptyScript, 1);
            const double o = ShellMs(db.shell, listScript, emptyScript, 1);
            staff.push_back(s);
            owner.push_back(o);
            listRatios.push_back(s / o);
        }
        std::printf(
            "| %s | the whole list statement (%d rows) in psql, staff role against the owner | %.1f ms | "
            "%.1f ms | %.2fx | 1.2x |\n",
            backend, kUserCalls, Median(staff), Median(owner), Median(listRatios));
    }
    std::fflush(stdout);
    for (const std::string& f : {openScript, listScript, emptyScript}) std::remove(f.c_str());
    bench::CleanUp(&db, kUser);
    return 0;
}
