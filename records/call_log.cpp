// SPDX-License-Identifier: GPL-3.0-or-later
// The calllog row of a finished call and its writing, with the spool for
// rows the database would not take.
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "database/schema.h"
#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "database/sql_text.h"
#include "records/records.h"
#include "records/spool.h"
#include "records/spool_testing.h"
#include "telephony/basic_tapi.h"

namespace records {

namespace {

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Literal(const std::string& text) { return SqlQuoteText(CleanUtf8(text)); }

// Whether calllog has the call id column, by database name; a database not
// listed has not been looked at yet.
std::mutex callIdMutex;
std::map<std::string, bool> callIdColumns;

// Runs a statement of its own on the cursor's handle, shown to nobody, and
// ends its transaction: the checks below are the dialer's business, not the
// user's.
DbStatus Quietly(CSqlCursor& cursor, const std::string& statement) {
    const DbStatus status = DbExecute(cursor.Handle(), statement.c_str(), 0);
    // Only ends the check's transaction: the statement's status is the answer.
    static_cast<void>(DbCommit(cursor.Handle()));
    return status;
}

DbStatus ProbeCallId(CSqlCursor& cursor) {
    return Quietly(cursor, std::string("select ") + kCallIdColumn + " from calllog where 0 = 1");
}

// How a row's writing by the writing usage went.
enum class Written { kYes, kInsertRefused, kNotCommitted };

// The writing usage. The row is in calllog only when its insert and the
// commit after it both succeeded: a failed commit has rolled the
// transaction back, and the usage's "commit" that follows then commits an
// empty one, so its success says nothing about the row. The one exception
// is a locked record answered No, which keeps the transaction: that
// "commit" commits the row. After a failed insert nothing is committed:
// the failed statement has rolled its transaction back, and a second
// statement on a server that is gone would only show the same error again.
Written Write(CSqlCursor& cursor, const CallLogRow& row, bool withCallId) {
    CallLogRow written = row;
    if (!withCallId) written.callId.clear();
    const std::string statement = InsertStatement(written);
    if (cursor.ExecuteStatement(statement.c_str()) != 0) return Written::kInsertRefused;
    const DbStatus commit = cursor.CommitWithRetry();
    const DbStatus followUp = cursor.ExecuteStatement("commit");
    const DbStatus followUpCommit = cursor.CommitWithRetry();
    if (commit == 0) return Written::kYes;
    const bool keptAndCommitted = commit == kDbRecordLocked && followUp == 0 && followUpCommit == 0;
    return keptAndCommitted ? Written::kYes : Written::kNotCommitted;
}

// Statuses that say the statement itself is wrong, not that the database is
// out of reach, busy or full.
bool RefusedForItsContent(DbStatus status) {
    return status == sqlclient::kDbSqlError || status == sqlclient::kDbDuplicateKey || status == kDbUnknownColumn ||
           status == CSqlCursor::kValueTooLong;
}

// How deep this thread is in loggings: a message box shown during one (a
// database question) runs the event loop, and a call that ends meanwhile is
// logged inside it. Only the outermost logging writes the waiting rows: an
// inner one would write the row the outer one is writing, and the rows it
// has read but not written yet, a second time.
thread_local int loggingDepth = 0;

class Logging {
public:
    Logging() { ++loggingDepth; }
    ~Logging() { --loggingDepth; }
    Logging(const Logging&) = delete;
    Logging& operator=(const Logging&) = delete;
    static bool Outermost() { return loggingDepth == 1; }
};

// Puts the rows held in memory into the spool, oldest first, as far as it
// takes them.
void SpoolUnkept(Spool& spool, std::vector<CallLogRow>* unkept) {
    if (unkept == nullptr) return;
    std::size_t kept = 0;
    while (kept < unkept->size() && !spool.Append((*unkept)[kept]).empty()) ++kept;
    unkept->erase(unkept->begin(), unkept->begin() + static_cast<std::ptrdiff_t>(kept));
}

int WriteWaiting(CSqlCursor& cursor, std::vector<CallLogRow>* unkept);

}  // namespace

std::string CallDate(std::time_t start) {
    const std::tm tm = LocalTime(start);
    char text[32];
    std::snprintf(text, sizeof text, "%i/%i/%i", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
}

std::string CallTime(std::time_t start) {
    const std::tm tm = LocalTime(start);
    char text[16];
    std::snprintf(text, sizeof text, "%i:%i", tm.tm_hour, tm.tm_min);
    return text;
}

bool CallIdColumn(CSqlCursor& cursor) {
    if (!cursor.IsConnected()) return true;
    const std::string database = CSqlCursor::GetLoginDatabase();
    {
        std::lock_guard lock(callIdMutex);
        const auto it = callIdColumns.find(database);
        if (it != callIdColumns.end()) return it->second;
    }
    DbStatus status = ProbeCallId(cursor);
    if (status == kDbUnknownColumn) {
        for (const std::string& statement : CallIdStatements()) {
            if (Quietly(cursor, statement) != 0) break;
        }
        status = ProbeCallId(cursor);
        if (status == 0) {
            win::OutputDebugString("MF: calllog given its call_id column.\n");
        } else if (status == kDbUnknownColumn) {
            win::OutputDebugString("MF: calllog has no call_id column: calls are logged without their id.\n");
        }
    }
    if (status != 0 && status != kDbUnknownColumn) return true;
    std::lock_guard lock(callIdMutex);
    callIdColumns[database] = status == 0;
    return status == 0;
}

std::string NewCallId() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        // No random bytes (a kernel without getrandom): the time, the
        // process and a counter are unique on this machine.
        static std::atomic<std::uint32_t> counter{0};
        const std::uint64_t parts[2] = {static_cast<std::uint64_t>(win::Now()),
                                        (static_cast<std::uint64_t>(::getpid()) << 32) | counter.fetch_add(1)};
        std::memcpy(bytes, parts, sizeof bytes);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 0xf];
    }
    return id;
}

CallLogRow MakeRow(const CallParty& party, std::time_t start, std::int64_t length, int origin) {
    CallLogRow row;
    row.database = CSqlCursor::GetLoginDatabase();
    row.staffRep = CSqlCursor::GetLoginUser();
    row.name = party.name.empty() ? std::string(kNameUnavailable) : party.name;
    row.phnum = LogNumber(party.number, party.extension);
    row.calldate = CallDate(start);
    row.calltime = CallTime(start);
    row.entityType = party.entityType;
    row.entityId = LeadingNumber(party.entityId);
    row.origin = origin;
    row.calllen = length < 0 ? 0 : length;
    row.callId = NewCallId();
    return row;
}

// Every offered incoming call is logged, also one whose caller gave no number.
bool ShouldLog(const CallLogRow& row) {
    return row.name != kGatewayCallerName && (!row.phnum.empty() || row.origin == kOriginIncoming);
}

std::string InsertStatement(const CallLogRow& row) {
    const std::int64_t length = std::min<std::int64_t>(row.calllen, std::numeric_limits<std::int32_t>::max());
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%" PRId64 ", %i, %i", row.entityId, row.origin,
                  static_cast<int>(length < 0 ? 0 : length));
    const bool withId = !row.callId.empty();
    // No conflict target: the call id's index is the table's only unique
    // one, and a table whose owner added the column but not yet the index
    // still takes the row.
    return std::string(
               "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, "
               "origin, calllen") +
           (withId ? std::string(", ") + kCallIdColumn : "") + ") values (" + Literal(row.staffRep) + ", " +
           Literal(row.name) + ", " + Literal(row.phnum) + ", " + Literal(row.calldate) + ", " + Literal(row.calltime) +
           ", " + Literal(row.entityType) + ", " + numbers +
           (withId ? ", " + Literal(row.callId) + ") on conflict do nothing" : ")");
}

int LogCall(CSqlCursor& cursor, const CallLogRow& row, std::vector<CallLogRow>* unkept) {
    // Kept before it is tried: whatever happens to the insert (or to the
    // program while its error is shown), the row is not lost.
    Spool spool;
    // The spool's lock is held across the whole logging, waiting rows
    // included: another dialer of this user on the machine could otherwise
    // read the row between its append, its insert and its removal, and
    // write it a second time. The cost: while this dialer shows a database
    // question during the logging (an error, a locked record), another
    // dialer of the same user on this machine waits for its answer before it
    // logs.
    const Spool::Hold hold(spool);
    const Logging logging;
    const InteractiveWait wait(cursor);
    if (Logging::Outermost()) SpoolUnkept(spool, unkept);
    const std::string id = spool.Append(row);
    if (Write(cursor, row, CallIdColumn(cursor)) == Written::kYes) {
        // A row that is still in the spool would be written again with the
        // waiting rows: they wait for the next call.
        if (!id.empty() && !spool.Remove(id)) {
            win::OutputDebugString("MF: Call record could not be taken out of the spool.\n");
            return 1;
        }
        if (Logging::Outermost()) WriteWaiting(cursor, unkept);
        return 1;
    }
    if (id.empty() && unkept != nullptr) {
        // Neither written nor spooled: held until the spool or the database
        // takes it (lost only if the dialer ends first).
        unkept->push_back(row);
        win::OutputDebugString("MF: Call record kept in memory until it can be written.\n");
    }
    win::TraceF("MF: Call Not Logged, %zu waiting.\n", spool.Read().size() + (unkept ? unkept->size() : 0));
    return 0;
}

void KeepCall(const CallLogRow& row, std::vector<CallLogRow>* unkept) {
    // The remembered log-in's placeholders cannot be valid names: a call
    // made before any log-in belongs to nobody.
    if (row.database.empty() || row.staffRep.empty() || row.database[0] == '?' || row.staffRep[0] == '?') {
        win::OutputDebugString("MF: Call Not Logged, no log-in.\n");
        return;
    }
    Spool spool;
    const Spool::Hold hold(spool);
    if (spool.Append(row).empty() && unkept != nullptr) unkept->push_back(row);
    win::OutputDebugString("MF: Call record kept for the user who was on the call.\n");
}

int WriteWaitingRows(CSqlCursor& cursor, std::vector<CallLogRow>* unkept) {
    const Logging logging;
    if (!Logging::Outermost()) return 0;
    Spool spool;
    const Spool::Hold hold(spool);
    const InteractiveWait wait(cursor);
    SpoolUnkept(spool, unkept);
    return WriteWaiting(cursor, unkept);
}

namespace {

int WriteWaiting(CSqlCursor& cursor, std::vector<CallLogRow>* unkept) {
    if (!cursor.IsConnected()) return 0;
    Spool spool;
    // Held from the reading to the last removal (see LogCall).
    const Spool::Hold hold(spool);
    const std::string database = CSqlCursor::GetLoginDatabase();
    const std::string user = CSqlCursor::GetLoginUser();
    const bool withCallId = CallIdColumn(cursor);
    int written = 0;
    bool stopped = false;
    for (const Spool::Entry& entry : spool.Read()) {
        if (entry.row.database != database || entry.row.staffRep != user) continue;
        const Written how = Write(cursor, entry.row, withCallId);
        if (how != Written::kYes) {
            // A row whose insert is refused for what it holds would be
            // refused again at every call: it is set aside (and kept), the
            // others go on.
            if (how != Written::kInsertRefused || !RefusedForItsContent(cursor.Status()) || !spool.Reject(entry)) {
                stopped = true;
                break;
            }
            win::OutputDebugString("MF: Call record set aside.\n");
            continue;
        }
        ++written;
        // Left in the spool, it is written again next time; the rows after
        // it would be too.
        if (!spool.Remove(entry.id)) {
            win::OutputDebugString("MF: Call record could not be taken out of the spool.\n");
            stopped = true;
            break;
        }
    }
    // Rows the spool still cannot take go straight to the database, unless
    // it has just refused one (its error has been shown once).
    if (unkept != nullptr && !stopped) {
        // By index: a call logged during a question of this writing may add
        // a row meanwhile.
        for (std::size_t i = 0; i < unkept->size();) {
            const CallLogRow row = (*unkept)[i];
            if (row.database != database || row.staffRep != user) {
                ++i;
                continue;
            }
            if (Write(cursor, row, withCallId) != Written::kYes) break;
            unkept->erase(unkept->begin() + static_cast<std::ptrdiff_t>(i));
            ++written;
        }
    }
    if (written > 0) win::TraceF("MF: %i Waiting Calls Logged.\n", written);
    return written;
}

}  // namespace

void ForgetCallIdColumns() {
    std::lock_guard lock(callIdMutex);
    callIdColumns.clear();
}

std::vector<CallLogRow> WaitingRows() {
    std::vector<CallLogRow> rows;
    for (const Spool::Entry& entry : Spool().Read()) rows.push_back(entry.row);
    return rows;
}

}  // namespace records
