// SPDX-License-Identifier: GPL-3.0-or-later
// The database client library as the dialer calls it: the fifteen
// operations, their statuses and the codes the dialer reacts to by name.
//
// Calls go through a table of entry points, filled with the real library by
// default. Tests swap in a table of their own (sql_library_testing.h) to
// make the library answer what they need (a locked record, a time-out) at the exact call they choose.
#pragma once

#include <cstdint>

#include "platform/sqlclient/sqlclient.h"

using DbStatus = sqlclient::DbStatus;
using DbHandle = sqlclient::DbHandle;
using DbCallback = sqlclient::DbCallback;

inline constexpr DbStatus kDbOk = sqlclient::kDbOk;
inline constexpr DbStatus kDbNoMoreRows = sqlclient::kDbNoMoreRows;
inline constexpr DbStatus kDbLoginFailed = sqlclient::kDbLoginFailed;
inline constexpr DbStatus kDbUnknownColumn = sqlclient::kDbUnknownColumn;
inline constexpr DbStatus kDbRecordLocked = sqlclient::kDbRecordLocked;
inline constexpr DbStatus kDbTimeout = sqlclient::kDbTimeout;

inline constexpr int kBindText = sqlclient::kBindText;
inline constexpr int kBindInteger = sqlclient::kBindInteger;
inline constexpr int kBindFloat = sqlclient::kBindFloat;
inline constexpr int kBindDateTime = sqlclient::kBindDateTime;
inline constexpr int kDateTimeSize = sqlclient::kDateTimeSize;

inline constexpr int kParamServerKind = sqlclient::kParamServerKind;
inline constexpr int kParamConnectionName = sqlclient::kParamConnectionName;
inline constexpr int kParamAnswerWait = sqlclient::kParamAnswerWait;

// The server kind that needs its own handling (string concatenation with
// nulls, floating-point call lengths).
inline constexpr unsigned char kServerKindSpecial = 31;

struct SqlLibrary {
    DbStatus (*DbInit)(DbCallback callback);
    DbStatus (*DbShutdown)();
    DbStatus (*DbConnect)(DbHandle* handle, const char* connectText, int length);
    DbStatus (*DbDisconnect)(DbHandle handle);
    DbStatus (*DbSetCursorMode)(DbHandle handle, int mode);
    DbStatus (*DbSetIsolation)(DbHandle handle, const char* level);
    DbStatus (*DbSetParameter)(DbHandle handle, int parameter, const char* text, int length);
    DbStatus (*DbGetParameter)(DbHandle handle, int parameter, char* area, int areaSize);
    DbStatus (*DbExecute)(DbHandle handle, const char* statement, int length);
    DbStatus (*DbBindColumn)(DbHandle handle, int column, int type, void* buffer, int bufferSize, int scale,
                             std::int16_t* valueLength, void* reserved);
    DbStatus (*DbFetch)(DbHandle handle);
    DbStatus (*DbCommit)(DbHandle handle);
    DbStatus (*DbErrorText)(DbStatus status, char* area, int areaSize);
    DbStatus (*DbFormatDate)(char* area, int areaSize, const void* value, int valueLength, const char* picture,
                             int reserved);
    DbStatus (*DbListDatabases)(const char* server, char* area, int areaSize);
};

// The real library's entry points.
const SqlLibrary& RealSqlLibrary();

[[nodiscard]] DbStatus DbInit(DbCallback callback);
[[nodiscard]] DbStatus DbShutdown();
[[nodiscard]] DbStatus DbConnect(DbHandle* handle, const char* connectText, int length);
[[nodiscard]] DbStatus DbDisconnect(DbHandle handle);
[[nodiscard]] DbStatus DbSetCursorMode(DbHandle handle, int mode);
[[nodiscard]] DbStatus DbSetIsolation(DbHandle handle, const char* level);
[[nodiscard]] DbStatus DbSetParameter(DbHandle handle, int parameter, const char* text, int length);
[[nodiscard]] DbStatus DbGetParameter(DbHandle handle, int parameter, char* area, int areaSize);
[[nodiscard]] DbStatus DbExecute(DbHandle handle, const char* statement, int length);
[[nodiscard]] DbStatus DbBindColumn(DbHandle handle, int column, int type, void* buffer, int bufferSize, int scale,
                                    std::int16_t* valueLength, void* reserved);
[[nodiscard]] DbStatus DbFetch(DbHandle handle);
[[nodiscard]] DbStatus DbCommit(DbHandle handle);
[[nodiscard]] DbStatus DbErrorText(DbStatus status, char* area, int areaSize);
[[nodiscard]] DbStatus DbFormatDate(char* area, int areaSize, const void* value, int valueLength, const char* picture,
                                    int reserved);
[[nodiscard]] DbStatus DbListDatabases(const char* server, char* area, int areaSize);

// The callback the dialer gives DbInit: reads nothing, returns 1.
int DbInitCallback();
