// SPDX-License-Identifier: GPL-3.0-or-later
// The client library's cursors: handles, the connect text, bindings and
// fetches, error texts, date pictures and database lists. The backends do
// the talking to SQLite and PostgreSQL.
#include "platform/sqlclient/sqlclient.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/backend.h"
#include "platform/sqlclient/datetime.h"
#include "platform/sqlclient/sqlclient_testing.h"

namespace sqlclient {
namespace {

using detail::Failure;

// Gives callers access to databases through handles: DbConnect makes a cursor, DbExecute runs a
// statement and keeps its rows, DbBindColumn ties columns to the caller's buffers, and DbFetch
// converts one row at a time into them. The cursors live in one State behind stateMutex, which is
// held while a connection opens or a statement runs, so these go one after another. Failures are
// filed by status under textMutex, to be read with DbErrorText. Tests can inject faults, which the
// calls consult before they reach a backend.
struct Binding {
    int type = 0;
    // The caller's memory, kept as a bare pointer: it must stay valid until the next DbExecute
    // drops the bindings or the column is bound again.
    void* buffer = nullptr;
    int size = 0;
    // May be null; otherwise it receives the stored byte count, 0 for NULL.
    std::int16_t* length = nullptr;
};

struct Cursor {
    std::unique_ptr<detail::Connection> connection;
    // The cursor's log-in, to make a lost connection again; its password
    // is also kept out of error texts.
    detail::Login login;
    std::string name;                    // the connection name given by DbSetParameter
    int answerWaitMs = 0;                // kParamAnswerWait; 0: the configured time-outs
    std::unique_ptr<detail::Rows> rows;  // none: a statement without rows
    std::size_t next = 0;
    std::vector<Binding> bindings;  // by column from 1; type 0: not bound
    int Columns() const { return rows ? rows->Columns() : 0; }
};

// Calls of one operation are counted down: `after` of them pass, then `count` of them fail with
// `status`. With after 2 and count 1, the third call fails and the fourth passes again.
struct Fault {
    DbStatus status = kDbOk;
    int count = 0;
    int after = 0;
    std::string message;
};

// The fault of FailNthCall: `left` calls of any operation to go before the
// failing one (0: none chosen).
struct NthFault {
    int left = 0;
    DbStatus status = kDbOk;
    bool fromThenOn = false;
    bool failed = false;
};

struct State {
    bool initialized = false;
    std::map<DbHandle, Cursor> cursors;
    DbHandle lastHandle = 0;
    std::array<Fault, 5> faults;
    NthFault nth;
};

std::mutex stateMutex;
State state;

// A mutex of its own, because failures are recorded both with and without stateMutex held. Where
// both are needed, stateMutex is taken first; the other way round could deadlock.
std::mutex textMutex;
std::map<DbStatus, std::string> errorTexts;

const char* DefaultText(DbStatus status) {
    switch (status) {
    case kDbOk: return "no error";
    case kDbNoMoreRows: return "no more rows";
    case kDbLoginFailed: return "log-in failed";
    case kDbUnknownColumn: return "unknown column";
    case kDbRecordLocked: return "the record is locked by another user";
    case kDbTimeout: return "time-out";
    case kDbSqlError: return "statement failed";
    case kDbUnknownTable: return "unknown table";
    case kDbDuplicateKey: return "duplicate key";
    case kDbUnknownDatabase: return "unknown database";
    case kDbBadDatabaseName: return "not a valid database name";
    case kDbServerUnavailable: return "server unavailable";
    case kDbBadHandle: return "no such cursor";
    case kDbBadArgument: return "bad argument";
    case kDbNotInitialized: return "the client library is not initialised";
    case kDbTooManyCursors: return "too many cursors";
    case kDbDatabaseExists: return "the database exists already";
    case kDbAccountExists: return "the account exists already";
    case kDbNoSuchAccount: return "no such account";
    case kDbIoError: return "file error";
    case kDbConfigError: return "bad service configuration";
    default: return "unknown status";
    }
}

DbStatus Fail(DbStatus status, const std::string& message) {
    detail::RecordFailure({status, message});
    return status;
}

// A length of 0 or less means NUL-terminated text. A positive one is an upper limit, as strnlen
// stops at an earlier NUL: "abc" with length 10 gives "abc".
std::string TextOf(const char* text, int length) {
    if (text == nullptr) return {};
    if (length <= 0) return text;
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

// Whether the call FailNthCall chose is this one (or, from then on, past).
// Caller holds stateMutex.
bool TakeNthFault(DbStatus* status) {
    NthFault& n = state.nth;
    // With `left` at 3, the first two calls bring it to 2 and 1 and pass; the third brings it to 0
    // and fails. After that `failed` decides, and later calls fail only with fromThenOn.
    if (n.failed) {
        if (!n.fromThenOn) return false;
    } else if (n.left <= 0 || --n.left > 0) {
        return false;
    }
    n.failed = true;
    *status = n.status;
    detail::RecordFailure({n.status, DefaultText(n.status)});
    return true;
}

// Takes an injected fault for op, if one is waiting. Caller holds stateMutex.
bool TakeFault(FaultOp op, DbStatus* status) {
    // Asked first, so it counts each call that gets here, whatever its operation. When it fails
    // the call, the operation's own counters stay as they are.
    if (TakeNthFault(status)) return true;
    Fault& f = state.faults[static_cast<std::size_t>(op)];
    if (f.count <= 0) return false;
    if (f.after > 0) {
        --f.after;
        return false;
    }
    --f.count;
    *status = f.status;
    detail::RecordFailure({f.status, f.message.empty() ? DefaultText(f.status) : f.message});
    return true;
}

// A new connection for the log-in: the backend the service configuration
// names for the database, else its SQLite file. A SQLite log-in being
// verified ahead is waited for first: once it is done, the check below
// finds it verified, or (refused) checks it again as it always does.
std::unique_ptr<detail::Connection> Open(const detail::Login& login, Failure* failure) {
    // The failure must come in with kDbOk: FindService leaves it so when no section has the name,
    // and that is what leads to the SQLite file. A refused section sets the status, and no
    // connection is tried.
    std::unique_ptr<detail::Connection> connection;
    detail::ServiceEntry service;
    if (detail::FindService(login.database, &service, failure)) {
        if (service.backend == "postgresql") {
            connection = detail::OpenPostgres(service, login, failure);
        } else {
            // Asked with the name from the connect text, not the section's dbname, because the
            // worker's key was made from that name.
            detail::AwaitVerifyAhead(login);
            detail::Login file = login;
            file.database = service.dbname;
            connection = detail::OpenSqlite(file, failure);
        }
    } else if (failure->status == kDbOk) {
        detail::AwaitVerifyAhead(login);
        connection = detail::OpenSqlite(login, failure);
    }
    if (!connection && failure->status == kDbOk) failure->status = kDbServerUnavailable;
    return connection;
}

// Makes a lost connection again with the cursor's own log-in and name.
// False, with the failure, when that fails too.
bool Reconnect(Cursor& cursor, Failure* failure) {
    *failure = {};
    std::unique_ptr<detail::Connection> fresh = Open(cursor.login, failure);
    if (!fresh) return false;
    Failure ignored;
    if (!cursor.name.empty()) fresh->SetName(cursor.name, &ignored);
    // The old connection is replaced only now. When opening fails it stays in the cursor, so the
    // next DbExecute can find it broken and try again.
    cursor.connection = std::move(fresh);
    return true;
}

// Caller holds stateMutex. The pointer is good until the cursor is erased, as map entries do not
// move.
Cursor* Find(DbHandle handle) {
    auto it = state.cursors.find(handle);
    return it == state.cursors.end() ? nullptr : &it->second;
}

// Blanks, case and closing semicolons do not count: "Commit WORK ;" becomes "commitwork;" and then
// "commitwork". DbExecute sends such a statement to the connection's Commit, not to its Execute.
bool IsCommit(const std::string& statement) {
    std::string s;
    for (char c : statement) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!s.empty() && s.back() == ';') s.pop_back();
    return s == "commit" || s == "commitwork";
}

// A whole number from a value's text: plain decimal digits the quick way,
// anything else (blanks, a fraction, an exponent) by strtod, cut towards 0.
DbStatus ToInteger(const char* text, std::int32_t* out) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p >= '0' && *p <= '9') {
        std::int64_t v = 0;
        // Eleven digits at most are read, which cannot overflow 64 bits yet can exceed the 32-bit
        // range: "99999999999" is refused below. A longer number leaves a digit over and goes on
        // to strtod.
        const char* digits = p;
        while (*p >= '0' && *p <= '9' && p - digits < 11) v = v * 10 + (*p++ - '0');
        if (*p == '\0') {
            if (negative) v = -v;
            if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) {
                return kDbSqlError;
            }
            *out = static_cast<std::int32_t>(v);
            return kDbOk;
        }
    }
    // Reached with "12.9", " 7 " or "1e3", which give 12, 7 and 1000. Cutting the fraction before
    // the range test lets 2147483647.5 through as 2147483647.
    char* end = nullptr;
    double d = std::strtod(text, &end);
    while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == text || *end != '\0' || !std::isfinite(d)) return kDbSqlError;
    d = std::trunc(d);
    if (d > std::numeric_limits<std::int32_t>::max() || d < std::numeric_limits<std::int32_t>::min()) {
        return kDbSqlError;
    }
    *out = static_cast<std::int32_t>(d);
    return kDbOk;
}

// Stores one value (NUL-terminated text of `length` bytes, nullptr for NULL)
// in a bound buffer. No allocation unless the value does not fit its type.
DbStatus Store(const Binding& b, int column, const char* value, std::size_t length) {
    std::int16_t stored = 0;
    switch (b.type) {
    case kBindText: {
        // One byte is kept for the NUL, so a buffer of 5 takes "QUIL" from "QUILLS" and reports 4.
        // DbBindColumn has made sure that the size is at least 1; with 0, the subtraction would
        // wrap to a huge count.
        std::size_t n = value ? std::min(length, static_cast<std::size_t>(b.size - 1)) : 0;
        if (n) std::memcpy(b.buffer, value, n);
        static_cast<char*>(b.buffer)[n] = '\0';
        stored = static_cast<std::int16_t>(std::min<std::size_t>(n, 32767));
        break;
    }
    case kBindInteger: {
        std::int32_t v = 0;
        if (value) {
            // A failed conversion leaves the buffer and the length field untouched.
            if (ToInteger(value, &v) != kDbOk) {
                return Fail(kDbSqlError, "column " + std::to_string(column) + " is not a whole number: " + value);
            }
            stored = 4;
        }
        // NULL arrives here as 0 with length 0, while a real 0 has length 4. memcpy allows a
        // buffer that is not aligned.
        std::memcpy(b.buffer, &v, sizeof v);
        break;
    }
    case kBindFloat: {
        float v = 0;
        if (value) {
            char* end = nullptr;
            double d = std::strtod(value, &end);
            if (end == value) {
                return Fail(kDbSqlError, "column " + std::to_string(column) + " is not a number: " + value);
            }
            v = static_cast<float>(d);
            stored = 4;
        }
        std::memcpy(b.buffer, &v, sizeof v);
        break;
    }
    case kBindDateTime: {
        DbDateTime v{};
        // Text that is no date/time is reported with length 0, as NULL is, and raises no error.
        if (value && detail::ParseDateTime(value, length, &v)) stored = kDateTimeSize;
        std::memcpy(b.buffer, &v, sizeof v);
        break;
    }
    default: return kDbOk;  // not bound
    }
    if (b.length) *b.length = stored;
    return kDbOk;
}

}  // namespace

namespace detail {

// Keeps the last message for each status, for all cursors and threads together; a later failure
// with the same status replaces it.
void RecordFailure(const Failure& failure) {
    std::lock_guard lock(textMutex);
    errorTexts[failure.status] = failure.message;
}

// On the worker: the check a connect makes, for a SQLite log-in only, its
// connection closed again. Whatever fails is kept nowhere (no error text):
// the connect finds it out again itself.
void VerifyLoginAhead(Login* login) {
    Failure ignored;
    ServiceEntry service;
    if (FindService(login->database, &service, &ignored)) {
        if (service.backend != "sqlite") return;  // a server checks its own log-ins
        login->database = service.dbname;
    } else if (ignored.status != kDbOk) {
        return;
    }
    OpenSqlite(*login, &ignored);
}

}  // namespace detail

// May be called again while cursors are open, which it leaves alone; the callback is not used.
// DbConnect is the call that tests the flag.
DbStatus DbInit(DbCallback) {
    std::lock_guard lock(stateMutex);
    state.initialized = true;
    return kDbOk;
}

DbStatus DbShutdown() {
    detail::EndVerifyAhead();
    // Declared outside the block, so the connections close after stateMutex is released.
    std::map<DbHandle, Cursor> closing;
    {
        std::lock_guard lock(stateMutex);
        closing.swap(state.cursors);
        state.initialized = false;
    }
    return kDbOk;  // the connections close as `closing` goes
}

// Starts the slow password check before DbConnect is called with the same log-in. A status other
// than kDbOk does not stop that connect, which then checks the password itself. No error text is
// recorded here.
DbStatus VerifyAhead(const char* database, const char* user, const char* password) {
    if (database == nullptr || user == nullptr || password == nullptr) {
        return kDbBadArgument;
    }
    detail::Login login{database, user, password};
    const bool started = detail::StartVerifyAhead(login);
    sodium_memzero(login.password.data(), login.password.size());
    return started ? kDbOk : kDbIoError;
}

DbStatus DbConnect(DbHandle* handle, const char* connectText, int length) {
    if (handle == nullptr || connectText == nullptr) return Fail(kDbBadArgument, "no handle area or connect text");
    *handle = 0;
    // The connect text holds the password: wiped however the connect ends.
    struct WipedText {
        std::string text;
        ~WipedText() { win::SecureZeroText(text); }
    } connect{TextOf(connectText, length)};
    const std::string& text = connect.text;
    detail::Login login;
    // Split at the first two slashes alone, so a password may contain more: "SALES/ANNA/a/b" gives
    // SALES, ANNA and "a/b". Missing parts stay empty; "SALES" is just a database.
    std::size_t a = text.find('/');
    std::size_t b = a == std::string::npos ? a : text.find('/', a + 1);
    login.database = text.substr(0, a);
    if (a != std::string::npos) login.user = text.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    if (b != std::string::npos) login.password = text.substr(b + 1);

    std::lock_guard lock(stateMutex);
    if (!state.initialized) return Fail(kDbNotInitialized, DefaultText(kDbNotInitialized));
    DbStatus injected;
    if (TakeFault(FaultOp::Connect, &injected)) return injected;
    if (state.cursors.size() >= 65535) return Fail(kDbTooManyCursors, DefaultText(kDbTooManyCursors));

    Failure failure;
    std::unique_ptr<detail::Connection> connection = Open(login, &failure);
    if (!connection) {
        // The whole connect text is masked first: once the password inside it was replaced, the
        // full text would no longer be found.
        failure.message = detail::Scrub(detail::Scrub(failure.message, text), login.password);
        detail::RecordFailure(failure);
        return failure.status;
    }
    // 0 is passed over, as it is what DbConnect leaves in the handle area on failure. Numbers
    // still in use are passed over when the count has wrapped around.
    do {
        state.lastHandle = static_cast<DbHandle>(state.lastHandle + 1);
    } while (state.lastHandle == 0 || state.cursors.count(state.lastHandle));
    Cursor& cursor = state.cursors[state.lastHandle];
    cursor.connection = std::move(connection);
    cursor.login = std::move(login);
    *handle = state.lastHandle;
    return kDbOk;
}

DbStatus DbDisconnect(DbHandle handle) {
    // Declared before the lock and so destroyed after it: the connection closes when stateMutex is
    // free again.
    std::unique_ptr<detail::Connection> closing;
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    DbStatus injected;
    // An injected failure leaves the cursor open and its handle in use.
    if (TakeFault(FaultOp::Disconnect, &injected)) return injected;
    closing = std::move(cursor->connection);  // uncommitted work is rolled back
    state.cursors.erase(handle);
    return kDbOk;
}

DbStatus DbSetCursorMode(DbHandle handle, int) {
    std::lock_guard lock(stateMutex);
    return Find(handle) ? kDbOk : Fail(kDbBadHandle, DefaultText(kDbBadHandle));
}

DbStatus DbSetIsolation(DbHandle handle, const char* level) {
    std::lock_guard lock(stateMutex);
    if (!Find(handle)) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    std::string l = level ? level : "";
    if (l != "RL" && l != "RR" && l != "CS") return Fail(kDbBadArgument, "unknown isolation level \"" + l + "\"");
    return kDbOk;
}

DbStatus DbSetParameter(DbHandle handle, int parameter, const char* text, int length) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    // Kept in the cursor until DbExecute and DbCommit put it in force with WaitCap. "15000" sets
    // 15 seconds and "0" returns to the configured time-outs; a negative number, an empty text and
    // "15s" are refused.
    if (parameter == kParamAnswerWait) {
        const std::string value = TextOf(text, length);
        char* end = nullptr;
        const long ms = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || ms < 0 || ms > std::numeric_limits<int>::max())
            return Fail(kDbBadArgument, "not a wait in milliseconds: \"" + value + "\"");
        cursor->answerWaitMs = static_cast<int>(ms);
        return kDbOk;
    }
    if (parameter != kParamConnectionName)
        return Fail(kDbBadArgument, "unknown parameter " + std::to_string(parameter));
    Failure failure;
    std::string name = TextOf(text, length);
    DbStatus status = cursor->connection->SetName(name, &failure);
    if (status != kDbOk) detail::RecordFailure(failure);
    // Kept only once the connection has taken it, as Reconnect gives this name to a new
    // connection.
    if (status == kDbOk) cursor->name = std::move(name);
    return status;
}

DbStatus DbGetParameter(DbHandle handle, int parameter, char* area, int areaSize) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    if (parameter != kParamServerKind) return Fail(kDbBadArgument, "unknown parameter " + std::to_string(parameter));
    if (area == nullptr || areaSize < 1) return Fail(kDbBadArgument, "no room for the parameter");
    area[0] = cursor->connection->ServerKind();
    if (areaSize > 1) area[1] = '\0';
    return kDbOk;
}

DbStatus DbExecute(DbHandle handle, const char* statement, int length) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    // The former rows and bindings go even if this call fails, so columns have to be bound again
    // after each DbExecute.
    cursor->rows.reset();
    cursor->next = 0;
    cursor->bindings.clear();
    if (statement == nullptr) return Fail(kDbBadArgument, "no statement");
    DbStatus injected;
    if (TakeFault(FaultOp::Execute, &injected)) {
        cursor->connection->RollBack();
        return injected;
    }
    std::string text = TextOf(statement, length);
    // In force for the rest of this method, so it covers a reconnect as well as the statement.
    const detail::WaitCap cap(cursor->answerWaitMs);
    Failure failure;
    // Runs twice at most: there is no loop, just one repeat after a reconnect. A commit is not
    // handed the cursor's rows, so it leaves the cursor without columns.
    auto run = [&] {
        return IsCommit(text) ? cursor->connection->Commit(&failure)
                              : cursor->connection->Execute(text, &cursor->rows, &failure);
    };
    DbStatus status;
    if (cursor->connection->Broken()) {
        // Lost since the last statement: made again before this one runs.
        status = Reconnect(*cursor, &failure) ? run() : failure.status;
    } else {
        // Lost under this statement: outside a transaction nothing else is
        // lost with it, so it runs again once on a new connection.
        const bool outsideTransaction = !cursor->connection->InTransaction();
        status = run();
        // All three are needed: the status alone does not prove the connection lost, and inside a
        // transaction a repeat on a new connection would run without the statements before it.
        if (status == kDbServerUnavailable && outsideTransaction && cursor->connection->Broken()) {
            status = Reconnect(*cursor, &failure) ? run() : failure.status;
        }
    }
    if (status != kDbOk) {
        failure.status = status;
        failure.message = detail::Scrub(failure.message, cursor->login.password);
        detail::RecordFailure(failure);
    }
    return status;
}

// Needs a statement with rows, as a cursor without them has no columns. Binding a column again
// replaces its former buffer.
DbStatus DbBindColumn(DbHandle handle, int column, int type, void* buffer, int bufferSize, int,
                      std::int16_t* valueLength, void*) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    if (column < 1 || column > cursor->Columns()) {
        return Fail(kDbBadArgument, "the statement has no column " + std::to_string(column));
    }
    if (buffer == nullptr) return Fail(kDbBadArgument, "no buffer for column " + std::to_string(column));
    bool sizeOk = false;
    switch (type) {
    // Text needs room for its NUL at least. For the fixed-size types 0 is accepted too, because
    // Store does not use their size.
    case kBindText: sizeOk = bufferSize >= 1; break;
    case kBindInteger:
    case kBindFloat: sizeOk = bufferSize == 0 || bufferSize >= 4; break;
    case kBindDateTime: sizeOk = bufferSize == 0 || bufferSize >= kDateTimeSize; break;
    default: return Fail(kDbBadArgument, "unknown bind type " + std::to_string(type));
    }
    if (!sizeOk) return Fail(kDbBadArgument, "buffer of column " + std::to_string(column) + " is too small");
    // Slots are indexed by column from 1, so binding column 3 first makes four, of which 0 to 2
    // keep type 0 and are skipped by DbFetch.
    if (cursor->bindings.size() <= static_cast<std::size_t>(column))
        cursor->bindings.resize(static_cast<std::size_t>(column) + 1);
    cursor->bindings[static_cast<std::size_t>(column)] = Binding{type, buffer, bufferSize, valueLength};
    return kDbOk;
}

DbStatus DbFetch(DbHandle handle) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    DbStatus injected;
    if (TakeFault(FaultOp::Fetch, &injected)) return injected;
    if (!cursor->rows || cursor->next >= cursor->rows->Count()) return kDbNoMoreRows;
    // Moved on before the values are stored, so after a conversion error the next fetch takes the
    // following row. Columns ahead of the failing one have been written by then.
    const std::size_t row = cursor->next++;
    for (std::size_t column = 1; column < cursor->bindings.size(); ++column) {
        const Binding& binding = cursor->bindings[column];
        if (binding.type == 0) continue;
        std::size_t length = 0;
        const char* value = cursor->rows->Value(row, static_cast<int>(column - 1), &length);
        if (DbStatus s = Store(binding, static_cast<int>(column), value, length); s != kDbOk) return s;
    }
    return kDbOk;
}

DbStatus DbCommit(DbHandle handle) {
    std::lock_guard lock(stateMutex);
    Cursor* cursor = Find(handle);
    if (cursor == nullptr) return Fail(kDbBadHandle, DefaultText(kDbBadHandle));
    DbStatus injected;
    if (TakeFault(FaultOp::Commit, &injected)) {
        // A locked record keeps the transaction for another try.
        if (injected != kDbRecordLocked) cursor->connection->RollBack();
        return injected;
    }
    const detail::WaitCap cap(cursor->answerWaitMs);
    Failure failure;
    // Unlike DbExecute, this makes no new connection when the old one is lost: the transaction
    // would not be on it.
    DbStatus status = cursor->connection->Commit(&failure);
    if (status != kDbOk) {
        failure.status = status;
        failure.message = detail::Scrub(failure.message, cursor->login.password);
        detail::RecordFailure(failure);
    }
    return status;
}

// Takes textMutex alone, so it can answer while another thread's statement runs. A text too long
// is cut: with an area of 5, "time-out" gives "time".
DbStatus DbErrorText(DbStatus status, char* area, int areaSize) {
    if (area == nullptr || areaSize < 1) return kDbBadArgument;
    std::string text;
    {
        std::lock_guard lock(textMutex);
        auto it = errorTexts.find(status);
        text = it != errorTexts.end() && !it->second.empty() ? it->second : DefaultText(status);
    }
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(areaSize - 1));
    std::memcpy(area, text.data(), n);
    area[n] = '\0';
    return kDbOk;
}

// Accepts the length DbFetch reported for the column: 0, as for NULL, formats the zero value, and
// other lengths below kDateTimeSize are refused. A refused value leaves an empty text in the area.
DbStatus DbFormatDate(char* area, int areaSize, const void* value, int valueLength, const char* picture, int) {
    if (area == nullptr || areaSize < 1) return Fail(kDbBadArgument, "no text area");
    area[0] = '\0';
    if (value == nullptr || (valueLength != 0 && valueLength < kDateTimeSize)) {
        return Fail(kDbBadArgument, "not a date/time value");
    }
    DbDateTime v{};
    if (valueLength != 0) std::memcpy(&v, value, sizeof v);
    if (!detail::FormatDateTime(v, picture, area, static_cast<std::size_t>(areaSize))) {
        return Fail(kDbBadArgument, "the picture is empty or its text does not fit");
    }
    return kDbOk;
}

DbStatus DbListDatabases(const char* server, char* area, int areaSize) {
    if (area == nullptr || areaSize < 1) return Fail(kDbBadArgument, "no list area");
    area[0] = '\0';
    std::string name = server ? server : "";
    std::vector<std::string> names;
    Failure failure;
    DbStatus status;
    if (name.empty() || detail::Lower(name) == kLocalServer) {
        status = detail::ListSqliteFiles(&names, &failure);
        for (const detail::ServiceEntry& s : detail::AllServices()) {
            bool listed = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return detail::Lower(n) == detail::Lower(s.name); });
            if (!listed && !s.name.empty()) names.push_back(s.name);
        }
    } else {
        detail::ServiceEntry service;
        // A section with the sqlite backend is no server, so it gets the same answer as an unknown
        // name. A configuration error keeps the failure FindService set.
        if (!detail::FindService(name, &service, &failure) || service.backend != "postgresql") {
            if (failure.status == kDbOk) failure = {kDbServerUnavailable, "no server \"" + name + "\" is configured"};
            status = failure.status;
        } else {
            status = detail::ListPostgresDatabases(service, &names, &failure);
        }
    }
    if (status != kDbOk) {
        if (failure.status != status) failure = {status, DefaultText(status)};
        detail::RecordFailure(failure);
        return status;
    }
    // As many names as fit, each with its NUL, and the empty name after them.
    std::size_t at = 0, room = static_cast<std::size_t>(areaSize) - 1;
    // With an area of 10, room is 9: "ab" takes 3 bytes, "abcdef" would bring the total to 10 and
    // is passed over, and "cd" still fits and ends at 6, where the closing NUL goes. An empty name
    // is skipped, because it would read as the end of the list.
    for (const std::string& n : names) {
        if (n.empty() || at + n.size() + 1 > room) continue;
        std::memcpy(area + at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
    }
    area[at] = '\0';
    return kDbOk;
}

// Replaces an earlier fault of the same operation, along with its counters. An empty message gives
// the status's default text.
void InjectFault(FaultOp op, DbStatus status, int count, const std::string& message, int after) {
    std::lock_guard lock(stateMutex);
    state.faults[static_cast<std::size_t>(op)] = Fault{status, count, after, message};
}

void FailNthCall(int n, DbStatus status, bool fromThenOn) {
    std::lock_guard lock(stateMutex);
    state.nth = NthFault{n, status, fromThenOn, false};
}

// Stays true once the fault has fired, until FailNthCall or ClearFaults starts afresh.
bool NthCallFailed() {
    std::lock_guard lock(stateMutex);
    return state.nth.failed;
}

void ClearFaults() {
    std::lock_guard lock(stateMutex);
    state.faults = {};
    state.nth = {};
}

}  // namespace sqlclient
