// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchmarks/bench_database.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "database/schema.h"
#include "database/sql_text.h"
#include "platform/sqlclient/admin.h"

namespace bench {

// Sets up the database a benchmark runs on and times shell scripts against it. Make fills in a
// Database from the command line, and the benchmark then passes its shell to RunShell, with
// scripts that begin with its prelude. CleanUp comes last and needs the same Database and user.
// Median takes the upper of the two middle values for an even count, and its list must not be
// empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Day 400 gives year 2025 and day 35 of it; taking off January's 31 leaves 4 in month 1, so the
// result is "2/5/2025".
std::string CallDate(int day) {
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2024 + day / 365, doy = day % 365;
    int month = 0;
    while (doy >= len[month]) doy -= len[month++];
    return std::to_string(month + 1) + "/" + std::to_string(doy + 1) + "/" + std::to_string(year);
}

bool ValidCommandLine(int argc, char** argv) {
    const bool pg = argc > 1 && std::string(argv[1]) == "postgresql";
    // argc counts the program name, so the sqlite form gives 4. With postgresql 4 is refused,
    // since Make reads argv[4].
    if ((argc == 4 || argc == 5) && !(pg && argc != 5)) return true;
    std::fprintf(stderr, "usage: %s sqlite DATA_DIR COLLATION_EXTENSION | postgresql HOST PORT ADMIN_ROLE\n", argv[0]);
    return false;
}

int Make(int argc, char** argv, const std::string& tag, const std::string& sqliteName, const char* user,
         const char* password, Database* db) {
    if (!ValidCommandLine(argc, argv)) return 2;
    db->pg = std::string(argv[1]) == "postgresql";
    sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
    if (db->pg) {
        db->target = PgTarget{argv[2], argv[3], argv[4]};
        db->name = "qd_" + tag + "_" + std::to_string(getpid());
        db->admin = MakePgBackend(db->name, db->target);
        db->dir = "/tmp/qd-" + tag + "-" + std::to_string(getpid());
        std::system(("mkdir -p " + db->dir).c_str());
        std::ofstream conf(db->dir + "/databases.conf");
        conf << "[" << db->name << "]\nbackend=postgresql\nhost=" << db->target.host << "\nport=" << db->target.port
             << "\n";
        // Closed here so that the whole file is written out before its path is handed on.
        conf.close();
        setenv("QD_DATABASES_CONF", (db->dir + "/databases.conf").c_str(), 1);
        db->shell = "psql -X -q -A -t -h " + db->target.host + " -p " + db->target.port + " -U " +
                    db->target.adminUser + " -d " + db->name;
        // Without this psql carries on after a failed statement and still exits with 0, and
        // RunShell would not notice.
        db->prelude = "\\set ON_ERROR_STOP on\n";
    } else {
        db->dir = argv[2];
        sqlclient::SetDataDirectory(db->dir);
        db->name = sqliteName;
        db->admin = MakeSqliteBackend(db->name);
        db->shell = "sqlite3 -batch " + sqlclient::DatabaseFilePath(db->name);
        // Each sqlite3 run is a new process, so each script has to load the extension again.
        db->prelude = ".load " + std::string(argv[3]) + "\n";
    }
    std::string error;
    if (!db->admin->CreateDatabase(&error) ||
        !db->admin->Run(CreateStatements(db->pg ? SchemaBackend::kPostgres : SchemaBackend::kSqlite), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // A failure here is ignored; AddAccount below decides whether Make succeeds.
    if (db->pg) db->admin->RemoveAccount(user, &error);  // roles outlive databases: one from an earlier run
    if (!db->admin->AddAccount(user, password, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

void CleanUp(Database* db, const char* user) {
    if (!db->pg) return;
    std::string error;
    db->admin->RemoveAccount(user, &error);
    std::remove((db->dir + "/databases.conf").c_str());
    // rmdir removes only an empty folder, so a benchmark deletes its own scripts there first.
    rmdir(db->dir.c_str());
}

// The time includes starting the shell and the client; the Call Log benchmark subtracts a run of
// an empty script. A failed run is reported but still returns its time.
double RunShell(const std::string& command, const std::string& scriptPath) {
    std::string full = command + " < " + scriptPath + " > /dev/null";
    auto a = Clock::now();
    int rc = std::system(full.c_str());
    auto b = Clock::now();
    if (rc != 0) std::fprintf(stderr, "shell failed: %s\n", full.c_str());
    return Ms(a, b);
}

// The Call Log benchmark cuts out the text between " where " and " order by " and appends a limit,
// so keep those words and add no semicolon.
std::string CallListStatement(const std::string& user) {
    return "select name, phnum, calldate, calltime, calllen from calllog  where staff_rep = '" + SqlEscapeText(user) +
           "'  order by calldate desc, calltime desc";
}

}  // namespace bench
