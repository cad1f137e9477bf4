// Dial requests from the main application and the Call Log window, the
// entity they name, and the log-in switch.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "database/sql_cursor.h"
#include "database/sql_text.h"
#include "records/records.h"

namespace records {

namespace {

// Turns "~"-separated request texts into fields, formats those fields for dialing and for the
// console, and reads an entity's name and numbers from the database. The parsers and formatters
// are pure string functions. LookUpEntity shares one cursor between two queries in turn, each run,
// then bound to local buffers, then fetched. ExchangeAndLine gives console numbers and looked-up
// numbers the same shape.
constexpr int kDialFields = 9;
// The number type of the number to dial first.
constexpr int kFirstChoiceNumber = 2;

// The reading usage up to the binding.
void Run(CSqlCursor& cursor, const std::string& statement) {
    // The status is not passed on; callers learn from DbFetch whether there is a row to use.
    cursor.ExecuteStatement(statement.c_str());
    cursor.CommitWithRetry();
}

void BindText(CSqlCursor& cursor, int column, char* buffer, std::size_t size) {
    DbBindColumn(cursor.Handle(), column, kBindText, buffer, static_cast<int>(size), 0, nullptr, nullptr);
}

}  // namespace

// Fields go by position, so an empty one keeps its place: "~~212~5551234" leaves field[1] empty
// and puts 212 in field[2]. Without the leading "~" nothing is split and fielded stays false. Text
// after the ninth field is ignored.
DialRequest ParseDialRequest(std::string_view text) {
    DialRequest request;
    if (text.empty() || text[0] != '~') return request;
    request.fielded = true;
    std::size_t at = 1;
    for (int n = 1; n <= kDialFields && at <= text.size(); ++n) {
        const std::size_t end = std::min(text.find('~', at), text.size());
        request.field[n] = std::string(text.substr(at, end - at));
        at = end + 1;
    }
    return request;
}

// With local code 1, the fields 44, 20 and 5551234 give "+44 (20) 5551234 "; country code 1 would
// be left out.
std::string DialText(const DialRequest& r, const std::string& localCountryCode) {
    std::string text;
    if (!r.CountryCode().empty() && r.CountryCode() != localCountryCode) text += "+" + r.CountryCode() + " ";
    if (!r.AreaCode().empty()) text += "(" + r.AreaCode() + ")";
    if (!r.LocalNumber().empty()) text += " " + r.LocalNumber() + " ";
    return text;
}

// "5551234" becomes "555-1234" and "12345" becomes "123-2345". The size tests keep substr's start
// from wrapping below zero. An empty number gives a bare "-".
std::string ExchangeAndLine(const std::string& localNumber) {
    const std::size_t n = localNumber.size();
    return localNumber.substr(0, n < 3 ? n : 3) + "-" + localNumber.substr(n < 4 ? 0 : n - 4);
}

// Unlike DialText, this shows the country code even when it is the local one.
std::string ConsoleNumber(const DialRequest& r, const NumberFormat& f) {
    std::string number;
    if (!r.CountryCode().empty()) number += f.countrylead + r.CountryCode() + f.countrytrail;
    if (!r.AreaCode().empty()) number += "(" + r.AreaCode() + ") ";
    if (!r.LocalNumber().empty()) number += ExchangeAndLine(r.LocalNumber());
    return number;
}

Entity LookUpEntity(CSqlCursor* cursor, const std::string& entityId, const std::string& entityType,
                    const std::string& number, const std::string& extension) {
    Entity e;
    e.number = number;
    e.extension = extension;
    if (cursor == nullptr) return e;
    char id[32];
    // The id goes into the SQL unquoted, so it is first reduced to a number; text without a
    // leading number becomes 0.
    std::snprintf(id, sizeof id, "%" PRId64, LeadingNumber(entityId));

    if (entityType == kCompanyType) {
        char name[kEntityNameLimit + 1] = {};
        Run(*cursor, std::string("select name from company where id = ") + id);
        BindText(*cursor, 1, name, sizeof name);
        if (DbFetch(cursor->Handle()) == 0) e.name = name;
    } else {
        char first[kEntityNameLimit + 1] = {}, last[kEntityNameLimit + 1] = {}, middle[kEntityNameLimit + 1] = {};
        char honorific[kHonorificLimit + 1] = {};
        Run(*cursor, std::string("select firstname, lastname,middle, honorific from persons where id = ") + id);
        BindText(*cursor, 1, first, sizeof first);
        BindText(*cursor, 2, last, sizeof last);
        BindText(*cursor, 3, middle, sizeof middle);
        BindText(*cursor, 4, honorific, sizeof honorific);
        if (DbFetch(cursor->Handle()) == 0) e.name = std::string(last) + ", " + first + " " + middle + ", " + honorific;
    }

    std::int32_t numberType = 0;
    char area[kAreaCodeLimit + 1] = {}, local[kLocalNumberLimit + 1] = {}, ext[kAreaCodeLimit + 1] = {};
    char description[kLocalNumberLimit + 1] = {};
    Run(*cursor, std::string("select numbertype, areacode, localnumber, extension, description from phonenumbers "
                             "where id = ") +
                     id + " and entitytype = " + SqlQuoteText(CleanUtf8(entityType)));
    // Bound once before the loop: each fetch refills these same buffers, so a row's values must be
    // copied out before the next.
    DbBindColumn(cursor->Handle(), 1, kBindInteger, &numberType, 0, 0, nullptr, nullptr);
    BindText(*cursor, 2, area, sizeof area);
    BindText(*cursor, 3, local, sizeof local);
    BindText(*cursor, 4, ext, sizeof ext);
    BindText(*cursor, 5, description, sizeof description);
    // Set even when no row follows; the given number and extension then stand.
    e.listed = true;
    bool first = true;
    while (DbFetch(cursor->Handle()) == 0) {
        const std::string part = "(" + std::string(area) + ") " + ExchangeAndLine(local);
        std::string line = part;
        if (ext[0] != '\0') line += " x" + std::string(ext);
        line += "  " + std::string(description);
        e.lines.push_back(line);
        // The first row is the fallback and a first-choice row replaces it: types 1, 2, 3 select
        // the second row. Among several first-choice rows the last wins.
        if (first || numberType == kFirstChoiceNumber) {
            e.number = part;
            e.extension = ext;
        }
        first = false;
    }
    return e;
}

LoginSwitch ParseLoginSwitch(std::string_view text) {
    LoginSwitch s;
    const std::size_t a = text.find('~');
    s.database = std::string(text.substr(0, a));
    if (a == std::string_view::npos) return s;
    const std::size_t b = text.find('~', a + 1);
    s.user = std::string(text.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    // Not split further, so a password may itself contain "~": "db~ann~a~b" gives "a~b".
    if (b != std::string_view::npos) s.password = std::string(text.substr(b + 1));
    return s;
}

}  // namespace records
