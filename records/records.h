// SPDX-License-Identifier: GPL-3.0-or-later
// Call records and lookups: what the frame's call-state handlers, caller-ID
// handler and dial-request handlers do with texts and the database.
//
// - Caller ID: the atom's number and name, the punctuated number, the name
//   last logged for that number.
// - Call log: the calllog row of a finished call, written by the writing
//   usage. A row that cannot be written is kept in a spool file of the
//   user's own and written at the next successful insert or log-in.
// - Dial requests: the nine "~"-separated fields, the text to dial, the
//   number for the console, the entity's name and numbers; the log-in switch.
//
// Every text reaches SQL as a text literal (quotes doubled) after invalid
// UTF-8 has been replaced, and every id as a whole number.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line.h"
#include "platform/win/win.h"

class CSqlCursor;

namespace records {

// What the console's name field is logged as when it is empty.
inline constexpr const char* kNameUnavailable = "Name Unavailable";
// A receiver reads at most this many characters of an atom.
inline constexpr std::size_t kAtomTextLimit = 254;
// Read limits of the looked-up columns (characters, without the terminator).
inline constexpr std::size_t kLogNameLimit = 63;
inline constexpr std::size_t kEntityNameLimit = 81;
inline constexpr std::size_t kHonorificLimit = 21;
inline constexpr std::size_t kAreaCodeLimit = 11;
inline constexpr std::size_t kLocalNumberLimit = 61;
inline constexpr std::size_t kExtensionLimit = 11;
inline constexpr std::size_t kDescriptionLimit = 61;
// A caller's number of this many characters is punctuated.
inline constexpr std::size_t kPunctuatedLength = 10;
// Origins of a logged call.
inline constexpr int kOriginOther = 0;
inline constexpr int kOriginDialed = 1;
inline constexpr int kOriginIncoming = 2;
// The entity type of a company; any other type is a person.
inline constexpr const char* kCompanyType = "$COM$";

// ---------------------------------------------------------------- texts

// The text with every byte that does not belong to a valid UTF-8 sequence
// (stray continuation bytes, cut or overlong sequences, surrogates, values
// past U+10FFFF) replaced by U+FFFD.
std::string CleanUtf8(std::string_view text);
// The text of the atom a message parameter names, at most kAtomTextLimit
// characters; empty when the parameter is no atom number (0xC000 to 0xFFFE).
std::string ReadAtomText(win::WPARAM param);
// The leading whole number of a text (an optional "-" and digits), 0 when
// there is none; clamped to the 64-bit range.
std::int64_t LeadingNumber(std::string_view text);

// While it lives, the cursor's statements and commits wait at most
// kInteractiveWaitMs for the server (a connection made again included): the
// operator waits for the caller-ID lookup and for a call's logging, and a
// stalled server gives up the statement (1805) instead of holding the
// window.
inline constexpr int kInteractiveWaitMs = 2000;
class InteractiveWait {
public:
    explicit InteractiveWait(CSqlCursor& cursor);
    ~InteractiveWait();
    InteractiveWait(const InteractiveWait&) = delete;
    InteractiveWait& operator=(const InteractiveWait&) = delete;

private:
    CSqlCursor& cursor_;
    bool set_ = false;
};

// ---------------------------------------------------------------- caller ID

struct NumberFormat {
    std::string countrylead;
    std::string countrytrail;
    std::string arealead;
    std::string areatrail;
    std::string basepunc;
};

struct CallerId {
    std::string number;
    std::string name;
};
// The text before the first "~" is the number, the text after it (up to
// any further "~") the name; a missing field is empty, so "~Ann Smith" is
// a caller with a name and no number.
CallerId ParseCallerId(std::string_view text);
// A number of exactly ten characters as arealead, 3, areatrail, 3,
// basepunc, 4; any other number as received. Characters, not bytes.
std::string ShownNumber(const std::string& number, const NumberFormat& format);
// The lookup's statement for a number and a staff member.
std::string CallerNameStatement(const std::string& number, const std::string& staffRep);
// The name of the most recent call this user logged for the number that
// has a real name (not empty, not kNameUnavailable). False when there is
// none or the statement failed (its error has been shown); an interactive
// wait.
bool LookUpCallerName(CSqlCursor& cursor, const std::string& number, std::string* name);
// The notice about a call that rings while another one is connected.
std::string AnotherCallNotice(const std::string& name, const std::string& shownNumber);

// ---------------------------------------------------------------- call log

// Who a call is with, as its row logs it: taken when the call is placed or
// offered (the caller's when the caller ID arrives), so that what the
// operator does on the console during the call changes nothing of it.
struct CallParty {
    std::string name;  // empty: logged as kNameUnavailable
    std::string number;
    std::string extension;
    std::string entityType;
    std::string entityId;
};
// The party of an incoming caller, from the caller ID's number as received
// and the name the console shows. A number without a digit is no number
// (withheld, out of area, unavailable, only a name, or no caller ID at
// all): the call is logged with an empty number and, as its name, the
// label the console shows for it.
CallParty IncomingParty(const std::string& number, const std::string& name);
// Whether a caller ID's number is a number at all: it holds a digit.
bool IsCallerNumber(const std::string& number);
// The number a row logs: the number's keypad digits and, when there is an
// extension, "x" and its digits ("5550100x12").
std::string LogNumber(const std::string& number, const std::string& extension);

struct CallLogRow {
    std::string database;  // where the row belongs (kept with a spooled row)
    std::string staffRep;
    std::string name;
    std::string phnum;
    std::string calldate;  // "%i/%i/%i": month, day, year
    std::string calltime;  // "%i:%i": hour, minute
    std::string entityType;
    std::int64_t entityId = 0;
    int origin = 0;
    std::int64_t calllen = 0;
    // Made when the call ends, unique: the row is written once with it,
    // however often it is tried. Empty: a row written without one.
    std::string callId;
};

// The call's date and time texts from its start, in local time.
std::string CallDate(std::time_t start);
std::string CallTime(std::time_t start);
// Whether rows of the cursor's database carry their call id. The first
// time for a database, calllog is looked at (LogCall does it at its first
// call otherwise); one made before the call id is given its column and
// unique index when the user may change the table. A database out of
// reach is taken to have it, and looked at again next time: the insert
// then says what is wrong.
bool CallIdColumn(CSqlCursor& cursor);
// A new call id: 32 random hexadecimal digits.
std::string NewCallId();
// The row of a call with the party by the logged-in user: the LogNumber,
// the date and time of start, the length (never negative), the entity id's
// leading number, and a new call id.
CallLogRow MakeRow(const CallParty& party, std::time_t start, std::int64_t length, int origin);
// Whether a call with this row is logged at all: never the video link's,
// and an outgoing call only with a number.
bool ShouldLog(const CallLogRow& row);
// The insert statement of a row; every text cleaned and quoted. A row with
// a call id names it, and the insert does nothing when a row with that id
// is there already.
std::string InsertStatement(const CallLogRow& row);

// Writes the row by the writing usage. The row is first appended to the
// spool; once it is in calllog it is taken out again, and the rows that
// wait in the spool for this database and user follow, oldest first; a
// waiting row already in calllog (by its call id) is skipped. A calllog
// made before the call id gets its column and index the first time, where
// the user may change the table; where not (a server's staff role), rows
// are written without their id (traced). A row
// that cannot be written stays in the spool (the cursor has shown the error
// once) and the trace says how many wait. Returns 1 when the row was
// written, 0 when it waits.
//
// A row that can be neither written nor kept in the spool (the disk is full,
// where an embedded database fails too) goes to `unkept`, the caller's
// rows held in memory: each logging and each writing of the waiting rows
// first tries to put them in the spool, and writes them when the database
// takes rows but the spool still cannot.
int LogCall(CSqlCursor& cursor, const CallLogRow& row, std::vector<CallLogRow>* unkept = nullptr);
// Keeps the row of a call that cannot be written now: one that belongs to
// another log-in than the one held now (the operator who was on it before a
// log-in switch), or one made without a database connection (no log-in
// succeeded). It waits in the spool, or in `unkept` when the spool cannot
// take it, and is written when that user logs in to that database again. A
// row of no log-in at all (the remembered log-in's placeholders) is not
// kept. Nothing is written now.
void KeepCall(const CallLogRow& row, std::vector<CallLogRow>* unkept = nullptr);
// Writes the rows waiting for the cursor's database and user, oldest
// first, each taken out of the spool once written; stops at the first
// failure (to write a row or to take it out). A row the database refuses for what it holds (not for being out
// of reach, busy or full) is moved to "calllog.rejected" beside the spool
// and never tried again. Returns the number written. Nothing happens
// unconnected.
int WriteWaitingRows(CSqlCursor& cursor, std::vector<CallLogRow>* unkept = nullptr);

// The spool file: one row a line, in the user's data folder, private to
// the user.
std::string SpoolPath();
// The rows waiting in the spool, oldest first (all databases and users).
std::vector<CallLogRow> WaitingRows();

// ---------------------------------------------------------------- dial requests

struct DialRequest {
    bool fielded = false;   // the text begins with "~": fields 1 to 9 were taken
    std::string field[10];  // field[1] to field[9]
    [[nodiscard]] const std::string& CountryCode() const { return field[1]; }
    [[nodiscard]] const std::string& AreaCode() const { return field[2]; }
    [[nodiscard]] const std::string& LocalNumber() const { return field[3]; }
    [[nodiscard]] const std::string& Extension() const { return field[4]; }
    [[nodiscard]] const std::string& Name() const { return field[6]; }
    [[nodiscard]] const std::string& EntityId() const { return field[7]; }
    [[nodiscard]] const std::string& EntityType() const { return field[8]; }
};
DialRequest ParseDialRequest(std::string_view text);
// "+cc " unless the country code is empty or the local one, "(area)", " local ".
std::string DialText(const DialRequest& request, const std::string& localCountryCode);
// countrylead cc countrytrail, "(area) ", exchange "-" line.
std::string ConsoleNumber(const DialRequest& request, const NumberFormat& format);
// A local number as exchange "-" line: its first three and last four
// characters (overlapping in a shorter number, never beyond it).
std::string ExchangeAndLine(const std::string& localNumber);

// A person or company with its numbers, as the console shows it.
struct Entity {
    std::string name;
    std::string number;
    std::string extension;
    bool listed = false;             // the number list was read (a cursor was there)
    std::vector<std::string> lines;  // the number list's lines
};
// Looks the entity up: its name from company or persons, its numbers from
// phonenumbers. Without a cursor only the given number and extension.
Entity LookUpEntity(CSqlCursor* cursor, const std::string& entityId, const std::string& entityType,
                    const std::string& number, const std::string& extension);

struct LoginSwitch {
    std::string database;
    std::string user;
    std::string password;
};
// Database before the first "~", user up to the second, the password the rest.
LoginSwitch ParseLoginSwitch(std::string_view text);

// ---------------------------------------------------------------- second call

// A call that rings while the console shows another one.
struct WaitingCall {
    line::HCALL call = 0;
    std::string number;  // as received
    std::string shownNumber;
    std::string name;
    bool noticeShown = false;
};

// What the frame keeps about calls besides its call record.
class CallTracker {
public:
    // How many ended waiting calls are remembered, so that the line's late
    // messages about them are known for what they are.
    static constexpr std::size_t kEndedRemembered = 16;

    // The incoming call that rings on the console (0: none).
    line::HCALL offeredCall = 0;

    // The waiting caller of a call, or null.
    WaitingCall* Find(line::HCALL call);
    // The call joins the end of the queue (unless it waits already).
    WaitingCall& Add(line::HCALL call);
    // Takes the call out of the queue; false when it did not wait. It is
    // remembered as ended.
    bool End(line::HCALL call, WaitingCall* out);
    // Takes the first caller out of the queue to ring on the console;
    // false when nobody waits.
    bool Next(WaitingCall* out);
    [[nodiscard]] bool Ended(line::HCALL call) const;
    // A call offered again is no longer an ended one.
    void Forget(line::HCALL call);
    [[nodiscard]] const std::deque<WaitingCall>& Waiting() const { return waiting_; }

private:
    std::deque<WaitingCall> waiting_;  // in arrival order
    std::deque<line::HCALL> ended_;
};

}  // namespace records
