// Caller ID: the atom's fields, the punctuated number, the name last logged
// for the caller's number, the notice about a second call.
#include <algorithm>

#include "database/sql_cursor.h"
#include "database/sql_text.h"
#include "records/records.h"

namespace records {

CallerId ParseCallerId(std::string_view text) {
    std::string fields[2];
    int taken = 0;
    std::size_t at = 0;
    while (taken < 2 && at < text.size()) {
        if (text[at] == '~') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find('~', at), text.size());
        fields[taken++] = std::string(text.substr(at, end - at));
        at = end;
    }
    return CallerId{fields[0], fields[1]};
}

std::string ShownNumber(const std::string& number, const NumberFormat& f) {
    if (number.size() != 10) return number;
    return f.arealead + number.substr(0, 3) + f.areatrail + number.substr(3, 3) + f.basepunc + number.substr(6, 4);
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
    const std::string statement = CallerNameStatement(number, CSqlCursor::GetLoginUser());
    cursor.ExecuteStatement(statement.c_str());
    cursor.CommitWithRetry();
    char found[kLogNameLimit + 1] = {};
    DbBindColumn(cursor.Handle(), 1, kBindText, found, sizeof found, 0, nullptr, nullptr);
    if (DbFetch(cursor.Handle()) != 0 || found[0] == '\0') return false;
    *name = found;
    return true;
}

std::string AnotherCallNotice(const std::string& name, const std::string& shownNumber) {
    if (!name.empty()) return "There is another call from " + name + " at " + shownNumber + ".";
    if (!shownNumber.empty()) return "There is another call from " + shownNumber + ".";
    return "There is another call.";
}

}  // namespace records
