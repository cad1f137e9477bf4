// SPDX-License-Identifier: GPL-3.0-or-later
// quillmont-admin: makes product databases and looks after their staff
// accounts, for the people who run the database.
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "platform/sqlclient/admin.h"
#include "tools/admin/admin_backend.h"
#include "tools/admin/demo_data.h"

namespace {

constexpr const char* kUsage =
    "usage: quillmont-admin COMMAND DATABASE [USER] [--pg-host HOST] [--pg-port PORT] [--pg-admin ROLE]\n"
    "  create DATABASE               make the database and its tables\n"
    "  add-account DATABASE USER     add a staff account; the password is read from the\n"
    "                                terminal (twice, not shown) or as one line of standard input\n"
    "  remove-account DATABASE USER  remove a staff account\n"
    "  list-accounts DATABASE        list the staff accounts\n"
    "  demo-data DATABASE            load demo persons, companies, numbers and calls\n"
    "  upgrade DATABASE              bring a database made by an earlier version up to date\n"
    "  help                          this text (also -h, --help)\n"
    "Without --pg-host the database is a SQLite file of the client library's data directory.\n"
    "Log-ins are not case-sensitive: the dialer sends database, user and password in upper case,\n"
    "so accounts are stored that way.\n";

int Usage(const std::string& why) {
    if (!why.empty()) std::cerr << "quillmont-admin: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

int Fail(const std::string& error) {
    std::cerr << "quillmont-admin: " << error << "\n";
    return 1;
}

// One line from the terminal with echo off, or from standard input.
bool ReadLine(const char* prompt, bool terminal, std::string* out) {
    out->clear();
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool ok = false;
    for (;;) {
        char c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0) {
            ok = !out->empty();
            break;
        }
        if (c == '\n') {
            ok = true;
            break;
        }
        if (out->size() < 256) out->push_back(c);
    }
    if (!out->empty() && out->back() == '\r') out->pop_back();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return ok;
}

bool ReadPassword(std::string* password, std::string* error) {
    bool terminal = isatty(STDIN_FILENO) != 0;
    if (!ReadLine("Password: ", terminal, password)) {
        *error = "no password given";
        return false;
    }
    if (terminal) {
        std::string again;
        bool same = ReadLine("Password again: ", true, &again) && again == *password;
        sodium_memzero(again.data(), again.size());
        if (!same) {
            *error = "the passwords differ";
            return false;
        }
    }
    if (!IsValidPassword(*password)) {
        *error = "a password has 2 to 31 characters, none of them a blank, \"/\" or \"~\"";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    PgTarget pg;
    bool usePg = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* to) {
            if (i + 1 >= argc) return false;
            *to = argv[++i];
            return true;
        };
        if (a == "--pg-host") {
            if (!value(&pg.host)) return Usage("--pg-host needs a value");
            usePg = true;
        } else if (a == "--pg-port") {
            if (!value(&pg.port)) return Usage("--pg-port needs a value");
        } else if (a == "--pg-admin") {
            if (!value(&pg.adminUser)) return Usage("--pg-admin needs a value");
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            // Only the option's name: a value given as "--name=value" may be a
            // password and is never repeated.
            std::string name = a.substr(0, a.find('='));
            return Usage(
                "unknown option " + name +
                (name.find("pass") != std::string::npos ? " (passwords are never taken from the command line)" : ""));
        } else {
            words.push_back(a);
        }
    }
    if (words.size() == 1 && words[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (words.size() < 2) return Usage("");
    const std::string command = words[0];
    const std::string database = words[1];
    const bool needsUser = command == "add-account" || command == "remove-account";
    if (needsUser && words.size() != 3) {
        return Usage(command + " needs DATABASE and USER, nothing more" +
                     (command == "add-account" ? " (passwords are never taken from the command line)" : ""));
    }
    if (!needsUser && words.size() != 2) return Usage("too many arguments");
    if (sodium_init() < 0) return Fail("cannot start the crypto library");

    std::unique_ptr<AdminBackend> db = usePg ? MakePgBackend(database, pg) : MakeSqliteBackend(database);
    std::string error;

    if (command == "create") {
        std::vector<std::string> statements =
            CreateStatements(usePg ? SchemaBackend::kPostgres : SchemaBackend::kSqlite);
        if (!db->CreateDatabase(&error) || !db->Run(statements, &error)) return Fail(error);
        std::cout << "created " << db->Where() << "\n";
        return 0;
    }
    if (command == "upgrade") {
        if (!db->Run(UpgradeStatements(usePg ? SchemaBackend::kPostgres : SchemaBackend::kSqlite), &error))
            return Fail(error);
        std::cout << "upgraded " << db->Where() << "\n";
        return 0;
    }
    if (command == "demo-data") {
        std::vector<std::string> statements = DemoDataStatements(std::time(nullptr));
        statements.emplace_back(kGatherStatistics);
        if (!db->Run(statements, &error)) {
            // The demo rows have fixed keys: a second load meets the first.
            if (db->RunMetExistingKey())
                return Fail("the demo data is already there (" + db->Where() + "); nothing was changed");
            return Fail(error);
        }
        std::cout << "demo data loaded into " << db->Where() << "\n";
        return 0;
    }
    if (command == "list-accounts") {
        std::vector<std::string> users;
        if (!db->ListAccounts(&users, &error)) return Fail(error);
        for (const std::string& u : users) std::cout << u << "\n";
        return 0;
    }
    if (needsUser) {
        std::string user = words[2];
        if (!sqlclient::IsValidAccountName(user)) {
            return Fail("\"" + user +
                        "\" is not a valid account name: a letter, then letters, digits or \"_\", "
                        "2 to 31 characters");
        }
        user = UpperAscii(user);
        if (command == "remove-account") {
            if (!db->RemoveAccount(user, &error)) return Fail(error);
            std::cout << "removed account " << user << "\n";
            return 0;
        }
        std::string password;
        if (!ReadPassword(&password, &error)) return Fail(error);
        password = UpperAscii(password);
        bool ok = db->AddAccount(user, password, &error);
        sodium_memzero(password.data(), password.size());
        if (!ok) return Fail(error);
        std::cout << "added account " << user << "\n";
        return 0;
    }
    return Usage("unknown command " + command);
}
