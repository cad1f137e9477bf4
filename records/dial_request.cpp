// SPDX-License-Identifier: GPL-3.0-or-later
// Dial requests from the main application and the Call Log window, the
// entity they name, and the log-in switch.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "database/sql_cursor.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "platform/win/win_text.h"
#include "records/records.h"

namespace records {

namespace {

// Fields are stored from index 1, so this must stay below the size of DialRequest's field array,
// which has ten entries.
constexpr int kDialFields = 9;
// The number type of the number to dial first.
constexpr int kFirstChoiceNumber = 2;

}  // namespace

// Takes the leading "~" as the mark of a fielded text, then cuts at each further "~".
// "~1~555~5550100" gives fields "1", "555" and "5550100" and leaves fields 4 to 9 empty. Text
// after a tenth "~" is dropped. Without the leading mark the request comes back with fielded false
// and nothing filled.
DialRequest ParseDialRequest(std::string_view text) {
    DialRequest request;
    if (text.empty() || text[0] != '~') return request;
    request.fielded = true;
    std::size_t at = 1;
    // A start equal to the text's size is still a field, an empty one: in "~1~" the second field
    // starts at 3, the size. After the last field the start is size + 1, which ends the loop
    // before substr could throw.
    for (int n = 1; n <= kDialFields && at <= text.size(); ++n) {
        const std::size_t end = std::min(text.find('~', at), text.size());
        request.field[n] = std::string(text.substr(at, end - at));
        at = end + 1;
    }
    return request;
}

// With local country code "1", the fields "1", "555", "5550100" give "(555) 5550100 ", while
// country code "44" puts "+44 " in front.
std::string DialText(const DialRequest& r, const std::string& localCountryCode) {
    std::string text;
    if (!r.CountryCode().empty() && r.CountryCode() != localCountryCode) text += "+" + r.CountryCode() + " ";
    if (!r.AreaCode().empty()) text += "(" + r.AreaCode() + ")";
    if (!r.LocalNumber().empty()) text += " " + r.LocalNumber() + " ";
    return text;
}

// "5550100" becomes "555-0100"; the shorter "12345" becomes "123-2345", its 3 being the only digit
// in both halves but one, since the two ends are cut independently.
std::string ExchangeAndLine(const std::string& localNumber) {
    return std::string(win::FirstChars(localNumber, 3)) + "-" + std::string(win::LastChars(localNumber, 4));
}

// Unlike DialText, this shows the country code even when it is the local one. An empty local
// number is skipped because ExchangeAndLine would still add its "-".
std::string ConsoleNumber(const DialRequest& r, const NumberFormat& f) {
    std::string number;
    if (!r.CountryCode().empty()) number += f.countrylead + r.CountryCode() + f.countrytrail;
    if (!r.AreaCode().empty()) number += "(" + r.AreaCode() + ") ";
    if (!r.LocalNumber().empty()) number += ExchangeAndLine(r.LocalNumber());
    return number;
}

// The number and extension passed in stand until a phonenumbers row replaces them, so an entity
// without rows keeps them.
Entity LookUpEntity(CSqlCursor* cursor, const std::string& entityId, const std::string& entityType,
                    const std::string& number, const std::string& extension) {
    Entity e;
    e.number = number;
    e.extension = extension;
    if (cursor == nullptr) return e;
    char id[32];
    std::snprintf(id, sizeof id, "%" PRId64, LeadingNumber(entityId));

    // Each statement's failure has been shown by the cursor; its row then
    // fetches nothing.
    if (entityType == kCompanyType) {
        SqlRow name({SqlColumn::Text(kEntityNameLimit)});
        const std::string statement = std::string("select name from company where id = ") + id;
        if (cursor->Read(statement.c_str(), name) == kDbOk && name.Fetch() == kDbOk) e.name = name.Text(1);
    } else {
        // The values follow the order of the select list, counted from 1; change both together.
        enum { kFirst = 1, kLast, kMiddle, kHonorific };
        SqlRow person({SqlColumn::Text(kEntityNameLimit), SqlColumn::Text(kEntityNameLimit),
                       SqlColumn::Text(kEntityNameLimit), SqlColumn::Text(kHonorificLimit)});
        const std::string statement =
            std::string("select firstname, lastname,middle, honorific from persons where id = ") + id;
        if (cursor->Read(statement.c_str(), person) == kDbOk && person.Fetch() == kDbOk)
            e.name = person.Text(kLast) + ", " + person.Text(kFirst) + " " + person.Text(kMiddle) + ", " +
                     person.Text(kHonorific);
    }

    enum { kNumberType = 1, kArea, kLocal, kExtension, kDescription };
    SqlRow phone({SqlColumn::Integer(), SqlColumn::Text(kAreaCodeLimit), SqlColumn::Text(kLocalNumberLimit),
                  SqlColumn::Text(kExtensionLimit), SqlColumn::Text(kDescriptionLimit)});
    const std::string numbers =
        std::string(
            "select numbertype, areacode, localnumber, extension, description from phonenumbers "
            "where id = ") +
        id + " and entitytype = " + SqlQuoteText(CleanUtf8(entityType));
    const bool read = cursor->Read(numbers.c_str(), phone) == kDbOk;
    // Set even when the select failed: the list is then empty, but a cursor was there.
    e.listed = true;
    bool first = true;
    while (read && phone.Fetch() == kDbOk) {
        const std::string part = "(" + phone.Text(kArea) + ") " + ExchangeAndLine(phone.Text(kLocal));
        const std::string ext = phone.Text(kExtension);
        std::string line = part;
        if (!ext.empty()) line += " x" + ext;
        line += "  " + phone.Text(kDescription);
        e.lines.push_back(line);
        // The first row is the fallback and a row of the first-choice type replaces it; among
        // several of that type the last one fetched wins.
        if (first || phone.Integer(kNumberType) == kFirstChoiceNumber) {
            e.number = part;
            e.extension = ext;
        }
        first = false;
    }
    return e;
}

// Only the first two "~" separate, so a password may contain "~" itself. Without any "~" the whole
// text is the database, and user and password stay empty.
LoginSwitch ParseLoginSwitch(std::string_view text) {
    LoginSwitch s;
    const std::size_t a = text.find('~');
    s.database = std::string(text.substr(0, a));
    if (a == std::string_view::npos) return s;
    const std::size_t b = text.find('~', a + 1);
    s.user = std::string(text.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    if (b != std::string_view::npos) s.password = std::string(text.substr(b + 1));
    return s;
}

}  // namespace records
