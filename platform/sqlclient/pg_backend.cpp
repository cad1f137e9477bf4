// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL backend, a module of its own (libqdsqlclient_pg.so) that the
// client library opens only when a PostgreSQL database is used, so that a
// program on SQLite files never maps libpq and what it brings (TLS,
// Kerberos, LDAP). A server with its own roles and passwords. Every
// connection reads dates month first (the product writes "3/5/2007"), reads
// backslashes in literals as ordinary characters, and
// carries the lock and statement time-outs, so that a held record ends in
// 1801 and a slow statement in 1805 instead of a wait without end. Role
// names are folded to lower case, as SQL folds unquoted names: the dialer
// sends its log-in in upper case.
//
// libpq waits for a server without end; every wait here has a deadline of
// its own (the connect time-out; the statement time-out and a second of
// grace for each answer), so that a server that stops answering (stopped,
// cut off by the network) gives the caller an answer in a known time.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sqlclient/backend.h"

namespace sqlclient::detail {
namespace {

using Clock = std::chrono::steady_clock;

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
std::vector<std::pair<std::string, std::string>> DeadPeerParams();

ConnPtr Connect(std::vector<std::pair<std::string, std::string>> params, Failure* failure) {
    for (auto& p : DeadPeerParams()) params.push_back(std::move(p));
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
    auto deadline = Clock::now() + std::chrono::milliseconds(CurrentTimeouts().connectMs);
    PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
    while (PQstatus(conn.get()) != CONNECTION_BAD && poll != PGRES_POLLING_OK && poll != PGRES_POLLING_FAILED) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);  // notices are not failures
    return conn;
}

DbStatus ResultFailure(PGconn* conn, const PGresult* result, Failure* failure) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    DbStatus status = state ? StatusOfState(state) : kDbServerUnavailable;
    if (PQstatus(conn) == CONNECTION_BAD) status = kDbServerUnavailable;
    failure->status = status;
    failure->message =
        Chomp(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    return status;
}

// Waits until libpq can hand out the next result without blocking. False
// when the deadline passed first; a failed connection counts as ready (the
// result then says what happened).
bool WaitReady(PGconn* c, Clock::time_point deadline) {
    while (PQisBusy(c)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{PQsocket(c), POLLIN, 0};
        if (fd.fd < 0) return true;
        int n = ::poll(&fd, 1, static_cast<int>(left));
        if (n < 0 && errno != EINTR) return true;
        if (n > 0 && !PQconsumeInput(c)) return true;
    }
    return true;
}

// The parameters that keep a connection from hanging on a dead peer: TCP
// keepalives and a user time-out (ignored on a Unix socket, which has no
// network to lose). The connect's own deadline is kept by Connect: libpq
// leaves it to the caller when the connection is polled.
std::vector<std::pair<std::string, std::string>> DeadPeerParams() {
    Timeouts t = ConfiguredTimeouts();
    return {{"keepalives", "1"},
            {"keepalives_idle", "10"},
            {"keepalives_interval", "5"},
            {"keepalives_count", "3"},
            {"tcp_user_timeout", std::to_string(t.statementMs + kClientGraceMs)}};
}

// The rows of a query, read from the server's result where it lies.
class PgRows final : public Rows {
public:
    explicit PgRows(ResultPtr result)
        : result_(std::move(result)), columns_(PQnfields(result_.get())), count_(PQntuples(result_.get())) {}
    int Columns() const override { return columns_; }
    std::size_t Count() const override { return static_cast<std::size_t>(count_); }
    const char* Value(std::size_t r, int c, std::size_t* length) const override {
        int row = static_cast<int>(r);
        if (PQgetisnull(result_.get(), row, c)) return nullptr;
        *length = static_cast<std::size_t>(PQgetlength(result_.get(), row, c));
        return PQgetvalue(result_.get(), row, c);
    }

private:
    ResultPtr result_;
    int columns_;
    int count_;
};

// Whether a statement begins as a query does; such a statement is first
// tried on its own in a read-only transaction.
bool LooksLikeQuery(const std::string& statement) {
    std::size_t i = 0;
    while (i < statement.size() && (std::isspace(static_cast<unsigned char>(statement[i])) || statement[i] == '(')) ++i;
    auto word = [&](const char* w) {
        std::size_t n = std::strlen(w);
        if (statement.size() - i < n) return false;
        for (std::size_t k = 0; k < n; ++k) {
            if (std::tolower(static_cast<unsigned char>(statement[i + k])) != w[k]) return false;
        }
        return i + n == statement.size() || !std::isalnum(static_cast<unsigned char>(statement[i + n]));
    };
    return word("select") || word("with");
}

class PgConnection : public Connection {
public:
    explicit PgConnection(ConnPtr conn) : conn_(std::move(conn)) {}

    // With the configured time-outs, whatever the cursor that makes the
    // connection may wait: they stay with the connection.
    DbStatus Setup(Failure* failure) {
        Timeouts t = ConfiguredTimeouts();
        // Month-first dates whatever the server's locale, and backslashes as
        // ordinary characters in literals whatever the server's default, so
        // that a value can never end the literal it is written in.
        std::string sql =
            "SET DateStyle = 'ISO, MDY'; SET standard_conforming_strings = on; "
            "SET lock_timeout = " +
            std::to_string(t.lockWaitMs) + "; SET statement_timeout = " + std::to_string(t.statementMs);
        return Run(sql.c_str(), failure);
    }

    // A statement outside a transaction goes out with its BEGIN in one round
    // trip. A query outside a transaction is first sent on its own in a
    // read-only transaction together with its COMMIT, in one round trip: the
    // reading usage's DbCommit then has nothing left to do. Under read
    // committed, the only level the library runs, the query sees what it would
    // have seen in a transaction of its own. The server refuses anything that
    // would write (or lock rows) in such a transaction; that statement is then
    // run the usual way, in a transaction that stays open until DbCommit.
    DbStatus Execute(const std::string& statement, std::unique_ptr<Rows>* rows, Failure* failure) override {
        rows->reset();
        timedOut_ = false;
        if (Broken()) return Lost(failure);
        if (!inTransaction_ && LooksLikeQuery(statement)) {
            std::array<ResultPtr, 3> r;
            if (!Pipeline({"BEGIN READ ONLY", statement.c_str(), "COMMIT"}, r.data())) {
                return Failed(nullptr, failure);
            }
            ExecStatusType st = Status(r[1]);
            bool done = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY;
            if (done && Status(r[2]) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r[2].get()), "COMMIT") == 0) {
                if (st == PGRES_TUPLES_OK) *rows = std::make_unique<PgRows>(std::move(r[1]));
                return kDbOk;
            }
            if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) Exec("ROLLBACK");
            const ResultPtr& failed = Status(r[0]) != PGRES_COMMAND_OK ? r[0] : done ? r[2] : r[1];
            const char* state = failed ? PQresultErrorField(failed.get(), PG_DIAG_SQLSTATE) : nullptr;
            if (Broken() || state == nullptr || std::strcmp(state, "25006") != 0) {
                return Failed(failed.get(), failure);
            }
            // It writes: run it the usual way below.
        }
        ResultPtr result;
        if (!inTransaction_) {
            std::array<ResultPtr, 2> r;
            if (!Pipeline({"BEGIN", statement.c_str()}, r.data())) return Failed(nullptr, failure);
            if (Status(r[0]) != PGRES_COMMAND_OK) {
                if (!Broken() && PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) Exec("ROLLBACK");
                return Failed(r[0].get(), failure);
            }
            inTransaction_ = true;
            result = std::move(r[1]);
        } else {
            // One statement only: the extended protocol refuses a second one.
            if (PQsendQueryParams(conn_.get(), statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
                result = Collect();
            }
        }
        ExecStatusType st = Status(result);
        if (st == PGRES_TUPLES_OK) {
            *rows = std::make_unique<PgRows>(std::move(result));
            return kDbOk;
        }
        if (st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) return kDbOk;
        DbStatus status = Failed(result.get(), failure);
        RollBack();
        return status;
    }

    DbStatus Commit(Failure* failure) override {
        if (!inTransaction_) return kDbOk;
        inTransaction_ = false;  // a failed COMMIT ends the transaction too
        timedOut_ = false;
        if (Broken()) return Lost(failure);
        ResultPtr result = Exec("COMMIT");
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) {
            if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") != 0) return kDbOk;
            failure->status = kDbSqlError;
            failure->message = "the transaction was rolled back";
            return kDbSqlError;
        }
        // The server has rolled the work back, or will once it sees the
        // connection gone. A lock, serialization or time-out status would
        // invite the caller to commit again, and that commit, with nothing
        // left to do, would report success for work that is lost.
        DbStatus status = Failed(result.get(), failure);
        if (timedOut_) {
            failure->status = kDbServerUnavailable;
            failure->message = "the server did not answer the commit in time: the work is lost";
            return kDbServerUnavailable;
        }
        if (status == kDbRecordLocked || status == kDbTimeout) {
            failure->status = kDbSqlError;
            failure->message = "the transaction was rolled back: " + failure->message;
            return kDbSqlError;
        }
        return status;
    }

    char ServerKind() const override { return kServerKindPostgres; }

    DbStatus SetName(const std::string& name, Failure* failure) override {
        if (Broken()) return Lost(failure);
        char* literal = PQescapeLiteral(conn_.get(), name.c_str(), name.size());
        if (literal == nullptr) return Failed(nullptr, failure);
        std::string sql = std::string("SET application_name = ") + literal;
        PQfreemem(literal);
        return Run(sql.c_str(), failure);
    }

    bool Broken() const override { return !conn_ || PQstatus(conn_.get()) == CONNECTION_BAD; }
    bool InTransaction() const override { return inTransaction_; }

private:
    static ExecStatusType Status(const ResultPtr& r) { return r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR; }

    // Read at each call: the cursor whose call this is may wait less.
    Clock::time_point AnswerDeadline() const { return Clock::now() + std::chrono::milliseconds(AnswerWaitMs()); }

    // The next result of what was sent, or nullptr once there is none. A
    // server that gives no answer before the deadline loses the connection.
    ResultPtr Next(Clock::time_point deadline) {
        if (!conn_) return nullptr;
        if (!WaitReady(conn_.get(), deadline)) {
            Abandon();
            return nullptr;
        }
        return ResultPtr(PQgetResult(conn_.get()));
    }

    // Collects the results of one text sent, as PQexec does: the first
    // failure, else the last result.
    ResultPtr Collect() {
        const Clock::time_point deadline = AnswerDeadline();
        ResultPtr kept;
        while (ResultPtr r = Next(deadline)) {
            if (!kept || Status(kept) != PGRES_FATAL_ERROR) kept = std::move(r);
            if (PQstatus(conn_.get()) == CONNECTION_BAD) break;
        }
        return kept;
    }

    ResultPtr Exec(const char* sql) {
        if (Broken() || !PQsendQuery(conn_.get(), sql)) return nullptr;
        return Collect();
    }

    // The server has not answered in time: it is asked to cancel the
    // statement, and the connection is given up. The cancel request opens a
    // connection of its own and waits for the server to close it, which a
    // server that does not answer never does, so it is sent from a thread of
    // its own that nobody waits for.
    void Abandon() {
        timedOut_ = true;
        inTransaction_ = false;
        if (PGcancel* cancel = PQgetCancel(conn_.get())) {
            std::thread([cancel] {
                char error[256];
                PQcancel(cancel, error, sizeof error);
                PQfreeCancel(cancel);
            }).detach();
        }
        conn_.reset();
    }

    DbStatus Lost(Failure* failure) {
        inTransaction_ = false;
        failure->status = kDbServerUnavailable;
        failure->message = "the connection to the server is lost";
        return kDbServerUnavailable;
    }

    DbStatus Failed(const PGresult* result, Failure* failure) {
        if (timedOut_) {
            failure->status = kDbTimeout;
            failure->message = "the server did not answer in time";
            return kDbTimeout;
        }
        if (!conn_) return Lost(failure);
        DbStatus status = ResultFailure(conn_.get(), result, failure);
        if (Broken()) inTransaction_ = false;
        return status;
    }

    // Sends the statements (each by the extended protocol, so each is one
    // statement only) and a single sync, then reads one result for each:
    // one round trip. After a failure the server skips the rest (their
    // results say so) up to the sync. False when the pipeline itself could
    // not be used (connection lost, or no answer in time).
    bool Pipeline(std::initializer_list<const char*> statements, ResultPtr* results) {
        PGconn* c = conn_.get();
        if (!PQenterPipelineMode(c)) return false;
        bool sent = true;
        for (const char* sql : statements) {
            sent = sent && PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        }
        sent = sent && PQpipelineSync(c);
        const Clock::time_point deadline = AnswerDeadline();
        for (std::size_t i = 0; sent && i < statements.size(); ++i) {
            // A statement's result, then a NULL that ends it.
            while (ResultPtr r = Next(deadline)) {
                if (!results[i]) results[i] = std::move(r);
            }
            sent = conn_ != nullptr;
        }
        if (sent) {
            ResultPtr sync = Next(deadline);
            sent = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
        }
        if (!conn_ || !PQexitPipelineMode(conn_.get())) sent = false;
        return sent;
    }

    DbStatus Run(const char* sql, Failure* failure) {
        timedOut_ = false;
        ResultPtr result = Exec(sql);
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return kDbOk;
        return Failed(result.get(), failure);
    }

public:
    void RollBack() override {
        if (!inTransaction_) return;
        inTransaction_ = false;
        bool timedOut = timedOut_;
        Exec("ROLLBACK");
        timedOut_ = timedOut;
    }

private:
    ConnPtr conn_;
    bool inTransaction_ = false;
    bool timedOut_ = false;  // the last call gave up waiting for the server
};

std::unique_ptr<Connection> Open(const ServiceEntry& service, const Login& login, Failure* failure) {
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

DbStatus List(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure) {
    ConnPtr conn = Connect({{"host", server.host},
                            {"port", server.port},
                            {"dbname", "postgres"},
                            {"user", server.user},
                            {"passfile", server.passfile},
                            {"application_name", "quillmont"}},
                           failure);
    if (!conn) return failure->status;
    // Within the statement deadline, as every other wait on a server.
    const Timeouts t = CurrentTimeouts();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(t.statementMs + kClientGraceMs);
    ResultPtr result;
    if (PQsendQuery(conn.get(),
                    "select datname from pg_database where datallowconn and not datistemplate "
                    "order by datname")) {
        for (;;) {
            if (!WaitReady(conn.get(), deadline)) {
                failure->status = kDbTimeout;
                failure->message = "the server did not answer in time";
                return kDbTimeout;
            }
            ResultPtr r(PQgetResult(conn.get()));
            if (!r) break;
            if (!result) result = std::move(r);
        }
    }
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        return ResultFailure(conn.get(), result.get(), failure);
    }
    for (int r = 0; r < PQntuples(result.get()); ++r) names->push_back(PQgetvalue(result.get(), r, 0));
    return kDbOk;
}

const PostgresBackend kBackend = {kPostgresBackendVersion, Open, List};

}  // namespace
}  // namespace sqlclient::detail

extern "C" __attribute__((visibility("default"))) const sqlclient::detail::PostgresBackend*
QdSqlclientPostgresBackend() {
    return &sqlclient::detail::kBackend;
}
