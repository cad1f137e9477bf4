// SPDX-License-Identifier: GPL-3.0-or-later
// Dial requests from the main application and the Call Log window, the
// entity they name, and the log-in switch.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "database/sql_cursor.h"
#include "database/sql_text.h"
#include "platform/win/win_text.h"
#include "records/records.h"

namespace records {

namespace {

constexpr int kDialFields = 9;
// The number type of the number to dial first.
constexpr int kFirstChoiceNumber = 2;

// The reading usage up to the binding.
void Run(CSqlCursor& cursor, const std::string& statement) {
    cursor.ExecuteStatement(statement.c_str());
    cursor.CommitWithRetry();
}

// A text column read into a buffer of that many characters.
template <std::size_t Limit>
struct TextColumn {
    char buffer[win::BufferSizeFor(Limit)] = {};
    void Bind(CSqlCursor& cursor, int column) {
        DbBindColumn(cursor.Handle(), column, kBindText, buffer, static_cast<int>(sizeof buffer), 0, nullptr, nullptr);
    }
    std::string Text() const { return win::BufferText(buffer, sizeof buffer, Limit); }
    bool Empty() const { return buffer[0] == '\0'; }
};

}  // namespace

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

std::string DialText(const DialRequest& r, const std::string& localCountryCode) {
    std::string text;
    if (!r.CountryCode().empty() && r.CountryCode() != localCountryCode) text += "+" + r.CountryCode() + " ";
    if (!r.AreaCode().empty()) text += "(" + r.AreaCode() + ")";
    if (!r.LocalNumber().empty()) text += " " + r.LocalNumber() + " ";
    return text;
}

std::string ExchangeAndLine(const std::string& localNumber) {
    return std::string(win::FirstChars(localNumber, 3)) + "-" + std::string(win::LastChars(localNumber, 4));
}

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
    std::snprintf(id, sizeof id, "%" PRId64, LeadingNumber(entityId));

    if (entityType == kCompanyType) {
        TextColumn<kEntityNameLimit> name;
        Run(*cursor, std::string("select name from company where id = ") + id);
        name.Bind(*cursor, 1);
        if (DbFetch(cursor->Handle()) == 0) e.name = name.Text();
    } else {
        TextColumn<kEntityNameLimit> first, last, middle;
        TextColumn<kHonorificLimit> honorific;
        Run(*cursor, std::string("select firstname, lastname,middle, honorific from persons where id = ") + id);
        first.Bind(*cursor, 1);
        last.Bind(*cursor, 2);
        middle.Bind(*cursor, 3);
        honorific.Bind(*cursor, 4);
        if (DbFetch(cursor->Handle()) == 0)
            e.name = last.Text() + ", " + first.Text() + " " + middle.Text() + ", " + honorific.Text();
    }

    std::int32_t numberType = 0;
    TextColumn<kAreaCodeLimit> area, ext;
    TextColumn<kLocalNumberLimit> local, description;
    Run(*cursor, std::string("select numbertype, areacode, localnumber, extension, description from phonenumbers "
                             "where id = ") +
                     id + " and entitytype = " + SqlQuoteText(CleanUtf8(entityType)));
    DbBindColumn(cursor->Handle(), 1, kBindInteger, &numberType, 0, 0, nullptr, nullptr);
    area.Bind(*cursor, 2);
    local.Bind(*cursor, 3);
    ext.Bind(*cursor, 4);
    description.Bind(*cursor, 5);
    e.listed = true;
    bool first = true;
    while (DbFetch(cursor->Handle()) == 0) {
        const std::string part = "(" + area.Text() + ") " + ExchangeAndLine(local.Text());
        std::string line = part;
        if (!ext.Empty()) line += " x" + ext.Text();
        line += "  " + description.Text();
        e.lines.push_back(line);
        if (first || numberType == kFirstChoiceNumber) {
            e.number = part;
            e.extension = ext.Text();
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
    if (b != std::string_view::npos) s.password = std::string(text.substr(b + 1));
    return s;
}

}  // namespace records
