// The PostgreSQL backend: a server with its own roles and passwords. Every
// connection reads dates month first (the product writes "3/5/2007"), and
// carries the lock and statement time-outs, so that a held record ends in
// 1801 and a slow statement in 1805 instead of a wait without end. Role
// names are folded to lower case, as SQL folds unquoted names: the dialer
// sends its log-in in upper case.
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstring>

#include "platform/sqlclient/backend.h"

namespace sqlclient::detail {
namespace {

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;

struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

DbStatus StatusOfState(const char* state) {
    std::string s = state ? state : "";
    if (s == "42703") return kDbUnknownColumn;
    if (s == "55P03" || s == "40P01" || s == "40001") return kDbRecordLocked;
    if (s == "57014") return kDbTimeout;
    if (s == "42P01") return kDbUnknownTable;
    if (s == "23505") return kDbDuplicateKey;
    if (s == "3D000") return kDbUnknownDatabase;
    if (s.rfind("28", 0) == 0) return kDbLoginFailed;
    if (s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0) return kDbServerUnavailable;
    return kDbSqlError;
}

std::string Chomp(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A verbose connection error: "FATAL:  28P01: password authentication
// failed ...". The code decides the status; the LOCATION line is dropped.
DbStatus ConnectFailure(PGconn* conn, Failure* failure) {
    std::string message = conn ? PQerrorMessage(conn) : "out of memory";
    std::size_t location = message.find("\nLOCATION:");
    if (location != std::string::npos) message.erase(location);
    DbStatus status = kDbServerUnavailable;
    for (const char* code : {"28P01", "28000", "3D000"}) {
        if (message.find(std::string(code) + ":") != std::string::npos) status = StatusOfState(code);
    }
    if (message.find("no password supplied") != std::string::npos) status = kDbLoginFailed;
    failure->status = status;
    failure->message = Chomp(message);
    return status;
}

// Connects without blocking past the deadline, with verbose errors so that a
// refused log-in can be told from a missing server.
ConnPtr Connect(const std::vector<std::pair<std::string, std::string>>& params, Failure* failure) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
        if (v.empty()) continue;
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ConnPtr conn(PQconnectStartParams(keys.data(), values.data(), 0));
    if (!conn) {
        ConnectFailure(nullptr, failure);
        return nullptr;
    }
    PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
    while (PQstatus(conn.get()) != CONNECTION_BAD && poll != PGRES_POLLING_OK && poll != PGRES_POLLING_FAILED) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure->status = kDbServerUnavailable;
            failure->message = "time-out connecting to the server";
            return nullptr;
        }
        pollfd fd{PQsocket(conn.get()), static_cast<short>(poll == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd >= 0 && ::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        poll = PQconnectPoll(conn.get());
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        ConnectFailure(conn.get(), failure);
        return nullptr;
    }
    PQsetErrorVerbosity(conn.get(), PQERRORS_DEFAULT);
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);  // notices are not failures
    return conn;
}

DbStatus ResultFailure(PGconn* conn, const PGresult* result, Failure* failure) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    DbStatus status = state ? StatusOfState(state) : kDbServerUnavailable;
    if (PQstatus(conn) == CONNECTION_BAD) status = kDbServerUnavailable;
    failure->status = status;
    failure->message = Chomp(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result)
                                                                     : PQerrorMessage(conn));
    return status;
}

class PgConnection : public Connection {
public:
    explicit PgConnection(ConnPtr conn) : conn_(std::move(conn)) {}

    DbStatus Setup(Failure* failure) {
        Timeouts t = CurrentTimeouts();
        std::string sql = "SET DateStyle = 'ISO, MDY'; SET lock_timeout = " + std::to_string(t.lockWaitMs) +
                          "; SET statement_timeout = " + std::to_string(t.statementMs);
        return Run(sql.c_str(), failure);
    }

    DbStatus Execute(const std::string& statement, Rows* rows, Failure* failure) override {
        *rows = Rows{};
        if (!inTransaction_) {
            if (DbStatus s = Run("BEGIN", failure); s != kDbOk) return s;
            inTransaction_ = true;
        }
        // One statement only: the extended protocol refuses a second one.
        ResultPtr result(PQexecParams(conn_.get(), statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        ExecStatusType st = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_TUPLES_OK) {
            int n = PQntuples(result.get());
            rows->columns = PQnfields(result.get());
            rows->values.reserve(static_cast<std::size_t>(n));
            for (int r = 0; r < n; ++r) {
                std::vector<std::optional<std::string>> row;
                row.reserve(static_cast<std::size_t>(rows->columns));
                for (int c = 0; c < rows->columns; ++c) {
                    if (PQgetisnull(result.get(), r, c)) {
                        row.emplace_back();
                    } else {
                        row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                     static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                    }
                }
                rows->values.push_back(std::move(row));
            }
            return kDbOk;
        }
        if (st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) return kDbOk;
        DbStatus status = ResultFailure(conn_.get(), result.get(), failure);
        RollBack();
        return status;
    }

    DbStatus Commit(Failure* failure) override {
        if (!inTransaction_) return kDbOk;
        inTransaction_ = false;  // a failed COMMIT ends the transaction too
        ResultPtr result(PQexec(conn_.get(), "COMMIT"));
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) {
            if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") != 0) return kDbOk;
            failure->status = kDbSqlError;
            failure->message = "the transaction was rolled back";
            return kDbSqlError;
        }
        return ResultFailure(conn_.get(), result.get(), failure);
    }

    char ServerKind() const override { return kServerKindPostgres; }

    DbStatus SetName(const std::string& name, Failure* failure) override {
        char* literal = PQescapeLiteral(conn_.get(), name.c_str(), name.size());
        if (literal == nullptr) return ResultFailure(conn_.get(), nullptr, failure);
        std::string sql = std::string("SET application_name = ") + literal;
        PQfreemem(literal);
        return Run(sql.c_str(), failure);
    }

private:
    DbStatus Run(const char* sql, Failure* failure) {
        ResultPtr result(PQexec(conn_.get(), sql));
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return kDbOk;
        return ResultFailure(conn_.get(), result.get(), failure);
    }

    void RollBack() {
        if (!inTransaction_) return;
        inTransaction_ = false;
        ResultPtr result(PQexec(conn_.get(), "ROLLBACK"));
    }

    ConnPtr conn_;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const ServiceEntry& service, const Login& login, Failure* failure) {
    ConnPtr conn = Connect({{"host", service.host},
                            {"port", service.port},
                            {"dbname", service.dbname},
                            {"user", Lower(login.user)},
                            {"password", login.password},
                            {"application_name", "quillmont"},
                            {"client_encoding", "UTF8"}},
                           failure);
    if (!conn) return nullptr;
    auto connection = std::make_unique<PgConnection>(std::move(conn));
    if (connection->Setup(failure) != kDbOk) return nullptr;
    return connection;
}

DbStatus ListPostgresDatabases(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure) {
    ConnPtr conn = Connect({{"host", server.host},
                            {"port", server.port},
                            {"dbname", "postgres"},
                            {"user", server.user},
                            {"passfile", server.passfile},
                            {"application_name", "quillmont"}},
                           failure);
    if (!conn) return failure->status;
    ResultPtr result(PQexec(conn.get(),
                            "select datname from pg_database where datallowconn and not datistemplate "
                            "order by datname"));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        return ResultFailure(conn.get(), result.get(), failure);
    }
    for (int r = 0; r < PQntuples(result.get()); ++r) names->push_back(PQgetvalue(result.get(), r, 0));
    return kDbOk;
}

}  // namespace sqlclient::detail
