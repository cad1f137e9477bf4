// SPDX-License-Identifier: GPL-3.0-or-later
// Caller ID: the atom's fields, the punctuated number, the name last logged
// for the caller's number, the notice about a second call.
#include <algorithm>
#include <string>

#include "database/sql_cursor.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "platform/win/win_text.h"
#include "records/records.h"

namespace records {

namespace {
// Interactive waits open on this thread: only the outermost sets and
// clears the cursor's wait (a call logged during a question of another
// logging nests one).
thread_local int interactiveWaits = 0;
}  // namespace

InteractiveWait::InteractiveWait(CSqlCursor& cursor) : cursor_(cursor) {
    if (interactiveWaits++ > 0 || !cursor_.IsConnected()) return;
    const std::string ms = std::to_string(kInteractiveWaitMs);
    set_ = DbSetParameter(cursor_.Handle(), kParamAnswerWait, ms.c_str(), 0) == 0;
}

InteractiveWait::~InteractiveWait() {
    --interactiveWaits;
    // The cursor may have been replaced meanwhile; a handle gone is no harm.
    // Back to the configured time-outs; a cursor that refuses keeps the
    // short wait, which only shortens its next waits.
    if (set_ && cursor_.IsConnected()) static_cast<void>(DbSetParameter(cursor_.Handle(), kParamAnswerWait, "0", 0));
}

// The engine keeps "~" out of the number and the name it puts together.
CallerId ParseCallerId(std::string_view text) {
    const std::size_t tilde = text.find('~');
    if (tilde == std::string_view::npos) return CallerId{std::string(text), ""};
    std::string_view name = text.substr(tilde + 1);
    return CallerId{std::string(text.substr(0, tilde)), std::string(name.substr(0, name.find('~')))};
}

std::string ShownNumber(const std::string& number, const NumberFormat& f) {
    if (win::CharCount(number) != kPunctuatedLength) return number;
    return f.arealead + std::string(win::FirstChars(number, 3)) + f.areatrail +
           std::string(win::MidChars(number, 3, 3)) + f.basepunc + std::string(win::LastChars(number, 4));
}

// The most recent call with a name: a logged call without one (or with the
// stand-in for none) never hides the name the network sent. The first row
// is the answer, read along the caller index newest first.
std::string CallerNameStatement(const std::string& number, const std::string& staffRep) {
    return "select name from calllog where phnum = " + SqlQuoteText(CleanUtf8(number)) +
           " and staff_rep = " + SqlQuoteText(CleanUtf8(staffRep)) + " and name <> '' and name <> " +
           SqlQuoteText(kNameUnavailable) + " order by calldate desc, calltime desc limit 1";
}

bool LookUpCallerName(CSqlCursor& cursor, const std::string& number, std::string* name) {
    if (number.empty()) return false;  // a caller without a number is nobody's logged call
    const std::string statement = CallerNameStatement(number, CSqlCursor::GetLoginUser());
    const InteractiveWait wait(cursor);
    SqlRow row({SqlColumn::Text(kLogNameLimit)});
    if (cursor.Read(statement.c_str(), row) != kDbOk || row.Fetch() != kDbOk) return false;
    std::string found = row.Text(1);
    if (found.empty()) return false;
    *name = std::move(found);
    return true;
}

std::string AnotherCallNotice(const std::string& name, const std::string& shownNumber) {
    if (!name.empty()) return "There is another call from " + name + " at " + shownNumber + ".";
    if (!shownNumber.empty()) return "There is another call from " + shownNumber + ".";
    return "There is another call.";
}

}  // namespace records
