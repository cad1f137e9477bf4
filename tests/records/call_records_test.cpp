// SPDX-License-Identifier: GPL-3.0-or-later
// Whole calls through the running dialer: the application object starts the
// frame against a real SQLite database, the real sibling libraries and the
// simulated line; the console is a real offscreen window; lengths come from
// the manual clock; each test checks the calllog rows that result.
#include <QAbstractScrollArea>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/dialer_app.h"
#include "console/oper_view.h"
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_text.h"
#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/line/line.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "records/records.h"
#include "resources/call_log_ids.h"
#include "resources/control_ids.h"
#include "telephony/basic_tapi.h"
#include "tests/support/call_rows.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/prompt_spy.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;

// WM_CLOSE during a connected call raises this question; ExitDuringACallLogsIt scripts it with the
// answer Yes before it sends the message.
constexpr const char* kExitDuringCall =
    "If you exit, the active call may get disconnected.\nAre you sure you want to exit now?";
// 5 March 2007, 09:05:00 UTC (the tests run in UTC).
constexpr std::time_t kMarch5At0905 = 1173085500;

using qdtest::RunSql;

using qdtest::LoggedCall;

// The calllog rows, in the order they were written.
std::vector<LoggedCall> CallLog() {
    // Ordered by rowid, so a row's place tells when it was inserted, not when the call took place.
    // rows.back() is therefore the newest insert even where earlier rows carry later dates.
    std::vector<LoggedCall> rows;
    // The eight columns are copied into LoggedCall by position, so the select list, the count 8
    // and the order of the struct's fields must change together.
    for (const std::vector<std::string>& v : qdtest::SelectRows(
             "select name, phnum, calldate, calltime, entity_type, entity_id, origin, calllen from calllog "
             "where staff_rep = 'DEMO' order by rowid",
             8))
        rows.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    return rows;
}

// Puts an earlier call straight into calllog for DEMO, the user whose rows CallLog() reads back.
// The name goes through SqlQuoteText because tests use O'Brien; phnum, date and time are pasted
// between quotes as they are and must not contain one.
void LogBefore(const std::string& name, const std::string& phnum, const std::string& date, const std::string& time) {
    RunSql(
        {"insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, calllen) "
         "values ('DEMO', " +
         SqlQuoteText(name) + ", '" + phnum + "', '" + date + "', '" + time + "', '', 0, 2, 30)"});
}

// A window of the main application: keeps the private messages it gets and,
// for a caller-ID notice, the atom's text as it was during the send.
class MainApp : public win::Window {
public:
    // For a caller-ID notice wParam is the atom and lParam the call's handle; atomText stays empty
    // for the other messages.
    struct Msg {
        win::UINT msg;
        win::WPARAM wParam;
        win::LPARAM lParam;
        std::string atomText;
    };
    std::vector<Msg> got;
    // Messages numbered from UWM_CALL_IDLE upwards are recorded, and each message still goes on to
    // the base class. The atom has to be read here, inside the send: a test that looks later has
    // just the number in wParam, and the sender may have deleted the atom by then.
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        if (msg >= UWM_CALL_IDLE) {
            Msg m{msg, wParam, lParam, {}};
            if (msg == UWM_CALLER_ID_NOTIFY) m.atomText = records::ReadAtomText(wParam);
            got.push_back(m);
        }
        return Window::WindowProc(msg, wParam, lParam);
    }
    // Copies the messages of one kind in the order they came. got grows until a test clears it, so
    // the counts cover the time since the last clear, not the last call.
    std::vector<Msg> Of(win::UINT msg) const {
        std::vector<Msg> out;
        for (const Msg& m : got)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
};

// The companies, persons and phone numbers are put in once for the whole suite and read by the
// tests; calllog, the spool file and the clock are set afresh for each test, because the tests
// change them.
class CallRecordsTest : public qdtest::DemoDialerTest {
protected:
    static void SetUpTestSuite() {
        // The expected calldate and calltime are local texts: 1173085500 becomes "3/5/2007" and
        // "9:5" only in UTC. tzset makes the C library take up the new zone.
        setenv("TZ", "UTC", 1);
        tzset();
        DemoDialerTest::SetUpTestSuite();
        // Id 42 is both a company and a person's phone row, so a lookup by id alone would bring
        // the 999 number into the company's list. Person 8 has no phone rows, which gives a name
        // with an empty list.
        Sql({"insert into company (id, name) values (42, 'Acme Corp')",
             "insert into persons (id, firstname, lastname, middle, honorific) values (7, 'Ann', 'Smith', '', '')",
             "insert into persons (id, firstname, lastname, middle, honorific) values (8, 'Bo', 'Ek', 'J', 'Dr')",
             // Types 1, 2, 3, 2: the second type-2 row goes on the console.
             "insert into phonenumbers values (42, '$COM$', 1, '612', '5550101', '', 'Main')",
             "insert into phonenumbers values (42, '$COM$', 2, '612', '5550102', '7', 'Sales')",
             "insert into phonenumbers values (42, '$COM$', 3, '612', '5550103', '', 'Fax')",
             "insert into phonenumbers values (42, '$COM$', 2, '715', '5550104', '12', 'Support')",
             // A person's row without area code, and one with a short number.
             "insert into phonenumbers values (7, 'PER', 1, '', '5550177', '', 'Home')",
             "insert into phonenumbers values (7, 'PER', 3, '612', '12', '', 'Short')",
             // The same id as the company, as a person: never mixed up.
             "insert into phonenumbers values (42, 'PER', 2, '999', '9999999', '', 'Other')"});
    }

    void SetUp() override {
        DemoDialerTest::SetUp();
        sqlclient::ClearFaults();
        // These settings decide the digits dialed: area code 612 is local, 1 goes before a
        // long-distance number and 011 before a foreign one.
        Sql({"delete from calllog", "insert into usersettings values ('DEMO', 'ID', '0')",
             "insert into usersettings values ('DEMO', 'LocalCountryCode', '1')",
             "insert into usersettings values ('DEMO', 'LocalAreaCode', '612')",
             "insert into usersettings values ('DEMO', 'LongDistance', '1')",
             "insert into usersettings values ('DEMO', 'International', '011')"});
        // A row left in the spool by an earlier test would be written along with this test's first
        // call and upset its row counts.
        fs::remove(records::SpoolPath());
        clock.Set(kMarch5At0905);
        // Made before Start(), which passes this window's handle on the dialer's command line.
        main_ = std::make_unique<MainApp>();
        ASSERT_NE(main_->Create("Main", "Quillmont"), 0u);
    }
    void TearDown() override {
        // The dialer goes first, while the window it reports to still exists. Some tests have
        // already shut it down themselves, so this can be the second call in a row.
        theApp.Shutdown();
        main_.reset();
        sqlclient::ClearFaults();
        DemoDialerTest::TearDown();
    }

    // Starts logged in and configured, beside the main application.
    void Start() {
        // /P carries the main application's window handle as a decimal number; the caller-ID
        // notices that main_ records are sent to it.
        ASSERT_EQ(DemoDialerTest::Start(std::string(kLogin) + " /P" + std::to_string(main_->Handle().Value())), 0);
        ASSERT_NE(sim, nullptr);
        ASSERT_NE(Frame(), nullptr);
        ASSERT_NE(Console(), nullptr);
    }
    // Looked up at each use, since a test that shuts down and starts again gets a new frame and a
    // new console; a pointer kept from before would dangle.
    COperView* Console() const { return FrameTesting(Frame()).Console(); }
    std::string Field(int id) const { return Console()->Item<ui::Edit>(id)->GetText(); }
    std::vector<std::string> NumberList() const {
        auto* list = Console()->Item<ui::ListBox>(IDC_NUMBER_LIST);
        std::vector<std::string> lines;
        for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetText(i));
        return lines;
    }
    win::LRESULT Send(win::UINT msg, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
        return win::SendMessage(Frame()->Handle(), msg, wParam, lParam);
    }
    // With an empty name the flags say that just the number is known, so the line reports a
    // missing name, not an empty one. Pump() lets the dialer handle the ring before the test looks
    // at the console. The returned id serves SimCall and FarHangUp.
    line::DWORD Ring(const std::string& number, const std::string& name) {
        line::sim::Caller caller{number, name};
        if (name.empty()) caller.flags = line::LINECALLPARTYID_ADDRESS;
        const line::DWORD call = sim->Ring(caller);
        Pump();
        return call;
    }
    void Answer() {
        Frame()->AnswerCurrentCall();
        Pump();
    }
    // The console's Hang Up: the call is dropped and ended at once.
    void HangUp() {
        Frame()->HangUpCurrentCall();
        FrameTesting(Frame()).currentCall = {};
        Send(UWM_CALL_IDLE, 0, 0);
        Pump();
    }
    // The console's Dial with what is typed in its fields.
    void Dial(const std::string& name, const std::string& number, const std::string& ext) {
        // The number is not passed to DialNumber directly: GetLogNumber builds it from the
        // console's fields, so the number and its extension travel together, as in
        // "18003569377x12".
        Console()->Item<ui::Edit>(IDC_NAME)->SetText(name);
        Console()->Item<ui::Edit>(IDC_NUMBER)->SetText(number);
        Console()->Item<ui::Edit>(IDC_EXT)->SetText(ext);
        Frame()->DialNumber(Console()->GetLogNumber());
        Pump();
    }
    // The id must come from this simulator, as the result of FindCall is dereferenced unchecked.
    // Calls that have ended can still be looked up.
    const line::sim::SimCall& SimCall(line::DWORD id) const { return *sim->FindCall(id); }

    std::unique_ptr<MainApp> main_;
};

// ---------------------------------------------------------------- incoming calls

TEST_F(CallRecordsTest, AnOfferedCallShowsTheNumberAndTheLastRealNameAndIsLoggedUnanswered) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> logged;  // name, date, time, oldest first by date
        const char* atomName;
        const char* shown;
    };
    // The dates are chosen so that sorting them as text fails. In the second case the text order
    // would put "3/1/2006" above "12/31/2006" and "1/2/2007" and give Old Name, while the latest
    // date is 1/2/2007, Newest.
    const Case cases[] = {
        {"a logged name", {{"Pat Jones", "2/1/2007", "10:0"}}, "", "Pat Jones"},
        {"the newest of two names",
         {{"Newer Name", "12/31/2006", "9:5"}, {"Old Name", "3/1/2006", "10:0"}, {"Newest", "1/2/2007", "8:0"}},
         "",
         "Newest"},
        {"no real name hides a real one",
         {{"ACME CORP", "1/2/2007", "9:0"}, {"Name Unavailable", "2/2/2007", "9:0"}, {"", "2/3/2007", "9:0"}},
         "",
         "ACME CORP"},
        {"nothing logged: the network's name", {}, "NET NAME", "NET NAME"},
        {"a logged name beats the network's", {{"Pat Jones", "2/1/2007", "10:0"}}, "NET NAME", "Pat Jones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql({"delete from calllog"});
        for (const auto& l : c.logged) LogBefore(l[0], "6125550123", l[1], l[2]);
        Start();
        FrameTesting(Frame()).audibleRing = 1;
        // The beep count runs on over the cases, so the difference is taken. Flashes are counted
        // per window, and each case has a new console, so that count is compared as it is.
        const int beeps = win::BeepCount();
        const line::DWORD call = Ring("6125550123", c.atomName);
        EXPECT_EQ(win::BeepCount() - beeps, 3);
        EXPECT_EQ(win::FlashCount(Console()->Handle()), 3);
        EXPECT_EQ(Field(IDC_NUMBER), "(612) 555-0123");
        EXPECT_EQ(Field(IDC_NAME), c.shown);
        // The main application hears of the caller while the atom lives.
        const auto notices = main_->Of(UWM_CALLER_ID_NOTIFY);
        ASSERT_EQ(notices.size(), 1u);
        // The main application gets the number as bare digits and the network's own name, not the
        // one found in the log: in the last case the atom says NET NAME while the console shows
        // Pat Jones.
        EXPECT_EQ(notices[0].atomText, std::string("6125550123~") + c.atomName);
        EXPECT_EQ(notices[0].lParam, static_cast<win::LPARAM>(FrameTesting(Frame()).tapi->hCall));

        // Never answered: the caller hangs up.
        clock.Set(kMarch5At0905 + 20);
        ASSERT_TRUE(sim->FarHangUp(call));
        Pump();
        const std::vector<LoggedCall> rows = CallLog();
        // The logged calls are still there and the unanswered one adds a single row. Its length is
        // 0 although the clock moved 20 seconds, because length counts from the answer.
        ASSERT_EQ(rows.size(), c.logged.size() + 1);
        const LoggedCall& r = rows.back();
        EXPECT_TRUE(qdtest::RowIs(r, {.name = c.shown,
                                      .phnum = "6125550123",
                                      .calldate = "3/5/2007",
                                      .calltime = "9:5",
                                      .origin = "2",
                                      .calllen = "0"}));
        EXPECT_EQ(Field(IDC_NUMBER), "");
        theApp.Shutdown();
        ForgetCursorLoginForTests();
        // main_ outlives the dialer that each case starts; without this the next case would find
        // more than one notice.
        main_->got.clear();
    }
}

TEST_F(CallRecordsTest, CallerIdTextsAreShownAsTheyCome) {
    struct Case {
        const char* number;
        const char* name;
        const char* shownNumber;
        const char* shownName;
    };
    // Nine and eleven characters stand on either side of the ten that are given the "(612)
    // 555-0123" form. "612~5550123" has eleven too, so just its separator changes.
    const Case cases[] = {
        {"612555012", "", "612555012", ""},                        // 9 characters: as received
        {"61255501234", "", "61255501234", ""},                    // 11
        {"ABCDEFGHIJ", "", "(ABC) DEF-GHIJ", ""},                  // 10 characters, digits or not
        {"", "Only A Name", "", "Only A Name"},                    // a name alone stays the name
        {"612~5550123", "Ann~Smith", "612-5550123", "Ann-Smith"},  // the separator never comes from the caller
        {"Party Blocked", "", "Party Blocked", ""},
    };
    Start();
    for (const Case& c : cases) {
        line::sim::Caller caller{c.number, c.name};
        // Ring() cannot be used here: the flags must say which parts the line delivered. An empty
        // number means a name alone, "Party Blocked" a withheld number, and the rest a number with
        // a name if there is one.
        caller.flags = c.number[0] == '\0' ? line::LINECALLPARTYID_NAME
                       : std::string(c.number) == "Party Blocked"
                           ? line::LINECALLPARTYID_BLOCKED
                           : line::LINECALLPARTYID_ADDRESS | (c.name[0] ? line::LINECALLPARTYID_NAME : 0);
        const line::DWORD call = sim->Ring(caller);
        Pump();
        EXPECT_EQ(Field(IDC_NUMBER), c.shownNumber) << c.number;
        EXPECT_EQ(Field(IDC_NAME), c.shownName) << c.number;
        // Ends the call before the next ring, which would otherwise be announced in a box as a
        // second call.
        sim->FarHangUp(call);
        Pump();
    }
    // After the call is answered a caller-ID message changes nothing.
    const line::DWORD call = Ring("6125550123", "Ann Smith");
    Answer();
    // A marker: had the late message been taken, the field would read Someone. The message names
    // the current call, so it is not turned away for belonging to another.
    Console()->Item<ui::Edit>(IDC_NAME)->SetText("Typed");
    (void)call;
    SendText(UWM_CALLER_ID, "6125550199~Someone", static_cast<win::LPARAM>(FrameTesting(Frame()).currentCall));
    EXPECT_EQ(Field(IDC_NAME), "Typed");
    // Six cases and the answered ring make seven notices; the late message adds none.
    EXPECT_EQ(main_->Of(UWM_CALLER_ID_NOTIFY).size(), std::size(cases) + 1);
}

TEST_F(CallRecordsTest, OpenOnCallerIdBringsAMinimisedOrHiddenDialerForward) {
    Start();
    FrameTesting(Frame()).openOnCallerId = 1;
    for (int show : {win::SW_MINIMIZE, win::SW_HIDE}) {
        Frame()->ShowWindow(show);
        const line::DWORD call = Ring("6125550123", "Ann Smith");
        EXPECT_TRUE(win::IsWindowVisible(Frame()->Handle())) << show;
        EXPECT_FALSE(win::IsIconic(Frame()->Handle())) << show;
        // Being visible is not enough: the window must also have become the active one.
        EXPECT_EQ(win::GetActiveWindow(), Frame()->Handle()) << show;
        sim->FarHangUp(call);
        Pump();
    }
    // Off: the dialer stays where it is.
    FrameTesting(Frame()).openOnCallerId = 0;
    Frame()->ShowWindow(win::SW_MINIMIZE);
    Ring("6125550123", "Ann Smith");
    EXPECT_TRUE(win::IsIconic(Frame()->Handle()));
    // The option governs the window alone; the caller is still put on the minimised console.
    EXPECT_EQ(Field(IDC_NAME), "Ann Smith");
}

TEST_F(CallRecordsTest, AnAnsweredCallHungUpFromTheConsoleIsLoggedOnceWithItsLength) {
    struct Case {
        long seconds;
        const char* calllen;
    };
    // The second case ends at 09:04:30 for a call answered at 09:05:00, which would give -30
    // seconds.
    const Case cases[] = {{59, "59"}, {-30, "0"}};  // a clock set back gives 0
    Start();
    for (const Case& c : cases) {
        Sql({"delete from calllog"});
        // The case before left the clock moved, and both the answer and the expected length are
        // reckoned from this time.
        clock.Set(kMarch5At0905);
        const line::DWORD call = Ring("6125550123", "O'Brien");
        Answer();
        EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 1);
        clock.Set(kMarch5At0905 + c.seconds);
        HangUp();  // the line then reports idle for the call as well
        EXPECT_EQ(SimCall(call).state, line::LINECALLSTATE_IDLE);
        EXPECT_TRUE(SimCall(call).released);
        const std::vector<LoggedCall> rows = CallLog();
        // HangUp() sends an idle message and the line reports idle too, so one row here means the
        // second report was recognised as the same call.
        ASSERT_EQ(rows.size(), 1u) << c.seconds;
        EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "O'Brien", .origin = "2", .calllen = c.calllen}));
        EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 0);
        // A late disconnected message for the same call logs nothing more.
        Send(UWM_CALL_DISCONNECTED, 0, static_cast<win::LPARAM>(call));
        EXPECT_EQ(CallLog().size(), 1u);
    }
}

// ---------------------------------------------------------------- outgoing calls

TEST_F(CallRecordsTest, OutgoingCallsAreLoggedAsDigitsWithTheirOriginAndOnlyWhenConnected) {
    Start();
    CMainFrame* f = Frame();
    clock.Set(kMarch5At0905);
    // Letters become the digits of their telephone keys, FLOWERS giving 3569377, dashes drop out
    // and the extension follows an x: "18003569377x12".
    Dial("O'Brien", "1-800-FLOWERS", "12");
    ASSERT_EQ(sim->Calls().size(), 1u);
    clock.Set(kMarch5At0905 + 65);
    HangUp();

    // A speed dial has origin 0.
    FrameTesting(f).speedDial[0][CMainFrame::kSlotLabel] = "Desk";
    // The slot's name is what gets logged, not its label: the row is expected to say Front Desk,
    // not Desk.
    FrameTesting(f).speedDial[0][CMainFrame::kSlotName] = "Front Desk";
    FrameTesting(f).speedDial[0][CMainFrame::kSlotNumber] = "4411";
    f->SpeedDialSlot(0);
    Pump();
    HangUp();

    // Busy: never connected, not logged; the record is reset all the same.
    sim->SetOutcome(line::sim::Outcome::Busy);
    Dial("Busy Line", "5550100", "");
    // A call that fails must not leave its origin, 1 for a dialed call, for the next one to be
    // logged with.
    EXPECT_EQ(FrameTesting(f).callOrigin, 0);
    EXPECT_EQ(Field(IDC_NUMBER), "");
    // The video link and an empty number are never logged.
    sim->SetOutcome(line::sim::Outcome::Answer);
    Dial("Videzi Link", "5550101", "");
    HangUp();
    // The field is not empty, but "()-" holds no digits, and that is what counts as an empty
    // number.
    Dial("No Number", "()-", "");
    HangUp();

    const std::vector<LoggedCall> rows = CallLog();
    // Five calls were made; the busy one, the video link and the one without digits leave no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "O'Brien",
                                        .phnum = "18003569377x12",
                                        .calldate = "3/5/2007",
                                        .calltime = "9:5",
                                        .entityId = "0",
                                        .origin = "1",
                                        .calllen = "65"}));
    EXPECT_TRUE(qdtest::RowIs(rows[1], {.name = "Front Desk", .phnum = "4411", .origin = "0"}));
}

// ---------------------------------------------------------------- dial requests

TEST_F(CallRecordsTest, DialRequestsDialOrShowTheEntityWithItsNumbers) {
    struct Case {
        const char* name;
        // Fields are split at "~". Counted from 0, the cases use 1 for the country code, 2 the
        // area code, 3 the number, 4 the extension, 6 the name, 7 the entity's id and 8 its type.
        const char* text;
        // 0 dials when the text has a number; 1 and 5 show the party without dialing. With 0 and
        // no number nothing is dialed either.
        win::LPARAM mode;
        const char* dialed;  // empty: nothing dialed
        const char* shownName;
        const char* shownNumber;
        const char* shownExt;
        std::vector<std::string> list;
        const char* entityId;
        const char* entityType;
    };
    const std::vector<std::string> acme = {"(612) 555-0101  Main", "(612) 555-0102 x7  Sales", "(612) 555-0103  Fax",
                                           "(715) 555-0104 x12  Support"};
    // An empty area code still gets its brackets, and a number of two digits appears on both sides
    // of the dash. Ann has no type 2 row; the console is expected to show her type 1 number.
    const std::vector<std::string> ann = {"() 555-0177  Home", "(612) 12-12  Short"};
    // Under the settings from SetUp, country 1 and area 715 dial 1 + 715 + 5550123, while country
    // 44 dials 011 + 44 + 20 + 71234567. Names are put together as last, first middle, honorific
    // with the separators kept, so empty parts give "Smith, Ann , ".
    const Case cases[] = {
        {"dial: the local number", "~~~5550123~~~~42~$COM$~", 0, "5550123", "", "5550123", "", {}, "42", "$COM$"},
        {"show the company", "~~~5550123~~~~42~$COM$~", 1, "", "Acme Corp", "(715) 555-0104", "12", acme, "42",
         "$COM$"},
        {"show a person", "~~~~~~~7~PER~", 1, "", "Smith, Ann , ", "() 555-0177", "", ann, "7", "PER"},
        {"the local country code is not dialed",
         "~1~715~5550123~~~~~~",
         0,
         "17155550123",
         "",
         "(715) 5550123",
         "",
         {},
         "",
         ""},
        {"a foreign one is", "~44~20~71234567~~~~~~", 0, "011442071234567", "", "+44 (20) 71234567", "", {}, "", ""},
        {"the country code is shown",
         "~1~715~5550123~9~~~8~~",
         5,
         "",
         "Ek, Bo J, Dr",
         "+1 (715) 555-0123",
         "9",
         {},
         "8",
         ""},
        {"no number and no entity clears the console", "~~~~~~~~~", 0, "", "", "", "", {}, "", ""},
        {"no fields and no entity left from before clears the console", "no fields", 0, "", "", "", "", {}, "", ""},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A request without fields falls back on the entity of the last one, so one left by an
        // earlier case would be shown where an empty console is expected.
        FrameTesting(Frame()).entityId.clear();
        FrameTesting(Frame()).entityType.clear();
        // Old contents are put in every part of the console, so that a case expecting empty fields
        // or an empty list proves they were cleared. The frame is hidden to see that showing a
        // party brings it back.
        Console()->ShowCallParty("Left", "Over", "1");
        Console()->AddNumberLine("old line");
        Frame()->ShowWindow(win::SW_HIDE);
        const std::size_t before = sim->Calls().size();
        EXPECT_EQ(SendText(UWM_DIAL_REQUEST, c.text, c.mode), 1);
        // Checked before Pump() and HangUp(), because an entity is used up by the next logged
        // call.
        EXPECT_EQ(FrameTesting(Frame()).entityId, c.entityId);
        EXPECT_EQ(FrameTesting(Frame()).entityType, c.entityType);
        Pump();
        if (c.dialed[0] != '\0') {
            ASSERT_EQ(sim->Calls().size(), before + 1);
            EXPECT_EQ(sim->Calls().back().dialed, c.dialed);
            HangUp();
            continue;
        }
        EXPECT_EQ(sim->Calls().size(), before);
        EXPECT_EQ(Field(IDC_NAME), c.shownName);
        EXPECT_EQ(Field(IDC_NUMBER), c.shownNumber);
        EXPECT_EQ(Field(IDC_EXT), c.shownExt);
        if (c.list.empty() && std::string(c.entityId).empty()) {
            EXPECT_TRUE(NumberList().empty());
        } else {
            EXPECT_EQ(NumberList(), c.list);
        }
        EXPECT_TRUE(win::IsWindowVisible(Frame()->Handle()));
    }

    // A text without "~" shows the entity left from the last request.
    SendText(UWM_DIAL_REQUEST, "~~~~~~~42~$COM$~", 1);
    // This empties the fields but not the frame's entity, so the company's name can come back only
    // through the id kept there.
    Console()->ClearCallFields();
    SendText(UWM_DIAL_REQUEST, "no fields", 0);
    EXPECT_EQ(Field(IDC_NAME), "Acme Corp");
    EXPECT_EQ(FrameTesting(Frame()).entityId, "42");
}

TEST_F(CallRecordsTest, TheEntityOfADialRequestGoesWithTheNextLoggedCallOnly) {
    Start();
    EXPECT_EQ(SendText(UWM_DIAL_REQUEST, "~~~5550123~~~~42~$COM$~", 0), 1);
    Pump();
    HangUp();
    // An id that is not a number is logged as 0, and SQL never sees it.
    EXPECT_EQ(SendText(UWM_DIAL_REQUEST, "~~~5550124~~~Pat~1); drop table calllog; --~X'Y~", 0), 1);
    Pump();
    HangUp();
    Dial("Plain", "5550125", "");
    HangUp();
    const std::vector<LoggedCall> rows = CallLog();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.phnum = "5550123", .entityType = "$COM$", .entityId = "42", .origin = "1"}));
    // The id's text begins with 1, and just that leading number reaches the row. The type keeps
    // its quote as plain text, and the third call being logged shows that the table is still
    // there.
    EXPECT_TRUE(qdtest::RowIs(rows[1], {.name = "Pat", .entityType = "X'Y", .entityId = "1"}));
    // The typed call comes after two requests and carries neither entity.
    EXPECT_TRUE(qdtest::RowIs(rows[2], {.entityType = "", .entityId = "0"}));
}

TEST_F(CallRecordsTest, ANumberDialedAgainFromTheCallLogIsLoggedLikeTheFirstCall) {
    LogBefore("O'Brien", "6125550123", "3/1/2007", "10:0");
    Start();
    ASSERT_EQ(Frame()->ShowCallLog(), 1);
    auto* list = FrameTesting(Frame()).callLogDialog->Item<ui::ListBox>(IDC_CALL_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    const ui::Rect r = list->GetItemRect(0);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Qt delivers a scroll area's mouse events to its viewport, so the clicks go there and not to
    // the list widget itself.
    QWidget* area = qobject_cast<QAbstractScrollArea*>(list->Widget())->viewport();
    // The click selects the row and the double click then dials it.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5550123");  // in the local area
    EXPECT_EQ(Field(IDC_NAME), "O'Brien");
    clock.Set(kMarch5At0905 + 12);
    HangUp();
    const std::vector<LoggedCall> rows = CallLog();
    ASSERT_EQ(rows.size(), 2u);
    // The row has the full number with its area code, though the line was given the seven local
    // digits.
    EXPECT_TRUE(qdtest::RowIs(rows[1], {.name = "O'Brien", .phnum = "6125550123", .origin = "1", .calllen = "12"}));
}

// ---------------------------------------------------------------- a second call

TEST_F(CallRecordsTest, ASecondCallIsAnnouncedAndHangUpEndsTheConnectedOne) {
    Start();
    const line::DWORD first = Ring("6125550123", "Ann Smith");
    Answer();
    // The box comes up while Ring() pumps, so it must be scripted first.
    boxes->Expect("There is another call from Bob Stone at (612) 555-0199.", win::IDOK, "Quillmont Dialer", win::MB_OK);
    const line::DWORD second = Ring("6125550199", "Bob Stone");
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Field(IDC_NAME), "Ann Smith");
    EXPECT_EQ(Field(IDC_NUMBER), "(612) 555-0123");
    // The second caller is announced to the operator alone; the main application has heard of the
    // first one and no more.
    EXPECT_EQ(main_->Of(UWM_CALLER_ID_NOTIFY).size(), 1u);
    // The keypad's tones go to the call the operator is on.
    EXPECT_EQ(Frame()->SendKeypadDigit("5"), 1);
    EXPECT_EQ(SimCall(first).digits, "5");
    EXPECT_EQ(SimCall(second).digits, "");

    clock.Set(kMarch5At0905 + 30);
    HangUp();
    EXPECT_EQ(SimCall(first).state, line::LINECALLSTATE_IDLE);
    EXPECT_EQ(SimCall(second).state, line::LINECALLSTATE_OFFERING);
    // The caller who waited now rings on the console, and is answered.
    EXPECT_EQ(Field(IDC_NAME), "Bob Stone");
    EXPECT_EQ(Field(IDC_NUMBER), "(612) 555-0199");
    Answer();
    EXPECT_EQ(SimCall(second).state, line::LINECALLSTATE_CONNECTED);
    clock.Set(kMarch5At0905 + 40);
    HangUp();

    std::vector<LoggedCall> rows = CallLog();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "Ann Smith", .calllen = "30"}));
    // Answered at +30 and ended at +40, hence 10: the length starts at the answer, not at the
    // ring, which came at +0.
    EXPECT_TRUE(qdtest::RowIs(rows[1], {.name = "Bob Stone", .phnum = "6125550199", .calllen = "10"}));

    // A second caller who gives up is logged as unanswered; the call goes on.
    Sql({"delete from calllog"});
    const line::DWORD third = Ring("6125550123", "Ann Smith");
    Answer();
    // Without a name the sentence leaves that part out.
    boxes->Expect("There is another call from (612) 555-0177.");
    const line::DWORD fourth = Ring("6125550177", "");
    sim->FarHangUp(fourth);
    Pump();
    EXPECT_EQ(SimCall(third).state, line::LINECALLSTATE_CONNECTED);
    EXPECT_EQ(Frame()->SendKeypadDigit("7"), 1);
    EXPECT_EQ(SimCall(third).digits, "7");
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 1);
    rows = CallLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "Name Unavailable", .phnum = "6125550177", .origin = "2"}));
    HangUp();
    EXPECT_EQ(SimCall(third).state, line::LINECALLSTATE_IDLE);
    EXPECT_EQ(CallLog().size(), 2u);
}

TEST_F(CallRecordsTest, ExitDuringACallLogsIt) {
    Start();
    Ring("6125550123", "Ann Smith");
    Answer();
    clock.Set(kMarch5At0905 + 42);
    boxes->Expect(kExitDuringCall, win::IDYES);
    win::SendMessage(Frame()->Handle(), win::WM_CLOSE, 0, 0);
    // Closing has destroyed the frame by the time the send returns, so the call must have been
    // logged on the way out.
    EXPECT_EQ(Frame(), nullptr);
    const std::vector<LoggedCall> rows = CallLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "Ann Smith", .calllen = "42"}));
}

// ---------------------------------------------------------------- the spool

TEST_F(CallRecordsTest, ACallTheDatabaseRefusesIsKeptAndWrittenOnceLater) {
    Start();
    const std::string refused = "Database Error #3006\nthe server closed the connection\n";
    {
        // Passed on to the script, noting how many rows wait in the spool
        // file as each box comes up.
        qdtest::PromptSpy watch(qdtest::PromptSpy::kPassesOn);
        std::vector<std::size_t> waiting;
        watch.OnBox([&] { waiting.push_back(records::WaitingRows().size()); });
        Ring("6125550123", "Ann Smith");
        Answer();
        // Set after the answer, so the one statement that fails is among those the hang-up runs,
        // not those of the ring.
        sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1,
                               "the server closed the connection");
        boxes->Expect(refused);  // once
        HangUp();
        EXPECT_TRUE(boxes->Done());
        // On the disk before the error was shown: a dialer killed then loses nothing.
        EXPECT_EQ(waiting, std::vector<std::size_t>{1});
    }
    EXPECT_TRUE(trace->Contains("MF: Call Not Logged, 1 waiting.\n"));
    EXPECT_TRUE(CallLog().empty());
    // The file holds callers' names and numbers, so no one but its owner may read or write it. The
    // mask keeps just the permission bits for the comparison.
    EXPECT_EQ(fs::status(records::SpoolPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The next call that is written brings it along, oldest first.
    clock.Set(kMarch5At0905 + 600);
    Dial("Next", "5550127", "");
    HangUp();
    std::vector<LoggedCall> rows = CallLog();
    ASSERT_EQ(rows.size(), 2u);
    // The new call's own row goes in first and the waiting one after it, although that call is ten
    // minutes older.
    EXPECT_TRUE(qdtest::RowIs(rows[0], {.name = "Next"}));
    EXPECT_TRUE(qdtest::RowIs(rows[1], {.name = "Ann Smith"}));
    EXPECT_TRUE(records::WaitingRows().empty());

    // Refused again, and the dialer goes away: the next start writes it.
    sqlclient::InjectFault(sqlclient::FaultOp::Execute, sqlclient::kDbServerUnavailable, 1,
                           "the server closed the connection");
    // The box is expected again because statements have succeeded since the first failure; a
    // repeat during the same outage would be traced instead.
    boxes->Expect(refused);
    Dial("Before Restart", "5550128", "");
    HangUp();
    theApp.Shutdown();
    ForgetCursorLoginForTests();
    // Read while no dialer runs: the row lives in the file, not in the application's memory.
    EXPECT_EQ(records::WaitingRows().size(), 1u);
    Start();
    rows = CallLog();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(qdtest::RowIs(rows[2], {.name = "Before Restart"}));
    EXPECT_TRUE(records::WaitingRows().empty());
    theApp.Shutdown();
    ForgetCursorLoginForTests();
    Start();
    // A further start finds the spool empty and adds nothing, so the row was written once.
    EXPECT_EQ(CallLog().size(), 3u);
}

}  // namespace
