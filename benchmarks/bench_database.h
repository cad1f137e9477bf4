// SPDX-License-Identifier: GPL-3.0-or-later
// What the database benchmarks share: the database they run on, named by
// their command line, with the product's tables and one staff account; the
// backend's own shell on it; and the timing of runs.
//
//   BENCH sqlite DATA_DIR COLLATION_EXTENSION
//   BENCH postgresql HOST PORT ADMIN_ROLE
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools/admin/admin_backend.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v);
double Ms(Clock::time_point a, Clock::time_point b);

// The date of a call `day` days after 1 January 2024, as the dialer writes
// it ("3/5/2024"); every year has 365 days.
std::string CallDate(int day);

struct Database {
    bool pg = false;
    std::string name;  // as the dialer logs in to it
    std::string dir;   // SQLite: the data directory; PostgreSQL: the service file's folder
    PgTarget target;
    std::unique_ptr<AdminBackend> admin;
    // The backend's shell on the database (sqlite3 or psql), and what each
    // script for it begins with.
    std::string shell, prelude;
};

// Whether the command line names a database as above; prints the usage when
// it does not.
bool ValidCommandLine(int argc, char** argv);

// Makes the database from the command line: on SQLite sqliteName in
// DATA_DIR, on PostgreSQL "qd_<tag>_<pid>" on the server with a service file
// for the dialer in /tmp/qd-<tag>-<pid>; its tables, and the account user
// (made afresh: roles outlive databases). Returns the exit code, 0 when it
// is made; 2 for a command line that is not valid.
int Make(int argc, char** argv, const std::string& tag, const std::string& sqliteName, const char* user,
         const char* password, Database* db);
// Removes what Make left beside the data: the server's account and the
// service file.
void CleanUp(Database* db, const char* user);

// Runs a shell command with the script on standard input and its output to
// /dev/null; wall time in milliseconds.
double RunShell(const std::string& command, const std::string& scriptPath);

// The statement the Call Log runs when it opens, for the user's calls.
std::string CallListStatement(const std::string& user);

}  // namespace bench
