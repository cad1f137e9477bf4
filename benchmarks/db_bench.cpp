// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the caller-ID name lookup as the dialer runs it at every ring,
// on a call log of 10,000, 100,000 and 1,000,000 calls and for a caller
// with 10,000 calls of their own, against the same statement in the
// backend's own shell (sqlite3 / psql) on the same data, in the same run.
// As the dialer runs: no statistics gathered (the log grows between the
// dialer's closes, when it gathers them on SQLite), and on PostgreSQL as
// the staff member's own role, under the row policies; the shell's
// statement runs as that role too.
//
//   qd_db_bench sqlite DATA_DIR COLLATION_EXTENSION
//   qd_db_bench postgresql HOST PORT ADMIN_ROLE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/bench_database.h"
#include "database/sql_cursor.h"
#include "platform/sqlclient/admin.h"
#include "platform/win/win.h"
#include "records/records.h"
#include "tools/admin/admin_backend.h"

namespace {

// The log grows to each size in turn; half of it is the user's.
constexpr int kSizes[] = {10000, 100000, 1000000};
constexpr int kFrequentCalls = 10000;
constexpr int kLookups = 1000;  // per size: half found, half not
constexpr int kRounds = 10;
constexpr int kRowsPerInsert = 1000;
const char* kUser = "CALLER";
const char* kUserRole = "caller";
const char* kOther = "OTHERREP";
const char* kPassword = "BENCHPW";
const char* kFrequentNumber = "6125550100";

using bench::Clock;
using bench::Median;

std::string Phone(std::uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03u%07u", 200 + n % 800, 1000000 + n / 800);
    return buf;
}

// Calls [from, to) of the log as the dialer writes them, in the order they
// happened over two years, the user's and another staff member's taking
// turns; number n is the caller's (every number of the user's is kept for
// the lookups). Every call of the frequent caller is the user's.
bool Load(AdminBackend* admin, int from, int to, std::mt19937* rng, std::vector<std::string>* userNumbers,
          const char* onlyNumber = nullptr) {
    std::string error;
    std::vector<std::string> batch;
    std::string sql;
    for (int i = from; i < to; ++i) {
        const bool mine = onlyNumber != nullptr || i % 2 == 0;
        const std::string phone = onlyNumber ? std::string(onlyNumber) : Phone((*rng)() % 400000);
        if (mine && onlyNumber == nullptr) userNumbers->push_back(phone);
        const int minute = static_cast<int>(static_cast<long long>(i - from) * 730 * 24 * 60 / (to - from));
        char row[256];
        std::snprintf(row, sizeof row, "%s('%s', 'Caller %u', '%s', '%s', '%i:%i', '', 0, %i, %u)",
                      sql.empty() ? "" : ", ", mine ? kUser : kOther, static_cast<unsigned>((*rng)() % 100000),
                      phone.c_str(), bench::CallDate(minute / (24 * 60)).c_str(), minute / 60 % 24, minute % 60,
                      static_cast<int>((*rng)() % 3), static_cast<unsigned>((*rng)() % 1800));
        if (sql.empty()) {
            sql =
                "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, "
                "origin, calllen) values ";
        }
        sql += row;
        if ((i + 1 - from) % kRowsPerInsert == 0 || i + 1 == to) {
            batch.push_back(std::move(sql));
            sql.clear();
        }
        if (batch.size() >= 100 || i + 1 == to) {
            if (!admin->Run(batch, &error)) {
                std::fprintf(stderr, "load: %s\n", error.substr(0, 300).c_str());
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

// The caller-ID lookup, as the frame's caller-ID handler runs it.
std::string Lookup(CSqlCursor& cursor, const std::string& number) {
    std::string name = "from the line";
    records::LookUpCallerName(cursor, number, &name);
    return name;
}

struct Result {
    double us, shellUs, ratio;
};

// Rounds that take turns, the library's lookups then the shell's run of
// the same statements, so that a busy moment of the machine falls on both
// sides alike; the ratio is the median of the rounds' own ratios. The
// shell's run is timed whole, its run without statements taken away, and
// divided by the statements it ran (so it includes printing each answer,
// as the library's includes reading it).
Result Measure(CSqlCursor& cursor, const bench::Database& db, const std::string& shell,
               const std::vector<std::string>& probes) {
    const std::string script = db.dir + "/lookups.sql", empty = db.dir + "/empty.sql";
    {
        std::ofstream(empty) << db.prelude;
        std::ofstream lookups(script);
        lookups << db.prelude;
        for (const std::string& number : probes) lookups << records::CallerNameStatement(number, kUser) << ";\n";
    }
    for (std::size_t i = 0; i < 100 && i < probes.size(); ++i) Lookup(cursor, probes[i]);  // warm up
    std::vector<double> all, shellRuns, ratios;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> mine;
        for (const std::string& number : probes) {
            const auto a = Clock::now();
            Lookup(cursor, number);
            mine.push_back(bench::Ms(a, Clock::now()) * 1e3);
        }
        const double shellUs =
            (bench::RunShell(shell, script) - bench::RunShell(shell, empty)) * 1e3 / static_cast<double>(probes.size());
        all.insert(all.end(), mine.begin(), mine.end());
        shellRuns.push_back(shellUs);
        ratios.push_back(Median(mine) / shellUs);
    }
    std::remove(script.c_str());
    std::remove(empty.c_str());
    return {Median(all), Median(shellRuns), Median(ratios)};
}

void Print(const bench::Database& db, const std::string& what, const Result& r) {
    std::printf("| %s | %s | %.1f us | %.1f us | %.2fx |\n", db.pg ? "PostgreSQL" : "SQLite", what.c_str(), r.us,
                r.shellUs, r.ratio);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    win::SetTraceToStderr(false);
    bench::Database db;
    if (int rc = bench::Make(argc, argv, "bench", "bench", kUser, kPassword, &db)) return rc;
    // The shell as the dialer's user: on PostgreSQL the staff member's role.
    // (Roles have the lower-case names of the log-ins.)
    const std::string shell = db.pg ? "PGPASSWORD=" + std::string(kPassword) + " " +
                                          db.shell.substr(0, db.shell.find(" -U ")) + " -U " + kUserRole +
                                          db.shell.substr(db.shell.find(" -d "))
                                    : db.shell;

    // As the dialer does, the start is not looked at: a client that did not
    // start fails the cursor's connect, which says so.
    static_cast<void>(DbInit(DbInitCallback));
    int code = 0;
    std::mt19937 rng(42);
    std::vector<std::string> numbers;
    int loaded = 0;
    // The log grows while no dialer is connected, as between a day's runs.
    for (int size : kSizes) {
        if (!Load(db.admin.get(), loaded, size, &rng, &numbers)) return 1;
        loaded = size;
        std::vector<std::string> probes;
        std::mt19937 pick(7);
        for (int i = 0; i < kLookups; ++i)
            probes.push_back(i % 2 ? numbers[pick() % numbers.size()] : Phone(400000 + pick() % 100000));
        CSqlCursor cursor(db.name.c_str(), kUser, kPassword);
        if (!cursor.IsConnected()) return 1;
        Print(db, "caller-ID lookup, " + std::to_string(size) + " calls", Measure(cursor, db, shell, probes));
    }
    // A caller with 10,000 calls of the user's: the first entry is the answer.
    if (!Load(db.admin.get(), 0, kFrequentCalls, &rng, &numbers, kFrequentNumber)) return 1;
    {
        CSqlCursor cursor(db.name.c_str(), kUser, kPassword);
        if (!cursor.IsConnected()) return 1;
        const std::vector<std::string> frequent(kLookups, kFrequentNumber);
        if (Lookup(cursor, kFrequentNumber) == "from the line") code = 1;
        Print(db, "caller-ID lookup, a caller with " + std::to_string(kFrequentCalls) + " calls",
              Measure(cursor, db, shell, frequent));
    }
    static_cast<void>(DbShutdown());  // the figures are out; nothing left to do
    bench::CleanUp(&db, kUser);
    return code;
}
