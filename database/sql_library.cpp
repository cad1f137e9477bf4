// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sql_library.h"
#include "database/sql_library_testing.h"

#include "platform/win/win_trace.h"

namespace {

// Forwards each database call of the dialer to the entry of the same name in the table that
// `current` points at. Arguments and statuses pass through unchanged, and only DbInit does work of
// its own first. The real table is filled by position, so its entries must keep the order of the
// members of SqlLibrary. DbDisconnect, DbFetch and DbCommit share one signature, so swapping two
// of them would still compile and call the wrong operation.
const SqlLibrary kReal = {
    sqlclient::DbInit,          sqlclient::DbShutdown,     sqlclient::DbConnect,       sqlclient::DbDisconnect,
    sqlclient::DbSetCursorMode, sqlclient::DbSetIsolation, sqlclient::DbSetParameter,  sqlclient::DbGetParameter,
    sqlclient::DbExecute,       sqlclient::DbBindColumn,   sqlclient::DbFetch,         sqlclient::DbCommit,
    sqlclient::DbErrorText,     sqlclient::DbFormatDate,   sqlclient::DbListDatabases,
};

// Not owned: a table set here must outlive the calls made through it.
const SqlLibrary* current = &kReal;

}  // namespace

const SqlLibrary& RealSqlLibrary() { return kReal; }
// Takes effect from the next call, also for handles opened through the earlier table: a cursor
// connected through one table is disconnected through whichever is set by then.
void SetSqlLibrary(const SqlLibrary* library) { current = library ? library : &kReal; }

// The sink is set on the real library directly, so this happens even when another table is in
// place, and before the forwarded call, so that what the library traces while starting is not
// missed.
DbStatus DbInit(DbCallback callback) {
    // The library's diagnostics go to the dialer's trace.
    sqlclient::DbSetTraceSink(win::OutputDebugString);
    return current->DbInit(callback);
}
DbStatus DbShutdown() { return current->DbShutdown(); }
DbStatus DbConnect(DbHandle* handle, const char* connectText, int length) {
    return current->DbConnect(handle, connectText, length);
}
DbStatus DbDisconnect(DbHandle handle) { return current->DbDisconnect(handle); }
DbStatus DbSetCursorMode(DbHandle handle, int mode) { return current->DbSetCursorMode(handle, mode); }
DbStatus DbSetIsolation(DbHandle handle, const char* level) { return current->DbSetIsolation(handle, level); }
DbStatus DbSetParameter(DbHandle handle, int parameter, const char* text, int length) {
    return current->DbSetParameter(handle, parameter, text, length);
}
DbStatus DbGetParameter(DbHandle handle, int parameter, char* area, int areaSize) {
    return current->DbGetParameter(handle, parameter, area, areaSize);
}
DbStatus DbExecute(DbHandle handle, const char* statement, int length) {
    return current->DbExecute(handle, statement, length);
}
DbStatus DbBindColumn(DbHandle handle, int column, int type, void* buffer, int bufferSize, int scale,
                      std::int16_t* valueLength, void* reserved) {
    return current->DbBindColumn(handle, column, type, buffer, bufferSize, scale, valueLength, reserved);
}
DbStatus DbFetch(DbHandle handle) { return current->DbFetch(handle); }
DbStatus DbCommit(DbHandle handle) { return current->DbCommit(handle); }
DbStatus DbErrorText(DbStatus status, char* area, int areaSize) { return current->DbErrorText(status, area, areaSize); }
DbStatus DbFormatDate(char* area, int areaSize, const void* value, int valueLength, const char* picture, int reserved) {
    return current->DbFormatDate(area, areaSize, value, valueLength, picture, reserved);
}
DbStatus DbListDatabases(const char* server, char* area, int areaSize) {
    return current->DbListDatabases(server, area, areaSize);
}

int DbInitCallback() { return 1; }
