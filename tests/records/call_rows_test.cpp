// SPDX-License-Identifier: GPL-3.0-or-later
// The calllog row each call leaves, on both database backends: a SQLite
// file, and the PostgreSQL cluster the test script starts (skipped when
// QD_TEST_PG_HOST is not set). The program runs as it does for a user: the
// application object, the real sibling libraries and the simulated line;
// the console is a real offscreen window, clicked and typed into.
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/dialer_app.h"
#include "console/oper_view.h"
#include "database/schema.h"
#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "resources/call_log_ids.h"
#include "resources/control_ids.h"
#include "tests/support/backend_database.h"
#include "tests/support/backend_dialer_fixture.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/prompt_spy.h"
#include "tests/support/test_database.h"
#include "tools/admin/admin_backend.h"

namespace {

namespace fs = std::filesystem;

using qdtest::Backend;

// 5 March 2007, 09:05:00 UTC.
constexpr std::time_t kStart = 1173085500;

struct Row {
    std::string name, phnum, origin, calllen, entityType, entityId;
    bool operator<(const Row& o) const {
        return std::tie(name, phnum, origin, calllen, entityType, entityId) <
               std::tie(o.name, o.phnum, o.origin, o.calllen, o.entityType, o.entityId);
    }
    bool operator==(const Row& o) const { return !(*this < o) && !(o < *this); }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.name << "|" << r.phnum << "|" << r.origin << "|" << r.calllen << "|" << r.entityType << "|"
              << r.entityId << "}";
}

// While a message box is up, the line's pending events come in, as a
// user's box lets them in with the event loop it runs.
void LetEventsIn() {
    win::RunPending();
    qdtest::ProcessEvents();
}

class CallRowTest : public qdtest::BackendDialerTest {
protected:
    void SetUp() override {
        DialerTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        MakeDatabase("qd-call-rows", "FR", "qdr_");
        if (IsSkipped() || HasFatalFailure()) return;
        for (const auto& [key, value] : std::map<std::string, std::string>{
                 {"ID", "0"}, {"LocalCountryCode", "1"}, {"LocalAreaCode", "612"}, {"LongDistance", "1"}})
            Sql(qdtest::SettingStatements(user_, key, value));
        Sql({"insert into company (id, name) values (42, 'Acme Corp')",
             "insert into persons (id, firstname, lastname, middle, honorific) values (7, 'Ann', 'Smith', '', '')",
             "insert into phonenumbers values (42, '$COM$', 1, '612', '5550101', '', 'Main')",
             "insert into phonenumbers values (42, '$COM$', 2, '715', '5550104', '12', 'Support')",
             "insert into phonenumbers values (7, 'PER', 2, '612', '5550177', '', 'Home')"});
        clock.Set(kStart);
    }
    void TearDown() override {
        theApp.Shutdown();
        line::ResetForTests();
        sqlclient::ClearFaults();
        RemoveDatabase();
        DialerTest::TearDown();
    }

    // The user's calllog rows, sorted.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (const std::vector<std::string>& v : qdtest::SelectRows(
                 "select name, phnum, origin, calllen, entity_type, entity_id from calllog where staff_rep = '" +
                     user_ + "'",
                 6, ConnectText()))
            rows.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void ClearRows() { Sql({"delete from calllog"}); }

    void Start() {
        ASSERT_EQ(DialerTest::Start(LoginLine()), 0);
        ASSERT_NE(sim, nullptr);
        ASSERT_NE(Console(), nullptr);
        QWidget* window = Frame()->Widget();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    COperView* Console() const { return FrameTesting(Frame()).Console(); }
    std::string Field(int id) const { return Console()->GetDlgItemText(id); }
    QWidget* Control(int id) const { return Console()->GetDlgItem(id)->Widget(); }

    // What a user does on the console.
    void Click(QWidget* widget) {
        QWidget* window = widget->window();
        const QPoint inWindow = widget->mapTo(window, widget->rect().center());
        QWidget* target = window->childAt(inWindow);
        if (target == nullptr) target = window;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, inWindow));
        Pump();
    }
    void ClickControl(int id) { Click(Control(id)); }
    void ClickKeypad(int k) { Click(Console()->KeypadButton(k - 1).Widget()); }
    // Replaces a field's text by typing.
    void TypeInto(int id, const std::string& text) {
        ClickControl(id);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Delete);
        QTest::keyClicks(focus, QString::fromStdString(text));
        Pump();
    }
    void Esc() {
        ClickControl(IDC_NAME);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Pump();
    }
    void Later(int seconds) { clock.Set(win::Now() + seconds); }

    line::DWORD Ring(const std::string& number, const std::string& name, line::DWORD flags) {
        line::sim::Caller caller{number, name};
        caller.flags = flags;
        const line::DWORD call = sim->Ring(caller);
        Pump();
        return call;
    }
    // The fixture's send, then the line events it brings.
    win::LRESULT SendText(win::UINT msg, const std::string& text, win::LPARAM lParam) {
        const win::LRESULT result = DialerTest::SendText(msg, text, lParam);
        Pump();
        return result;
    }
    bool AllCallsIdle() const {
        for (const line::sim::SimCall& c : sim->Calls())
            if (c.state != line::LINECALLSTATE_IDLE) return false;
        return true;
    }
    // Opens the Call Log and double-clicks the line that shows the name.
    void RedialFromCallLog(const std::string& name) {
        Frame()->ShowCallLog();
        auto* list = FrameTesting(Frame()).callLogDialog->Item<ui::ListBox>(IDC_CALL_LIST);
        ASSERT_NE(list, nullptr);
        QWidget* area = qobject_cast<QAbstractScrollArea*>(list->Widget())->viewport();
        for (int i = 0; i < list->GetCount(); ++i) {
            if (list->GetText(i).rfind(name, 0) != 0) continue;
            list->SetCurSel(i);  // scrolled into view
            const ui::Rect r = list->GetItemRect(i);
            const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, at);
            Pump();
            win::DestroyWindow(FrameTesting(Frame()).callLogDialog->Handle());
            Pump();
            return;
        }
        ADD_FAILURE() << "no line for " << name;
    }
};

// ---------------------------------------------------------------- the call's own row

// Whatever the operator does on the console while a call rings or is up,
// its row is the call's: what was dialed, or who called.
TEST_P(CallRowTest, WhatTheOperatorDoesDuringACallLeavesItsRowAsItWas) {
    enum class Kind { kDialed, kAnswered, kRinging };
    enum class Act { kKeypad, kTyping, kEsc, kClear, kShowOtherEntity };
    const Row dialed{"Pat Jones", "5550123x12", "1", "30", "PER", "7"};
    const Row answered{"Ann Smith", "6125550123", "2", "30", "", "0"};
    const Row unanswered{"Ann Smith", "6125550123", "2", "0", "", "0"};
    Start();
    for (Kind kind : {Kind::kDialed, Kind::kAnswered, Kind::kRinging}) {
        for (Act act : {Act::kKeypad, Act::kTyping, Act::kEsc, Act::kClear, Act::kShowOtherEntity}) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", act " << static_cast<int>(act));
            ClearRows();
            line::DWORD call = 0;
            if (kind == Kind::kDialed) {
                // The person shown by the main application, then dialed
                // from the console with a name and extension typed.
                SendText(UWM_DIAL_REQUEST, "~~~~~~~7~PER~", 1);
                TypeInto(IDC_NAME, "Pat Jones");
                TypeInto(IDC_NUMBER, "555-0123");
                TypeInto(IDC_EXT, "12");
                ClickControl(IDC_DIAL);
                ASSERT_FALSE(sim->Calls().empty());
                call = sim->Calls().back().id;
            } else {
                call = Ring("6125550123", "Ann Smith", line::LINECALLPARTYID_ADDRESS | line::LINECALLPARTYID_NAME);
                if (kind == Kind::kAnswered) ClickControl(IDC_ANSWER);
            }
            ASSERT_NE(call, 0u);
            Later(30);
            switch (act) {
            case Act::kKeypad:
                ClickKeypad(1);
                ClickKeypad(2);
                break;
            case Act::kTyping:
                TypeInto(IDC_NUMBER, "5559999");
                TypeInto(IDC_EXT, "77");
                TypeInto(IDC_NAME, "Someone Else");
                break;
            case Act::kEsc: Esc(); break;
            case Act::kClear: ClickControl(IDC_CLEAR); break;
            case Act::kShowOtherEntity: SendText(UWM_DIAL_REQUEST, "~~~~~~~42~$COM$~", 1); break;
            }
            if (kind == Kind::kRinging) {
                sim->FarHangUp(call);
                Pump();
            } else {
                ClickControl(IDC_HANG_UP);
            }
            EXPECT_EQ(sim->FindCall(call)->state, line::LINECALLSTATE_IDLE);
            if (act == Act::kKeypad && kind != Kind::kRinging) {
                EXPECT_EQ(sim->FindCall(call)->digits, "12");
            }
            const Row& expected = kind == Kind::kDialed ? dialed : kind == Kind::kAnswered ? answered : unanswered;
            EXPECT_EQ(Rows(), std::vector<Row>{expected});
        }
    }
}

// ---------------------------------------------------------------- extensions and withheld callers

// A number with an extension is logged as number "x" extension, shown so in
// the Call Log, and dialed again with the extension after the pauses; a row
// without a number dials nothing; a row stored before stays as it is.
TEST_P(CallRowTest, ACallLogLineIsDialedAgainWithItsExtensionAfterThePauses) {
    Start();
    TypeInto(IDC_NAME, "Pat Jones");
    TypeInto(IDC_NUMBER, "555-0100");
    TypeInto(IDC_EXT, "12");
    ClickControl(IDC_DIAL);
    Later(5);
    ClickControl(IDC_HANG_UP);
    ASSERT_EQ(Rows(), (std::vector<Row>{{"Pat Jones", "5550100x12", "1", "5", "", "0"}}));
    Frame()->ShowCallLog();
    auto* list = FrameTesting(Frame()).callLogDialog->Item<ui::ListBox>(IDC_CALL_LIST);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetText(0).substr(0, 34), "Pat Jones       \t5550100x12      \t");
    win::DestroyWindow(FrameTesting(Frame()).callLogDialog->Handle());
    Pump();

    struct Case {
        const char* name;
        const char* phnum;   // as stored
        const char* dialed;  // empty: nothing dialed
        const char* shownNumber;
        const char* shownExt;
    };
    const Case cases[] = {
        {"Pat Jones", "5550100x12", "5550100,,,12", "5550100", "12"},
        {"Old Row", "555010012", "555010012", "555010012", ""},  // logged before: as it is
        {"Party Blocked", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        Sql(
            {"insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
             "calllen) values ('" +
             user_ + "', '" + c.name + "', '" + c.phnum + "', '3/1/2007', '10:0', '', 0, 1, 9)"});
        const std::size_t before = sim->Calls().size();
        RedialFromCallLog(c.name);
        if (c.dialed[0] == '\0') {
            EXPECT_EQ(sim->Calls().size(), before);
            continue;
        }
        ASSERT_EQ(sim->Calls().size(), before + 1);
        EXPECT_EQ(sim->Calls().back().dialed, c.dialed);
        EXPECT_EQ(Field(IDC_NUMBER), c.shownNumber);
        EXPECT_EQ(Field(IDC_EXT), c.shownExt);
        Later(3);
        ClickControl(IDC_HANG_UP);
        // Logged as the first call was.
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].phnum, c.phnum);
        EXPECT_EQ(rows[1].phnum, c.phnum);
    }
}

// A caller who gives no number is logged with an empty number and the
// label the console shows as its name, never a keypad spelling of it; the
// Call Log shows it and its double-click dials nothing.
TEST_P(CallRowTest, ACallerWithoutANumberIsLoggedWithItsLabelAndNoNumber) {
    struct Case {
        const char* name;  // the caller's name on the line; the number is always empty
        line::DWORD flags;
        bool answer;
        const char* logged;
    };
    const Case cases[] = {
        {"", line::LINECALLPARTYID_BLOCKED, false, "Party Blocked"},
        {"", line::LINECALLPARTYID_OUTOFAREA, true, "Out of area"},
        {"", line::LINECALLPARTYID_UNAVAIL, false, "Unavailable"},
        {"", line::LINECALLPARTYID_UNKNOWN, true, "Unknown"},
        {"", line::LINECALLPARTYID_PARTIAL, false, "Partial"},
        {"Only A Name", line::LINECALLPARTYID_NAME, false, "Only A Name"},
        // No caller ID: nothing shown, and the name stands in for none.
        {"", line::LINECALLPARTYID_ADDRESS | line::LINECALLPARTYID_NAME, true, "Name Unavailable"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // One such call logged before: its label is no name for the next.
        Sql({"delete from calllog",
             "insert into calllog (staff_rep, name, phnum, calldate, calltime, entity_type, entity_id, origin, "
             "calllen) values ('" +
                 user_ + "', 'Earlier Label', '', '3/1/2007', '10:0', '', 0, 2, 0)"});
        const line::DWORD call = Ring("", c.name, c.flags);
        if (c.name[0] == '\0') {
            EXPECT_EQ(Field(IDC_NAME), "");
        }
        if (c.answer) {
            ClickControl(IDC_ANSWER);
            ClickControl(IDC_HANG_UP);
        } else {
            sim->FarHangUp(call);
            Pump();
        }
        std::vector<Row> expected = {{"Earlier Label", "", "2", "0", "", "0"}, {c.logged, "", "2", "0", "", "0"}};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Rows(), expected);
        const std::size_t before = sim->Calls().size();
        RedialFromCallLog(c.logged);
        EXPECT_EQ(sim->Calls().size(), before);
    }
}

// ---------------------------------------------------------------- a slow write

// The call is marked as logged before its row is written: the line's own
// end of the call, arriving while the write waits on a locked table, logs
// nothing more.
TEST_P(CallRowTest, ALockedWriteLogsTheCallOnce) {
    Start();
    const line::DWORD call =
        Ring("6125550123", "Ann Smith", line::LINECALLPARTYID_ADDRESS | line::LINECALLPARTYID_NAME);
    ClickControl(IDC_ANSWER);
    Later(4);
    // Another connection holds the table: on PostgreSQL the owner locks it
    // (staff may not), on SQLite a staff member's insert is left open.
    std::unique_ptr<qdtest::TableHold> holder =
        Hold("calllog", "insert into calllog (staff_rep, name, phnum, calldate, calltime) values ('" + user_ +
                            "', 'Holder', '1', '3/1/2007', '1:0')");
    std::vector<std::string> shown;
    {
        qdtest::PromptSpy pumping;
        pumping.OnBox(LetEventsIn);
        ClickControl(IDC_HANG_UP);
        shown = pumping.Texts();
    }
    EXPECT_EQ(sim->FindCall(call)->state, line::LINECALLSTATE_IDLE);
    EXPECT_EQ(shown.size(), 1u) << "one error for the one call";
    // Let go: the insert is rolled back, the lock given up.
    holder.reset();

    // The next call brings the waiting row along.
    Ring("6125550199", "Bob Stone", line::LINECALLPARTYID_ADDRESS | line::LINECALLPARTYID_NAME);
    ClickControl(IDC_ANSWER);
    Later(2);
    ClickControl(IDC_HANG_UP);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Ann Smith", "6125550123", "2", "4", "", "0"},
                                        {"Bob Stone", "6125550199", "2", "2", "", "0"}}));
}

// ---------------------------------------------------------------- callers who wait

// Callers who ring while the console shows a call wait in arrival order;
// each rings on the console in turn, where Answer and Hang Up act on it;
// each is logged once, whichever way and order the calls end.
TEST_P(CallRowTest, WaitingCallersRingInTurnAndEachIsLoggedOnce) {
    struct Case {
        const char* name;
        // Steps, each an action and a caller: R rings, A the operator's
        // Answer, H the operator's Hang Up, F the far end hangs up; checks:
        // S the console shows the caller, W the caller's call still rings,
        // B the step before rang on the console for the caller (the
        // Audible Alert's beeps).
        const char* steps;
        std::vector<std::pair<char, bool>> logged;  // who, answered
    };
    const Case cases[] = {
        {"two: the first hung up, the second answered",
         "Ra Ba Aa Rb Sa Aa Wb Ha Bb Sb Ab Hb",
         {{'a', true}, {'b', true}}},
        {"two: the second gives up while waiting", "Ra Aa Rb Fb Sa Ha", {{'a', true}, {'b', false}}},
        {"two: the first ends far away, the second is refused with Hang Up",
         "Ra Aa Rb Fa Sb Hb",
         {{'a', true}, {'b', false}}},
        {"two: the second gives up while it rings on the console", "Ra Aa Rb Ha Sb Fb", {{'a', true}, {'b', false}}},
        {"three: each answered in arrival order",
         "Ra Aa Rb Rc Ha Sb Ab Hb Sc Ac Hc",
         {{'a', true}, {'b', true}, {'c', true}}},
        {"three: the last gives up first, the second is refused",
         "Ra Aa Rb Rc Fc Ha Sb Hb",
         {{'a', true}, {'b', false}, {'c', false}}},
        {"three: the third rings while the second rings on the console",
         "Ra Aa Rb Ha Sb Rc Sb Hb Bc Sc Fc",
         {{'a', true}, {'b', false}, {'c', false}}},
        {"three: the second gives up, the first ends far away, the third is answered",
         "Ra Aa Rb Rc Fb Fa Sc Ac Fc",
         {{'a', true}, {'b', false}, {'c', true}}},
    };
    const std::map<char, std::pair<std::string, std::string>> callers = {
        {'a', {"Ann Smith", "6125550123"}}, {'b', {"Bob Stone", "6125550199"}}, {'c', {"Cy Young", "6125550144"}}};
    Start();
    FrameTesting(Frame()).audibleRing = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        qdtest::PromptSpy pumping;  // the notices of the callers who wait
        pumping.OnBox(LetEventsIn);
        std::map<char, line::DWORD> calls;
        std::map<char, std::time_t> answeredAt;
        std::map<char, std::string> lengths;
        int beepsOfStep = 0;
        for (const char* step = c.steps; step[0] != '\0' && step[1] != '\0'; step += step[2] == ' ' ? 3 : 2) {
            const char op = step[0];
            const char who = step[1];
            SCOPED_TRACE(std::string(1, op) + who);
            const int beepsBefore = win::BeepCount();
            Later(10);
            switch (op) {
            case 'R':
                calls[who] = Ring(callers.at(who).second, callers.at(who).first,
                                  line::LINECALLPARTYID_ADDRESS | line::LINECALLPARTYID_NAME);
                break;
            case 'A':
                ClickControl(IDC_ANSWER);
                EXPECT_EQ(sim->FindCall(calls[who])->state, line::LINECALLSTATE_CONNECTED);
                if (!answeredAt.count(who)) answeredAt[who] = win::Now();
                break;
            case 'H':
                ClickControl(IDC_HANG_UP);
                EXPECT_EQ(sim->FindCall(calls[who])->state, line::LINECALLSTATE_IDLE);
                break;
            case 'F':
                sim->FarHangUp(calls[who]);
                Pump();
                break;
            case 'S': EXPECT_EQ(Field(IDC_NAME), callers.at(who).first); break;
            case 'W': EXPECT_EQ(sim->FindCall(calls[who])->state, line::LINECALLSTATE_OFFERING); break;
            case 'B': EXPECT_EQ(beepsOfStep, 3); break;
            default: FAIL() << "no such step";
            }
            if (std::string("RAHF").find(op) != std::string::npos) beepsOfStep = win::BeepCount() - beepsBefore;
            if ((op == 'H' || op == 'F') && answeredAt.count(who))
                lengths[who] = std::to_string(win::Now() - answeredAt[who]);
        }
        EXPECT_TRUE(AllCallsIdle());
        EXPECT_EQ(Field(IDC_NAME), "");
        std::vector<Row> expected;
        for (const auto& [who, answered] : c.logged)
            expected.push_back(
                {callers.at(who).first, callers.at(who).second, "2", answered ? lengths[who] : "0", "", "0"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Rows(), expected);
    }
}

// ---------------------------------------------------------------- dial requests

// A dial request for the entity the console shows keeps what the console
// shows where the request leaves a field empty; the extension goes with
// the number it belongs to.
TEST_P(CallRowTest, ADialRequestForTheEntityShownKeepsWhatTheConsoleShows) {
    struct Case {
        const char* name;
        const char* show;  // shown first, in show mode
        const char* dial;  // then dialed
        const char* dialed;
        Row row;
    };
    const Case cases[] = {
        {"the same person, no name given",
         "~~~~~~~7~PER~",
         "~~612~5550177~~~~7~PER~",
         "5550177",
         {"Smith, Ann , ", "6125550177", "1", "6", "PER", "7"}},
        {"the same person, its type left out",
         "~~~~~~~7~PER~",
         "~~612~5550177~~~~7~~",
         "5550177",
         {"Smith, Ann , ", "6125550177", "1", "6", "PER", "7"}},
        {"another entity",
         "~~~~~~~7~PER~",
         "~~612~5550177~~~~8~PER~",
         "5550177",
         {"Name Unavailable", "6125550177", "1", "6", "PER", "8"}},
        {"a name given",
         "~~~~~~~7~PER~",
         "~~612~5550177~~~Ann S~7~PER~",
         "5550177",
         {"Ann S", "6125550177", "1", "6", "PER", "7"}},
        {"the number shown keeps its extension",
         "~~~~~~~42~$COM$~",
         "~~715~5550104~~~~42~$COM$~",
         "17155550104,,,12",
         {"Acme Corp", "7155550104x12", "1", "6", "$COM$", "42"}},
        {"another number of the entity has none",
         "~~~~~~~42~$COM$~",
         "~~612~5550101~~~~42~$COM$~",
         "5550101",
         {"Acme Corp", "6125550101", "1", "6", "$COM$", "42"}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        SendText(UWM_DIAL_REQUEST, c.show, 1);
        const std::size_t before = sim->Calls().size();
        SendText(UWM_DIAL_REQUEST, c.dial, 0);
        ASSERT_EQ(sim->Calls().size(), before + 1);
        EXPECT_EQ(sim->Calls().back().dialed, c.dialed);
        Later(6);
        ClickControl(IDC_HANG_UP);
        EXPECT_EQ(Rows(), std::vector<Row>{c.row});
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CallRowTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
