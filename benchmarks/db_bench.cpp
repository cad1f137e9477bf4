// Speed of the two statements the dialer runs on a large call log: the
// caller-ID name lookup and one user's call list, read through the client
// library exactly as the dialer reads them, against the same statements in
// the backend's own shell (sqlite3 / psql) on the same data.
//
//   qd_db_bench sqlite DATA_DIR COLLATION_EXTENSION
//   qd_db_bench postgresql HOST PORT ADMIN_ROLE
//
// calllog: 1,000,000 rows over 500 staff members (2,000 each).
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
#include "database/sql_text.h"
#include "platform/sqlclient/admin.h"
#include "platform/win/win.h"
#include "records/records.h"
#include "tools/admin/admin_backend.h"

namespace {

constexpr int kStaff = 500;
constexpr int kCallsEach = 2000;
constexpr int kLookups = 2000;
constexpr int kLists = 80;
constexpr int kRounds = 20;
constexpr int kShellLists = 20;  // per shell run
const char* kUser = "S0250";
const char* kPassword = "BENCHPW";

using bench::Clock;
using bench::Median;

std::string Phone(std::uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03u%07u", 200 + n % 800, 5550000 + n / 800 % 4449999);
    return buf;
}

// Rows as the dialer writes them; the user's own numbers are returned for
// the lookups.
bool Load(AdminBackend* admin, std::vector<std::string>* userNumbers) {
    std::mt19937 rng(42);
    std::string error;
    std::vector<std::string> batch;
    std::string sql;
    int rows = 0;
    for (int s = 1; s <= kStaff; ++s) {
        char staff[8];
        std::snprintf(staff, sizeof staff, "S%04d", s);
        for (int i = 0; i < kCallsEach; ++i) {
            std::string phone = Phone(rng() % 200000);
            if (std::string(staff) == kUser) userNumbers->push_back(phone);
            const std::string date = bench::CallDate(static_cast<int>(rng() % 730));
            char row[256];
            std::snprintf(row, sizeof row, "%s('%s', 'Caller %u', '%s', '%s', '%i:%i', '', 0, %i, %u)",
                          sql.empty() ? "" : ", ", staff, static_cast<unsigned>(rng() % 100000), phone.c_str(),
                          date.c_str(), static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                          static_cast<int>(rng() % 3), static_cast<unsigned>(rng() % 1800));
            if (sql.empty()) {
                sql =
                    "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, "
                    "origin, calllen) values ";
            }
            sql += row;
            if (++rows % 1000 == 0) {
                batch.push_back(std::move(sql));
                sql.clear();
            }
        }
        if (batch.size() >= 100 || s == kStaff) {
            if (!admin->Run(batch, &error)) {
                std::fprintf(stderr, "load: %s\n", error.substr(0, 300).c_str());
                return false;
            }
            batch.clear();
            std::fprintf(stderr, "\rloaded %d rows", rows);
        }
    }
    std::fprintf(stderr, "\n");
    if (!admin->Run({"analyze"}, &error)) std::fprintf(stderr, "analyze: %s\n", error.c_str());
    return true;
}

// The statements as the dialer makes them, for the logged-in user (the
// shell scripts get the same user).
std::string LookupStatement(const std::string& number, const std::string& user = CSqlCursor::GetLoginUser()) {
    return records::CallerNameStatement(number, user);
}

// The caller-ID lookup: the most recent real name, else the line's.
std::string Lookup(CSqlCursor& cursor, const std::string& number) {
    std::string name = "from the line";
    records::LookUpCallerName(cursor, number, &name);
    return name;
}

// The Call Log's list: the same binds, formats and lines.
std::vector<std::string> List(CSqlCursor& cursor) {
    std::vector<std::string> lines;
    char kind[32] = {};
    DbGetParameter(cursor.Handle(), kParamServerKind, kind, sizeof kind);
    cursor.ExecuteStatement(bench::CallListStatement(CSqlCursor::GetLoginUser()).c_str());
    cursor.CommitWithRetry();
    char name[64] = {}, phnum[64] = {};
    unsigned char date[12] = {}, time[12] = {};
    std::int16_t dateLength = 0, timeLength = 0;
    int seconds = 0;
    float fseconds = 0;
    DbHandle h = cursor.Handle();
    DbBindColumn(h, 1, kBindText, name, 64, 0, nullptr, nullptr);
    DbBindColumn(h, 2, kBindText, phnum, 64, 0, nullptr, nullptr);
    DbBindColumn(h, 3, kBindDateTime, date, 12, 0, &dateLength, nullptr);
    DbBindColumn(h, 4, kBindDateTime, time, 12, 0, &timeLength, nullptr);
    if (static_cast<unsigned char>(kind[0]) == kServerKindSpecial)
        DbBindColumn(h, 5, kBindFloat, &fseconds, 0, 0, nullptr, nullptr);
    else
        DbBindColumn(h, 5, kBindInteger, &seconds, 0, 0, nullptr, nullptr);
    while (DbFetch(h) == 0) {
        char d[16] = {}, t[16] = {}, duration[32], line[256];
        DbFormatDate(d, sizeof d, date, dateLength, "mm/dd/yy", 0);
        DbFormatDate(t, sizeof t, time, timeLength, "hh:mi", 0);
        if (name[0] == '\0') std::snprintf(name, sizeof name, "Name Unavailable");
        int s = static_cast<unsigned char>(kind[0]) == kServerKindSpecial ? static_cast<int>(fseconds) : seconds;
        std::snprintf(duration, sizeof duration, "%i:%02i", s / 60, s % 60);
        std::snprintf(line, sizeof line, "%-16.16s\t%-16.16s\t%s %s\t%s", name, phnum, d, t, duration);
        lines.emplace_back(line);
        name[0] = phnum[0] = '\0';
        std::fill(std::begin(date), std::end(date), 0);
        std::fill(std::begin(time), std::end(time), 0);
        seconds = 0;
    }
    return lines;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A shell run's wall time in seconds.
double RunShell(const std::string& command, const std::string& scriptPath) {
    return bench::RunShell(command, scriptPath) / 1e3;
}

struct Result {
    double lookupUs, listMs, bareLookupUs, bareListMs;
    double lookupRatio, listRatio;  // medians of the rounds' own ratios
    std::size_t listRows;
};

void Print(const char* backend, const Result& r) {
    std::printf("| %s | caller-ID lookup | %.1f us | %.1f us | %.2fx (target 3x) |\n", backend, r.lookupUs,
                r.bareLookupUs, r.lookupRatio);
    std::printf("| %s | call list (%zu rows) | %.2f ms | %.2f ms | %.2fx (target 2x) |\n", backend, r.listRows,
                r.listMs, r.bareListMs, r.listRatio);
}

}  // namespace

int main(int argc, char** argv) {
    win::SetTraceToStderr(false);
    bench::Database db;
    if (int rc = bench::Make(argc, argv, "bench", "bench", kUser, kPassword, &db)) return rc;
    std::vector<std::string> numbers;
    if (!Load(db.admin.get(), &numbers)) return 1;
    // Half the lookups find the user's numbers, half find nothing.
    std::vector<std::string> probes;
    std::mt19937 rng(7);
    for (int i = 0; i < kLookups; ++i)
        probes.push_back(i % 2 ? numbers[rng() % numbers.size()] : Phone(200000 + rng() % 100000));

    // The shell side: the same statements in sqlite3 or psql.
    const std::string lookupScript = db.dir + "/lookups.sql", listScript = db.dir + "/lists.sql",
                      emptyScript = db.dir + "/empty.sql";
    const std::string& shell = db.shell;
    const std::string& prelude = db.prelude;
    {
        std::ofstream(emptyScript) << prelude;
        std::ofstream lookups(lookupScript), lists(listScript);
        lookups << prelude;
        lists << prelude;
        for (int i = 0; i < kLookups; ++i)
            lookups << LookupStatement(probes[static_cast<std::size_t>(i)], kUser) << ";\n";
        for (int i = 0; i < kShellLists; ++i) lists << bench::CallListStatement(kUser) << ";\n";
    }
    // Both shells are timed the same way: whole runs with the rows written
    // to /dev/null (the shell reads them and prints them, as the Call Log
    // reads and formats them), a run without statements (start, log-in,
    // extension) taken away, and the rest divided by the statements run.
    // psql's own timer would leave out the printing, and the sqlite3 shell's
    // counts whole milliseconds only.

    DbInit(DbInitCallback);
    Result r{};
    std::vector<double> lookupT, listT, bareLookupT, bareListT, lookupRatios, listRatios;
    {
        CSqlCursor cursor(db.name.c_str(), kUser, kPassword);
        if (!cursor.IsConnected() || CSqlCursor::GetLoginUser() != kUser) return 1;
        for (int i = 0; i < 200; ++i) Lookup(cursor, probes[static_cast<std::size_t>(i)]);  // warm up
        List(cursor);
        // Rounds that take turns, so that a busy moment of the machine falls
        // on both sides alike; each round's own ratio compares the two sides
        // at the same moment, and the ratio reported is their median.
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> lookups, lists;
            for (int i = 0; i < kLookups / kRounds; ++i) {
                auto a = Clock::now();
                Lookup(cursor, probes[static_cast<std::size_t>(i)]);
                lookups.push_back(Seconds(a, Clock::now()) * 1e6);
            }
            for (int i = 0; i < kLists / kRounds; ++i) {
                auto a = Clock::now();
                r.listRows = List(cursor).size();
                lists.push_back(Seconds(a, Clock::now()) * 1e3);
            }
            double empty = RunShell(shell, emptyScript);
            double bareLookup = (RunShell(shell, lookupScript) - empty) / kLookups * 1e6;
            double bareList = (RunShell(shell, listScript) - empty) / kShellLists * 1e3;
            bareLookupT.push_back(bareLookup);
            bareListT.push_back(bareList);
            lookupRatios.push_back(Median(lookups) / bareLookup);
            listRatios.push_back(Median(lists) / bareList);
            lookupT.insert(lookupT.end(), lookups.begin(), lookups.end());
            listT.insert(listT.end(), lists.begin(), lists.end());
        }
    }
    DbShutdown();
    r.lookupUs = Median(lookupT);
    r.listMs = Median(listT);
    r.bareLookupUs = Median(bareLookupT);
    r.bareListMs = Median(bareListT);
    r.lookupRatio = Median(lookupRatios);
    r.listRatio = Median(listRatios);
    Print(db.pg ? "PostgreSQL" : "SQLite", r);
    std::remove(lookupScript.c_str());
    std::remove(listScript.c_str());
    std::remove(emptyScript.c_str());
    bench::CleanUp(&db, kUser);
    return 0;
}
