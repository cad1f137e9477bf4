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
inline constexpr DbStatus kDbNoMoreRows = 1;      // DbFetch only
inline constexpr DbStatus kDbLoginFailed = 401;
inline constexpr DbStatus kDbUnknownColumn = 1401;
inline constexpr DbStatus kDbRecordLocked = 1801;
inline constexpr DbStatus kDbTimeout = 1805;

// Bind types.
inline constexpr int kBindText = 2;       // NUL-terminated, at most size-1 characters
inline constexpr int kBindInteger = 6;    // 32-bit signed, size 0
inline constexpr int kBindFloat = 9;      // 32-bit float, size 0
inline constexpr int kBindDateTime = 12;  // 12-byte value for DbFormatDate
inline constexpr int kDateTimeSize = 12;

// Parameters.
inline constexpr int kParamServerKind = 1003;      // DbGetParameter: first byte is the kind
inline constexpr int kParamConnectionName = 3024;  // DbSetParameter: names the connection

DbStatus DbInit(DbCallback callback);
DbStatus DbShutdown();
// connectText is "database/user/password".
DbStatus DbConnect(DbHandle* handle, const char* connectText, int length);
DbStatus DbDisconnect(DbHandle handle);
DbStatus DbSetCursorMode(DbHandle handle, int mode);
DbStatus DbSetIsolation(DbHandle handle, const char* level);
DbStatus DbSetParameter(DbHandle handle, int parameter, const char* text, int length);
DbStatus DbGetParameter(DbHandle handle, int parameter, char* area, int areaSize);
DbStatus DbExecute(DbHandle handle, const char* statement, int length);
DbStatus DbBindColumn(DbHandle handle, int column, int type, void* buffer, int bufferSize,
                      int scale, std::int16_t* valueLength, void* reserved);
DbStatus DbFetch(DbHandle handle);
DbStatus DbCommit(DbHandle handle);
// The text of a status (the backend's message for the latest failure with
// that status, when there was one); never contains a password.
DbStatus DbErrorText(DbStatus status, char* area, int areaSize);
// Writes a bind-type-12 value by the picture "mm/dd/yy" or "hh:mi".
DbStatus DbFormatDate(char* area, int areaSize, const void* value, int valueLength,
                      const char* picture, int reserved);
// The databases of a server: names one after another, each NUL-terminated,
// ended by an empty name, all within areaSize bytes.
DbStatus DbListDatabases(const char* server, char* area, int areaSize);

}  // namespace sqlclient
