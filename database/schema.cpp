// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/schema.h"

#include <iterator>
#include <string>

#include "telephony/dial_sequence.h"

namespace {

// Text columns of calllog are unbounded on purpose: a call record must never
// be refused for a long name or number, nor for a server role whose name is
// longer than the accounts the administration tool makes. The readers cut
// what they show.
std::string CallLog(SchemaBackend b) {
    bool pg = b == SchemaBackend::kPostgres;
    std::string date = pg ? "date not null" : std::string("varchar(10) not null collate ") + kDateCollation;
    std::string time = pg ? "time not null" : std::string("varchar(5) not null collate ") + kTimeCollation;
    return "create table calllog ("
           "staff_rep text not null, "
           "name text not null default '', "
           "phnum text not null default '', "
           "calldate " +
           date +
           ", "
           "calltime " +
           time +
           ", "
           "entity_type text not null default '', "
           "entity_id numeric not null default 0, "
           "origin integer not null default 0, "
           "calllen integer not null default 0, "
           "call_id text)";
}

// The dialer inserts only the calling-card columns; the number-format
// pieces take their defaults.
std::string DfltPhone() {
    return "create table dfltphone ("
           "staff_rep varchar(32) not null primary key, "
           "ccaccesscode varchar(254) not null default '', "
           "ccnumber varchar(254) not null default '', "
           "intlprefix varchar(15) not null default '', "
           "ldprefix varchar(15) not null default '', "
           "dialseq integer not null default " +
           std::to_string(dialseq::kDefault) +
           ", "
           "carduse integer not null default 0, "
           "countrylead varchar(15) not null default '+', "
           "countrytrail varchar(15) not null default ' ', "
           "arealead varchar(15) not null default '(', "
           "areatrail varchar(15) not null default ') ', "
           "basepunc varchar(15) not null default '-', "
           "basedigitsoffset integer not null default 3, "
           "offsetfromleft integer not null default 1, "
           "extlead varchar(15) not null default 'x', "
           "desclead varchar(15) not null default '/')";
}

const char* kPhoneNumbers =
    "create table phonenumbers ("
    "id integer not null, "
    "entitytype varchar(16) not null, "
    "numbertype integer not null default 0, "
    "areacode varchar(11) not null default '', "
    "localnumber varchar(61) not null default '', "
    "extension varchar(11) not null default '', "
    "description varchar(61) not null default '')";

const char* kPersons =
    "create table persons ("
    "id integer not null primary key, "
    "firstname varchar(81) not null default '', "
    "lastname varchar(81) not null default '', "
    "middle varchar(81) not null default '', "
    "honorific varchar(21) not null default '')";

const char* kCompany =
    "create table company ("
    "id integer not null primary key, "
    "name varchar(81) not null default '')";

const char* kUserSettings =
    "create table usersettings ("
    "staff_rep varchar(32) not null, "
    "setting_key varchar(64) not null, "
    "setting_value varchar(1024) not null, "
    "primary key (staff_rep, setting_key))";

// The caller-ID lookup: staff_rep and phnum equal, newest call first, so
// that its first entry is the answer and the planner takes it without
// statistics (it matches two equalities and the order, which no other index
// does); a frequent caller costs one step, not a sort of their calls. Read
// on from the user's first entry, it is also the user's call list by number.
constexpr const char* kCallerIndex = "calllog_caller on calllog (staff_rep, phnum, calldate desc, calltime desc)";

// The user's call list by name: the Call Log reads the page of the list it
// shows, which in this order would otherwise sort all of the user's calls
// for every page.
constexpr const char* kNameIndex = "calllog_staff_name on calllog (staff_rep, name)";

// The caller-ID lookup (and the call list by number), the user's call list
// by date and time (read backwards for "desc") and by name, an entity's
// numbers. The dfltphone row of a user is found by its primary key.
const std::string kIndexes[] = {
    std::string("create index ") + kCallerIndex,
    "create index calllog_staff_date on calllog (staff_rep, calldate, calltime)",
    std::string("create index ") + kNameIndex,
    "create index phonenumbers_entity on phonenumbers (id, entitytype)",
};

// A call's id, made when it ends, is unique: a row written again (its
// commit went through but the dialer did not live to take it out of its
// spool) is skipped. Rows written without one (NULL) are all allowed.
const char* kCallIdStatements[] = {
    "alter table calllog add column call_id text",
    "create unique index calllog_call_id on calllog (call_id)",
};

}  // namespace

const std::vector<std::string>& SchemaTables() {
    static const std::vector<std::string> tables = {"calllog", "dfltphone", "phonenumbers",
                                                    "persons", "company",   "usersettings"};
    return tables;
}

std::vector<std::string> SchemaStatements(SchemaBackend backend) {
    std::vector<std::string> out = {CallLog(backend), DfltPhone(), kPhoneNumbers, kPersons, kCompany, kUserSettings};
    for (const std::string& index : kIndexes) out.push_back(index);
    out.emplace_back(kCallIdStatements[1]);
    return out;
}

std::vector<std::string> SchemaUpgradeStatements(SchemaBackend backend) {
    // The lookup's index of earlier databases, (phnum, staff_rep), is a
    // prefix of the new one and would only cost writes.
    std::vector<std::string> out = {std::string("create index if not exists ") + kCallerIndex,
                                    "drop index if exists calllog_phnum"};
    out.push_back(std::string("create index if not exists ") + kNameIndex);
    // The call id, where only the owner may add it: a SQLite file gets it
    // from the dialer at its first call (SQLite cannot add a column "if not
    // exists").
    if (backend == SchemaBackend::kPostgres) {
        out.emplace_back("alter table calllog add column if not exists call_id text");
        out.emplace_back("create unique index if not exists calllog_call_id on calllog (call_id)");
    }
    return out;
}

std::vector<std::string> CallIdStatements() { return {std::begin(kCallIdStatements), std::end(kCallIdStatements)}; }
