// SPDX-License-Identifier: GPL-3.0-or-later
// The database client library: connections ("cursors") to the product
// database, statements, column binding, fetch, commit, error texts, date
// pictures and database lists. Two backends stand behind it: SQLite files
// (the embedded default) and PostgreSQL servers; which database name goes
// where is read from the service configuration.
//
// Every operation returns a 16-bit signed status, 0 meaning success. A
// cursor is named by a 16-bit unsigned handle, 0 meaning none. Texts are
// NUL-terminated; a text length argument of 0 means the text runs to its
// NUL. Output areas always come with their size, and nothing is written past
// it.
#pragma once

#include <cstdint>
#include <string>

namespace sqlclient {

using DbStatus = std::int16_t;
using DbHandle = std::uint16_t;
using DbCallback = int (*)();

// Statuses the callers react to by name.
inline constexpr DbStatus kDbOk = 0;
inline constexpr DbStatus kDbNoMoreRows = 1;  // DbFetch only
inline constexpr DbStatus kDbLoginFailed = 401;
inline constexpr DbStatus kDbUnknownColumn = 1401;
inline constexpr DbStatus kDbRecordLocked = 1801;
inline constexpr DbStatus kDbTimeout = 1805;

// Statuses of the library's own; each names one kind of failure.
inline constexpr DbStatus kDbSqlError = 3001;  // any other failure of a statement
inline constexpr DbStatus kDbUnknownTable = 3002;
inline constexpr DbStatus kDbDuplicateKey = 3003;       // a unique key already holds the value
inline constexpr DbStatus kDbUnknownDatabase = 3004;    // no such file or server database
inline constexpr DbStatus kDbBadDatabaseName = 3005;    // not a plain file name
inline constexpr DbStatus kDbServerUnavailable = 3006;  // server unreachable or connection lost
inline constexpr DbStatus kDbBadHandle = 3007;
inline constexpr DbStatus kDbBadArgument = 3008;     // bad type, size, column, parameter, picture
inline constexpr DbStatus kDbNotInitialized = 3009;  // DbInit not called (or DbShutdown since)
inline constexpr DbStatus kDbTooManyCursors = 3010;
inline constexpr DbStatus kDbDatabaseExists = 3011;  // administration only
inline constexpr DbStatus kDbAccountExists = 3012;   // administration only
inline constexpr DbStatus kDbNoSuchAccount = 3013;   // administration only
inline constexpr DbStatus kDbIoError = 3014;         // file system or storage failure
inline constexpr DbStatus kDbConfigError = 3015;     // unreadable service configuration entry

// Bind types.
inline constexpr int kBindText = 2;       // NUL-terminated, at most size-1 characters
inline constexpr int kBindInteger = 6;    // 32-bit signed, size 0
inline constexpr int kBindFloat = 9;      // 32-bit float, size 0
inline constexpr int kBindDateTime = 12;  // 12-byte value for DbFormatDate
inline constexpr int kDateTimeSize = 12;

// The bind-type-12 value. Callers treat it as opaque and hand it to
// DbFormatDate; its layout is fixed so that it can be copied as bytes.
struct DbDateTime {
    std::int16_t year;    // four digits
    std::uint8_t month;   // 1..12
    std::uint8_t day;     // 1..31
    std::uint8_t hour;    // 0..23
    std::uint8_t minute;  // 0..59
    std::uint8_t second;  // 0..59
    std::uint8_t parts;   // kHasDate | kHasTime; 0: NULL or not a date/time
    std::uint8_t reserved[4];
};
static_assert(sizeof(DbDateTime) == kDateTimeSize);
inline constexpr std::uint8_t kHasDate = 1;
inline constexpr std::uint8_t kHasTime = 2;

// Parameters.
inline constexpr int kParamServerKind = 1003;      // DbGetParameter: first byte is the kind
inline constexpr int kParamConnectionName = 3024;  // DbSetParameter: names the connection
// DbSetParameter: the longest the cursor's statements and commits wait for a
// server, a connection made again for them included, in milliseconds as
// decimal text; "0" (the start) leaves the configured time-outs. A
// statement not answered in time gives 1805, its connection dropped.
inline constexpr int kParamAnswerWait = 3025;

// Server kinds (first byte of DbGetParameter 1003). Never 31.
inline constexpr char kServerKindSqlite = 1;
inline constexpr char kServerKindPostgres = 2;

// DbListDatabases of this server name (or of an empty one) lists the local
// SQLite files and the configured names.
inline constexpr const char* kLocalServer = "local";

// Where the library's diagnostics go (a configuration file it does not
// use, and why): one text at a time, each ending in "\n". Standard error
// until the program names its own sink; nullptr goes back to it. DbTrace
// writes one text there, for the libraries that share this one.
using DbTraceSink = void (*)(const char* text);
void DbSetTraceSink(DbTraceSink sink);
void DbTrace(const char* text);

// DbInit must come before any other call; calling it again is harmless.
// DbShutdown disconnects every cursor, discarding uncommitted work.
[[nodiscard]] DbStatus DbInit(DbCallback callback);
[[nodiscard]] DbStatus DbShutdown();
// connectText is "database/user/password" (the password is the rest of the
// text, so it may hold "/"). The database name goes to the backend the
// service configuration names for it, else to the SQLite file of that name.
[[nodiscard]] DbStatus DbConnect(DbHandle* handle, const char* connectText, int length);
// Starts checking a log-in's password on a worker thread, so that the hash
// is checked while the program starts up rather than inside the connect:
// a later DbConnect with the same database, user and password waits for
// that check if it is still running, and then finds the log-in verified,
// or, should the check have refused it, checks it again itself and fails as
// it always would. A refused check leaves nothing behind, not even an error
// text. Only SQLite log-ins are checked (a server checks its own); a
// connect with any other log-in neither waits nor changes. The worker has
// its own copy of the password, wiped when it is done; one runs at a time
// (a second call waits for the first), and DbShutdown, like the end of the
// process, waits for it. DbInit is not needed first. 0: the check runs;
// kDbBadArgument: a text is missing; kDbIoError: no thread could be made
// (the connect checks the log-in itself).
[[nodiscard]] DbStatus VerifyAhead(const char* database, const char* user, const char* password);
[[nodiscard]] DbStatus DbDisconnect(DbHandle handle);
[[nodiscard]] DbStatus DbSetCursorMode(DbHandle handle, int mode);
// "RL" (read locks; read committed on a server) is the level the product
// uses; "RR" and "CS" are accepted as well.
[[nodiscard]] DbStatus DbSetIsolation(DbHandle handle, const char* level);
[[nodiscard]] DbStatus DbSetParameter(DbHandle handle, int parameter, const char* text, int length);
// areaSize must be at least 1: the kind byte, then a NUL when there is room.
[[nodiscard]] DbStatus DbGetParameter(DbHandle handle, int parameter, char* area, int areaSize);
// Runs one statement in the cursor's transaction, which begins with the
// first statement after a commit and ends with DbCommit. The statement
// "commit" commits too. A failing statement rolls the transaction back. The
// rows of a query are read at once, so they stay readable after DbCommit.
// Bindings of the previous statement are dropped.
[[nodiscard]] DbStatus DbExecute(DbHandle handle, const char* statement, int length);
// type is kBindText (bufferSize >= 1), kBindInteger or kBindFloat (bufferSize
// 0 or 4), kBindDateTime (bufferSize 0 or >= 12). valueLength, if given,
// receives the bytes stored by each fetch (0 for NULL).
[[nodiscard]] DbStatus DbBindColumn(DbHandle handle, int column, int type, void* buffer, int bufferSize, int scale,
                                    std::int16_t* valueLength, void* reserved);
// 0: the next row is in the bound buffers (NULL as empty text, 0, or a
// DbDateTime with parts 0); 1: no more rows (also after a statement without
// rows or a failed one).
[[nodiscard]] DbStatus DbFetch(DbHandle handle);
// Commits the open transaction; 0 when none is open. A commit that fails
// because another user holds the record (1801) keeps the transaction, so
// DbCommit may be tried again.
[[nodiscard]] DbStatus DbCommit(DbHandle handle);
// The text of a status (the backend's message for the latest failure with
// that status, when there was one); never contains a password.
[[nodiscard]] DbStatus DbErrorText(DbStatus status, char* area, int areaSize);
// Writes a bind-type-12 value by a picture of "yyyy", "yy", "mm", "dd",
// "hh", "mi", "ss" and literal characters ("mm/dd/yy", "hh:mi"). A NULL
// value gives an empty text.
[[nodiscard]] DbStatus DbFormatDate(char* area, int areaSize, const void* value, int valueLength, const char* picture,
                                    int reserved);
// The databases of a server: names one after another, each NUL-terminated,
// ended by an empty name, all within areaSize bytes.
[[nodiscard]] DbStatus DbListDatabases(const char* server, char* area, int areaSize);

}  // namespace sqlclient
