// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL databases: made and looked after through libpq as an
// administrator role. Staff accounts are login roles, members of the group
// role quillmont_staff, which holds the rights the dialer needs on the
// tables; their passwords go to the server already hashed. A staff member
// DEMO logs in to the role demo (the client library folds role names to
// lower case, as SQL folds unquoted names), with the password in the form
// the dialer sends it.
#include <libpq-fe.h>

#include <memory>

#include "tools/admin/admin_backend.h"

namespace {

constexpr const char* kStaffRole = "quillmont_staff";
// The SQLSTATE of a row whose key is taken.
constexpr const char* kUniqueViolation = "23505";

struct PgDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgConn = std::unique_ptr<PGconn, PgDeleter>;
using PgResult = std::unique_ptr<PGresult, PgDeleter>;

std::string Role(const std::string& user) {
    std::string r = user;
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class PgBackend : public AdminBackend {
public:
    PgBackend(std::string database, PgTarget target) : database_(std::move(database)), target_(std::move(target)) {}

    std::string Where() const override {
        return "PostgreSQL database " + database_ + " on " +
               (target_.host.empty() ? "the default server" : target_.host) +
               (target_.port.empty() ? "" : ":" + target_.port);
    }

    bool CreateDatabase(std::string* error) override {
        if (!IsValidPgDatabaseName(database_)) {
            *error = "\"" + database_ +
                     "\" is not a valid database name (lower-case letters, digits, \"_\"; at most 31 characters)";
            return false;
        }
        PgConn c = Open("postgres", error);
        if (!c) return false;
        const char* params[] = {database_.c_str()};
        PgResult r(PQexecParams(c.get(), "select 1 from pg_database where datname = $1", 1, nullptr, params, nullptr,
                                nullptr, 0));
        if (!Ok(r.get(), PGRES_TUPLES_OK, error)) return false;
        if (PQntuples(r.get()) > 0) {
            *error = "database " + database_ + " exists already on the server";
            return false;
        }
        // The name is checked above, so it can stand in the statement.
        if (!Exec(c.get(), "create database " + database_, error)) return false;
        // Backslashes stay ordinary characters in literals whatever the
        // server's configuration says, so no value can end its literal.
        if (!Exec(c.get(), "alter database " + database_ + " set standard_conforming_strings = on", error))
            return false;
        // The staff group role is shared by every database on the server. Two
        // databases made at once may both find it missing: the one whose
        // create loses the race finds it there afterwards and goes on.
        if (!RoleExists(c.get(), kStaffRole, error)) {
            if (!error->empty()) return false;
            if (!Exec(c.get(), std::string("create role ") + kStaffRole + " nologin", error)) {
                std::string created = *error;
                if (!RoleExists(c.get(), kStaffRole, error)) {
                    if (error->empty()) *error = created;
                    return false;
                }
            }
        }
        return Exec(c.get(), "grant connect on database " + database_ + " to " + kStaffRole, error) &&
               Exec(c.get(), "revoke connect on database " + database_ + " from public", error);
    }

    bool AddAccount(const std::string& staff, const std::string& password, std::string* error) override {
        const std::string user = Role(staff);
        PgConn c = Open(database_.c_str(), error);
        if (!c) return false;
        if (RoleExists(c.get(), user, error)) {
            *error = "account " + staff + " exists already on the server";
            return false;
        }
        if (!error->empty()) return false;
        char* hashed = PQencryptPasswordConn(c.get(), password.c_str(), user.c_str(), nullptr);
        if (hashed == nullptr) {
            *error = "cannot hash the password: " + Trimmed(PQerrorMessage(c.get()));
            return false;
        }
        // The user name is checked (letters, digits, "_"); the password
        // travels only as the server's own hash.
        std::string statement = "create role \"" + user + "\" login password '" + hashed + "' in role " + kStaffRole;
        PQfreemem(hashed);
        return Exec(c.get(), statement, error);
    }

    bool RemoveAccount(const std::string& staff, std::string* error) override {
        const std::string user = Role(staff);
        PgConn c = Open(database_.c_str(), error);
        if (!c) return false;
        if (!RoleExists(c.get(), user, error)) {
            if (error->empty()) *error = "no account " + staff + " on the server";
            return false;
        }
        // Only staff accounts: login roles that are direct members of the
        // staff role. Never the staff role itself (a role counts as a member
        // of itself), an administrator or another role.
        const char* params[] = {user.c_str(), kStaffRole};
        PgResult r(PQexecParams(c.get(),
                                "select 1 from pg_roles r join pg_auth_members m on m.member = r.oid "
                                "join pg_roles g on g.oid = m.roleid where r.rolname = $1 and g.rolname = $2 "
                                "and r.rolname <> $2 and r.rolcanlogin and not r.rolsuper",
                                2, nullptr, params, nullptr, nullptr, 0));
        if (!Ok(r.get(), PGRES_TUPLES_OK, error)) return false;
        if (PQntuples(r.get()) == 0) {
            *error = staff + " is not a staff account; it is left alone";
            return false;
        }
        return Exec(c.get(), "drop role \"" + user + "\"", error);
    }

    bool ListAccounts(std::vector<std::string>* users, std::string* error) override {
        PgConn c = Open(database_.c_str(), error);
        if (!c) return false;
        const char* params[] = {kStaffRole};
        PgResult r(PQexecParams(c.get(),
                                "select m.rolname from pg_auth_members a join pg_roles m on m.oid = a.member "
                                "join pg_roles g on g.oid = a.roleid where g.rolname = $1 order by 1",
                                1, nullptr, params, nullptr, nullptr, 0));
        if (!Ok(r.get(), PGRES_TUPLES_OK, error)) return false;
        for (int i = 0; i < PQntuples(r.get()); ++i) users->push_back(UpperAscii(PQgetvalue(r.get(), i, 0)));
        return true;
    }

    bool Run(const std::vector<std::string>& statements, std::string* error) override {
        runMetExistingKey_ = false;
        PgConn c = Open(database_.c_str(), error);
        if (!c) return false;
        // Dates are written month first, as the dialer writes them.
        if (!Exec(c.get(), "set datestyle to 'ISO, MDY'", error) || !Exec(c.get(), "begin", error)) return false;
        for (const std::string& s : statements) {
            PgResult r(PQexec(c.get(), s.c_str()));
            if (!Ok(r.get(), PGRES_COMMAND_OK, error)) {
                const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
                runMetExistingKey_ = state != nullptr && std::string(state) == kUniqueViolation;
                *error += "\n  in: " + s;
                return false;  // closing the connection rolls back
            }
        }
        return Exec(c.get(), "commit", error);
    }

private:
    PgConn Open(const char* dbname, std::string* error) {
        const char* keys[] = {"host", "port", "user", "dbname", "connect_timeout", "application_name", nullptr};
        const char* values[] = {target_.host.empty() ? nullptr : target_.host.c_str(),
                                target_.port.empty() ? nullptr : target_.port.c_str(),
                                target_.adminUser.empty() ? nullptr : target_.adminUser.c_str(),
                                dbname,
                                "10",
                                "quillmont-admin",
                                nullptr};
        PgConn c(PQconnectdbParams(keys, values, 0));
        if (!c || PQstatus(c.get()) != CONNECTION_OK) {
            std::string why = c ? Trimmed(PQerrorMessage(c.get())) : "out of memory";
            const std::string role = target_.adminUser.empty() ? "the administrator role" : "role " + target_.adminUser;
            if (c && PQconnectionNeedsPassword(c.get())) {
                // The server was reached; it asks for a password none gave.
                *error = "the PostgreSQL server (" + Where() + ") asks for the password of " + role +
                         "; give it in PGPASSWORD or ~/.pgpass";
            } else if (c && PQconnectionUsedPassword(c.get()) &&
                       why.find("authentication failed") != std::string::npos) {
                *error = "the PostgreSQL server (" + Where() + ") refused the password of " + role +
                         " (from PGPASSWORD or ~/.pgpass)";
            } else if (why.find("does not exist") != std::string::npos && std::string(dbname) == database_) {
                *error = "no database " + database_ + " on the server; make it with: quillmont-admin create " +
                         database_ + " --pg-host ...";
            } else {
                *error = "cannot reach the PostgreSQL server (" + Where() + "): " + why;
            }
            return nullptr;
        }
        PQclear(PQexec(c.get(), "set client_min_messages to warning"));
        return c;
    }

    bool RoleExists(PGconn* c, const std::string& user, std::string* error) {
        error->clear();
        const char* params[] = {user.c_str()};
        PgResult r(
            PQexecParams(c, "select 1 from pg_roles where rolname = $1", 1, nullptr, params, nullptr, nullptr, 0));
        if (!Ok(r.get(), PGRES_TUPLES_OK, error)) return false;
        return PQntuples(r.get()) > 0;
    }

    static bool Ok(PGresult* r, ExecStatusType want, std::string* error) {
        if (r != nullptr && PQresultStatus(r) == want) return true;
        *error = r ? Trimmed(PQresultErrorMessage(r)) : "no result from the server";
        return false;
    }

    static bool Exec(PGconn* c, const std::string& statement, std::string* error) {
        PgResult r(PQexec(c, statement.c_str()));
        return Ok(r.get(), PGRES_COMMAND_OK, error);
    }

    std::string database_;
    PgTarget target_;
};

}  // namespace

std::unique_ptr<AdminBackend> MakePgBackend(const std::string& database, const PgTarget& target) {
    return std::make_unique<PgBackend>(database, target);
}

namespace {

// The staff member a connection belongs to, as staff_rep holds it: the
// log-in role's name in upper case. A function of its own, stable and not
// inlined, so that the planner folds the policy's comparison with the
// statement's own "staff_rep = '...'" into that constant and plans a staff
// member's statement as the owner's; an expression in the policy itself is
// a second, unknown condition on staff_rep, and the planner halves its
// estimate of the rows for it. Its search path is fixed: no object of a
// staff member's can stand in for the functions it calls.
constexpr const char* kStaffRepFunction =
    "create or replace function public.quillmont_staff_rep() returns text language plpgsql stable "
    "set search_path = pg_catalog as $$ begin return pg_catalog.upper(current_user::text); end $$";

// Each staff member reaches only their own rows, whatever statement they
// send; the owner, who keeps the database, is not bound by the policies.
std::vector<std::string> OwnRowPolicies(bool replace) {
    std::vector<std::string> out = {kStaffRepFunction};
    for (const char* table : {"calllog", "dfltphone", "usersettings"}) {
        const std::string t = table;
        const std::string policy = t + "_own_rows";
        if (replace) out.push_back("drop policy if exists " + policy + " on " + t);
        out.push_back("alter table " + t + " enable row level security");
        out.push_back("create policy " + policy + " on " + t + " to " + kStaffRole +
                      " using (staff_rep = public.quillmont_staff_rep()) "
                      "with check (staff_rep = public.quillmont_staff_rep())");
    }
    return out;
}

}  // namespace

std::vector<std::string> CreateStatements(SchemaBackend backend) {
    std::vector<std::string> statements = SchemaStatements(backend);
    if (backend == SchemaBackend::kPostgres) {
        const std::string r = kStaffRole;
        for (std::string grant :
             {"grant select, insert on calllog to " + r, "grant select, insert, update on dfltphone to " + r,
              "grant select on phonenumbers, persons, company to " + r,
              "grant select, insert, update, delete on usersettings to " + r}) {
            statements.push_back(std::move(grant));
        }
        for (std::string& policy : OwnRowPolicies(false)) statements.push_back(std::move(policy));
    }
    return statements;
}

std::vector<std::string> UpgradeStatements(SchemaBackend backend) {
    std::vector<std::string> statements = SchemaUpgradeStatements(backend);
    if (backend == SchemaBackend::kPostgres)
        for (std::string& policy : OwnRowPolicies(true)) statements.push_back(std::move(policy));
    statements.emplace_back(kGatherStatistics);
    return statements;
}
