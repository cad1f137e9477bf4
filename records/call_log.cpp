// The calllog row of a finished call and its writing, with the spool for
// rows the database would not take.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "database/sql_cursor.h"
#include "database/sql_text.h"
#include "records/records.h"
#include "records/spool.h"
#include "telephony/basic_tapi.h"

namespace records {

namespace {

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Literal(const std::string& text) { return SqlQuoteText(CleanUtf8(text)); }

// The writing usage. After a failed insert nothing is committed: the
// failed statement has rolled its transaction back, and a second statement
// on a server that is gone would only show the same error again.
bool Write(CSqlCursor& cursor, const CallLogRow& row) {
    const std::string statement = InsertStatement(row);
    if (cursor.ExecuteStatement(statement.c_str()) != 0) return false;
    const DbStatus first = cursor.CommitWithRetry();
    const DbStatus commit = cursor.ExecuteStatement("commit");
    const DbStatus second = cursor.CommitWithRetry();
    return first == 0 || (commit == 0 && second == 0);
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
    return "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
           "calllen) values (" +
           Literal(row.staffRep) + ", " + Literal(row.name) + ", " + Literal(row.phnum) + ", " + Literal(row.calldate) +
           ", " + Literal(row.calltime) + ", " + Literal(row.entityType) + ", " + numbers + ")";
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
    if (Logging::Outermost()) SpoolUnkept(spool, unkept);
    const std::string id = spool.Append(row);
    if (Write(cursor, row)) {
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
    int written = 0;
    bool stopped = false;
    for (const Spool::Entry& entry : spool.Read()) {
        if (entry.row.database != database || entry.row.staffRep != user) continue;
        if (!Write(cursor, entry.row)) {
            // A row refused for what it holds would be refused again at
            // every call: it is set aside (and kept), the others go on.
            if (!RefusedForItsContent(cursor.Status()) || !spool.Reject(entry)) {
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
            if (!Write(cursor, row)) break;
            unkept->erase(unkept->begin() + static_cast<std::ptrdiff_t>(i));
            ++written;
        }
    }
    if (written > 0) win::TraceF("MF: %i Waiting Calls Logged.\n", written);
    return written;
}

}  // namespace

std::vector<CallLogRow> WaitingRows() {
    std::vector<CallLogRow> rows;
    for (const Spool::Entry& entry : Spool().Read()) rows.push_back(entry.row);
    return rows;
}

}  // namespace records
