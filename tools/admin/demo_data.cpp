// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/admin/demo_data.h"

#include <cstdio>

#include "database/sql_text.h"

namespace {

// Builds the demo contents as a list of SQL insert texts and runs none of them. Fixed tables
// supply persons, companies and phone numbers, followed by hand-written card and settings rows and
// a call history generated by arithmetic on a running counter. Nothing is random: two calls with
// the same time and time zone give the same list, and only the call dates depend on that time.
struct Person {
    int id;
    const char* first;
    const char* last;
    const char* middle;
    const char* honorific;
};
// Persons use ids from 101 and companies from 201; kNumbers and the calls below refer to them by
// these values, so a changed id must be changed there too.
const Person kPersons[] = {
    {101, "Ada", "Lindqvist", "M", "Dr."},      {102, "Tomas", "O'Rourke", "", "Mr."},
    {103, "Beatrix", "Halloran", "J", "Ms."},   {104, "Kenji", "Moreau", "", ""},
    {105, "Priya", "Castellanos", "R", "Mrs."}, {106, "Walter", "Nygaard", "", "Mr."},
};

struct Company {
    int id;
    const char* name;
};
const Company kCompanies[] = {
    {201, "Northwind Freight"},
    {202, "Harbor & Vale Insurance"},
    {203, "Bell's Bakery"},
    {204, "Quarry Street Clinic"},
};

struct Number {
    int id;
    const char* type;
    int numbertype;
    const char* area;
    const char* local;
    const char* ext;
    const char* desc;
};
// An id may come back, but each time with another numbertype: 101 has one row of type 2 and one of
// type 1.
const Number kNumbers[] = {
    {101, "$PER$", 2, "617", "5550142", "", "Office"},     {101, "$PER$", 1, "617", "5550199", "", "Mobile"},
    {102, "$PER$", 2, "212", "5550117", "12", "Work"},     {103, "$PER$", 2, "415", "5550163", "", "Home"},
    {104, "$PER$", 1, "303", "5550128", "", "Mobile"},     {104, "$PER$", 2, "303", "5550170", "4", "Desk"},
    {105, "$PER$", 2, "512", "5550111", "", "Office"},     {106, "$PER$", 2, "206", "5550185", "", "Home"},
    {201, "$COM$", 2, "800", "5550100", "", "Main line"},  {201, "$COM$", 1, "800", "5550101", "", "Dispatch"},
    {202, "$COM$", 2, "860", "5550150", "200", "Claims"},  {203, "$COM$", 2, "503", "5550133", "", "Shop"},
    {204, "$COM$", 2, "617", "5550177", "", "Front desk"}, {204, "$COM$", 1, "617", "555", "", "Short number"},
};

// The returned string lives until the end of the full expression, which keeps its c_str() valid
// throughout the snprintf call it is an argument of.
std::string Q(const char* text) { return SqlQuoteText(text); }

}  // namespace

std::vector<std::string> DemoDataStatements(std::time_t today) {
    std::vector<std::string> out;
    // Shared by all the formatted rows. snprintf cuts what doesn't fit, so longer demo texts need
    // a larger buffer or the statement loses its end.
    char buf[512];
    for (const Person& p : kPersons) {
        std::snprintf(buf, sizeof buf,
                      "insert into persons (id, firstname, lastname, middle, honorific) values (%i, %s, %s, %s, %s)",
                      p.id, Q(p.first).c_str(), Q(p.last).c_str(), Q(p.middle).c_str(), Q(p.honorific).c_str());
        out.emplace_back(buf);
    }
    for (const Company& c : kCompanies) {
        std::snprintf(buf, sizeof buf, "insert into company (id, name) values (%i, %s)", c.id, Q(c.name).c_str());
        out.emplace_back(buf);
    }
    for (const Number& n : kNumbers) {
        std::snprintf(buf, sizeof buf,
                      "insert into phonenumbers (id, entitytype, numbertype, areacode, localnumber, extension, "
                      "description) values (%i, %s, %i, %s, %s, %s, %s)",
                      n.id, Q(n.type).c_str(), n.numbertype, Q(n.area).c_str(), Q(n.local).c_str(), Q(n.ext).c_str(),
                      Q(n.desc).c_str());
        out.emplace_back(buf);
    }
    out.emplace_back(
        "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse) "
        "values ('DEMO', '18005550000', '4111222233334444', '01', '1', 12, 0)");
    out.emplace_back(
        "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse) "
        "values ('FRONTDESK', '', '', '', '', 0, 0)");

    // The demo user's per-user settings: the first line device, so the
    // dialer starts configured, and four speed dials in two columns.
    out.emplace_back("insert into usersettings (staff_rep, setting_key, setting_value) values ('DEMO', 'ID', '0')");
    // "~" parts the fields of the value. The number is area code and local number run together:
    // 617 and 5550142 of person 101.
    out.emplace_back(
        "insert into usersettings (staff_rep, setting_key, setting_value) "
        "values ('DEMO', 'SpeedDial0', 'Ada~Lindqvist, Ada M, Dr.~6175550142~')");
    out.emplace_back(
        "insert into usersettings (staff_rep, setting_key, setting_value) "
        "values ('DEMO', 'SpeedDial1', 'Freight~Northwind Freight~8005550100~12')");
    out.emplace_back(
        "insert into usersettings (staff_rep, setting_key, setting_value) "
        "values ('DEMO', 'SpeedDial2', 'Clinic~Quarry Street Clinic~6175550177~')");
    // This literal doesn't pass through Q, so its apostrophe is doubled by hand.
    out.emplace_back(
        "insert into usersettings (staff_rep, setting_key, setting_value) "
        "values ('DEMO', 'SpeedDial7', 'Bakery~Bell''s Bakery~5035550133~')");

    // A month of calls: a few a day for DEMO, fewer for FRONTDESK.
    struct Call {
        const char* name;
        const char* phnum;
        const char* type;
        int id;
        int origin;
    };
    // Id 0 with an empty type marks a call tied to no person or company row. Extensions are
    // appended to the number: 212, 5550117 and 12 give 212555011712.
    const Call calls[] = {
        {"Lindqvist, Ada M, Dr.", "6175550142", "$PER$", 101, 1},
        {"O'Rourke, Tomas , Mr.", "212555011712", "$PER$", 102, 1},
        {"Northwind Freight", "8005550100", "$COM$", 201, 1},
        {"Name Unavailable", "9785550123", "", 0, 2},
        {"Bell's Bakery", "5035550133", "$COM$", 203, 2},
        {"Halloran, Beatrix J, Ms.", "4155550163", "", 0, 2},
        {"Quarry Street Clinic", "6175550177", "$COM$", 204, 0},
    };
    const int nCalls = static_cast<int>(sizeof calls / sizeof calls[0]);
    // Runs on across days and users without a reset, which keeps each call_id distinct and walks
    // through the calls in turn.
    int k = 0;
    for (int day = 29; day >= 0; --day) {
        std::time_t t = today - static_cast<std::time_t>(day) * 86400;
        std::tm tm{};
        localtime_r(&t, &tm);
        for (int u = 0; u < 2; ++u) {
            // DEMO gets one to three calls and FRONTDESK one on every fourth day: day 29 gives 3
            // and 0, day 28 gives 2 and 1. Over the month that makes 60 and 8.
            int perDay = u == 0 ? 1 + (day % 3) : (day % 4 == 0 ? 1 : 0);
            for (int i = 0; i < perDay; ++i, ++k) {
                const Call& c = calls[k % nCalls];
                // k * 5 modulo 10 is 0 or 5, so calls fall in hour 8 or 13; k = 3 gives 13:51.
                int hour = 8 + (k * 5) % 10;
                int minute = (k * 17) % 60;
                // Some calls of origin 2 get length 0, the first at k = 4. The others last 15 to
                // 614 seconds; k = 3 gives 15 + 111 = 126.
                int seconds = c.origin == 2 && k % 4 == 0 ? 0 : 15 + (k * 37) % 600;
                // %i adds no leading zeros, so the first call's time is written "8:0". tm_mon
                // counts from 0 and tm_year from 1900, hence the additions.
                std::snprintf(
                    buf, sizeof buf,
                    "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, "
                    "entity_id, origin, calllen, call_id) values ('%s', %s, %s, '%i/%i/%i', '%i:%i', %s, %.0f, %i, "
                    "%i, 'demo-%i')",
                    kDemoUsers[u], Q(c.name).c_str(), Q(c.phnum).c_str(), tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                    hour, minute, Q(c.type).c_str(), static_cast<double>(c.id), c.origin, seconds, k);
                out.emplace_back(buf);
            }
        }
    }
    return out;
}
