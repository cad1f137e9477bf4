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

// Turns one command line into one administrative action and an exit code. The options and the
// plain words are separated first; the word count is then checked against what the command needs,
// a SQLite or PostgreSQL backend is made, and the command's handler runs on a Target that carries
// that backend and the checked account name. Handlers report through the backend's error string
// and hand their result straight back as the process status: 0 for success, 1 for a failed action,
// 2 for a wrong command line. Results go to standard output, complaints and the password prompt to
// standard error.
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

// With an empty reason only the help text is printed, as for a command given without its database.
// The result is returned by the caller as the exit code.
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
        // TCSAFLUSH drops input typed before echo went off, so keys struck ahead of the prompt
        // don't become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool ok = false;
    for (;;) {
        char c;
        // Reading single bytes past stdio's buffering takes nothing beyond the newline, so the
        // second password prompt starts at its own line.
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // End of input and a read error both end the line. Text without a closing newline still
        // counts; with nothing read at all the call fails.
        if (n <= 0) {
            ok = !out->empty();
            break;
        }
        if (c == '\n') {
            ok = true;
            break;
        }
        // The rest of an overlong line is read but dropped. The cap lies well above the 31
        // characters a password may have, so a cut line can't pass for a shorter valid one.
        if (out->size() < 256) out->push_back(c);
    }
    // Input with CRLF line ends would otherwise leave a carriage return in the password.
    if (!out->empty() && out->back() == '\r') out->pop_back();
    if (terminal) {
        // The loop is left only by break, so each way out of it passes here and gets the
        // terminal's echo back.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return ok;
}

// Piped input is read once; a terminal is asked twice, since a typing slip can't be seen. A bare
// Enter counts as a line, so it is turned down by the password rule below and not as a missing
// password.
bool ReadPassword(std::string* password, std::string* error) {
    bool terminal = isatty(STDIN_FILENO) != 0;
    if (!ReadLine("Password: ", terminal, password)) {
        *error = "no password given";
        return false;
    }
    if (terminal) {
        std::string again;
        bool same = ReadLine("Password again: ", true, &again) && again == *password;
        // The repeated copy is wiped before the comparison's outcome is acted on, so it goes on
        // both paths.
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

// The command line: the options, and the words (command, database, user).
struct CommandLine {
    std::vector<std::string> words;
    PgTarget pg;
    // Set by --pg-host alone: a port or role given without a host leaves the choice at SQLite.
    bool usePg = false;
};

// What ParseCommandLine returns when the command is to run.
constexpr int kGoOn = -1;

// Reads the options and the words: kGoOn, or the exit code when the line
// asks for help or is wrong.
int ParseCommandLine(int argc, char** argv, CommandLine* line) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so the loop doesn't see it again as a word. The next argument
        // is taken whatever it looks like, even one that starts with "--".
        auto value = [&](std::string* to) {
            if (i + 1 >= argc) return false;
            *to = argv[++i];
            return true;
        };
        if (a == "--pg-host") {
            if (!value(&line->pg.host)) return Usage("--pg-host needs a value");
            line->usePg = true;
        } else if (a == "--pg-port") {
            if (!value(&line->pg.port)) return Usage("--pg-port needs a value");
        } else if (a == "--pg-admin") {
            if (!value(&line->pg.adminUser)) return Usage("--pg-admin needs a value");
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
            line->words.push_back(a);
        }
    }
    return kGoOn;
}

// What a command works on: the database and, for the account commands, the
// account's name, checked and in upper case.
struct Target {
    // Borrowed from main, whose unique_ptr must outlive the Target.
    AdminBackend& db;
    bool usePg;
    std::string user;
};

SchemaBackend SchemaOf(const Target& t) { return t.usePg ? SchemaBackend::kPostgres : SchemaBackend::kSqlite; }

int Create(Target& t) {
    std::string error;
    // The tables are made only once the database itself exists; whichever step fails leaves its
    // message in the same string.
    if (!t.db.CreateDatabase(&error) || !t.db.Run(CreateStatements(SchemaOf(t)), &error)) return Fail(error);
    std::cout << "created " << t.db.Where() << "\n";
    return 0;
}

int Upgrade(Target& t) {
    std::string error;
    if (!t.db.Run(UpgradeStatements(SchemaOf(t)), &error)) return Fail(error);
    std::cout << "upgraded " << t.db.Where() << "\n";
    return 0;
}

int DemoData(Target& t) {
    std::string error;
    std::vector<std::string> statements = DemoDataStatements(std::time(nullptr));
    // Run puts this in the same transaction as the rows, after them, so the statistics cover the
    // demo data.
    statements.emplace_back(kGatherStatistics);
    if (!t.db.Run(statements, &error)) {
        // The demo rows have fixed keys: a second load meets the first.
        if (t.db.RunMetExistingKey())
            return Fail("the demo data is already there (" + t.db.Where() + "); nothing was changed");
        return Fail(error);
    }
    std::cout << "demo data loaded into " << t.db.Where() << "\n";
    return 0;
}

int ListAccounts(Target& t) {
    std::string error;
    std::vector<std::string> users;
    if (!t.db.ListAccounts(&users, &error)) return Fail(error);
    for (const std::string& u : users) std::cout << u << "\n";
    return 0;
}

int RemoveAccount(Target& t) {
    std::string error;
    if (!t.db.RemoveAccount(t.user, &error)) return Fail(error);
    std::cout << "removed account " << t.user << "\n";
    return 0;
}

int AddAccount(Target& t) {
    std::string error, password;
    if (!ReadPassword(&password, &error)) return Fail(error);
    // Folded after the check, to match the upper-case form the dialer sends; "abc1" is stored as
    // "ABC1".
    password = UpperAscii(password);
    bool ok = t.db.AddAccount(t.user, password, &error);
    // Wiped before the result is looked at, so a failed call clears it too.
    sodium_memzero(password.data(), password.size());
    if (!ok) return Fail(error);
    std::cout << "added account " << t.user << "\n";
    return 0;
}

struct Command {
    const char* name;
    bool needsUser;  // DATABASE and USER; the others take DATABASE alone
    int (*run)(Target&);
};
// A new command needs its entry here and its line in kUsage; needsUser decides how many words main
// accepts.
constexpr Command kCommands[] = {
    {"create", false, Create},         {"upgrade", false, Upgrade},
    {"demo-data", false, DemoData},    {"list-accounts", false, ListAccounts},
    {"add-account", true, AddAccount}, {"remove-account", true, RemoveAccount},
};

const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const int exit = ParseCommandLine(argc, argv, &line); exit != kGoOn) return exit;
    const std::vector<std::string>& words = line.words;
    if (words.size() == 1 && words[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (words.size() < 2) return Usage("");
    const std::string& name = words[0];
    const Command* command = FindCommand(name);
    // An unknown command counts as one without a user, so "foo db x" is told of too many arguments
    // and only "foo db" of the unknown command.
    const bool needsUser = command != nullptr && command->needsUser;
    if (needsUser && words.size() != 3) {
        return Usage(name + " needs DATABASE and USER, nothing more" +
                     (name == "add-account" ? " (passwords are never taken from the command line)" : ""));
    }
    if (!needsUser && words.size() != 2) return Usage("too many arguments");
    if (command == nullptr) return Usage("unknown command " + name);
    // A negative result means failure; a repeated start returns 1 and is fine.
    if (sodium_init() < 0) return Fail("cannot start the crypto library");

    std::unique_ptr<AdminBackend> db = line.usePg ? MakePgBackend(words[1], line.pg) : MakeSqliteBackend(words[1]);
    Target target{*db, line.usePg, {}};
    if (needsUser) {
        const std::string& user = words[2];
        if (!sqlclient::IsValidAccountName(user)) {
            return Fail("\"" + user +
                        "\" is not a valid account name: a letter, then letters, digits or \"_\", "
                        "2 to 31 characters");
        }
        // The handlers rely on this order: they get a name that has passed the rule and is already
        // in upper case.
        target.user = UpperAscii(user);
    }
    return command->run(target);
}
