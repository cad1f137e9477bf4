// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame's log-in, dialing configuration and profile saves against
// both database backends: a SQLite file, and the PostgreSQL cluster the test
// script starts (skipped when QD_TEST_PG_HOST is not set). The program runs
// as it does for a user: the application object, the real sibling libraries
// and the simulated line, with message boxes and dialogs answered by script.
#include <unistd.h>

#include <QListWidget>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialer_app.h"
#include "console/oper_view.h"
#include "database/schema.h"
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library.h"
#include "database/sql_library_testing.h"
#include "dialogs/device_select_dlg.h"
#include "dialogs/login_dlg.h"
#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "platform/bus/window_bus.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "records/records.h"
#include "resources/call_log_ids.h"
#include "resources/control_ids.h"
#include "resources/resource_ids.h"
#include "telephony/basic_tapi.h"
#include "tests/support/backend_database.h"
#include "tests/support/backend_dialer_fixture.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/peer_process.h"
#include "tests/support/prompt_spy.h"
#include "tools/admin/admin_backend.h"

namespace {

namespace fs = std::filesystem;

using qdtest::Backend;

constexpr const char* kNotSaved = "User Profile Settings could not be saved.";
constexpr const char* kConfigure = "Dialer needs to be configured.";
constexpr const char* kLockedQuestion =
    "Another user is using the record you are trying to update.  Would you like to try again?";

// The column the bind that fails: 0 for none.
int g_failingBindColumn = 0;
DbStatus BindFailingOne(DbHandle h, int column, int type, void* buffer, int size, int scale, std::int16_t* length,
                        void* reserved) {
    if (column == g_failingBindColumn) return sqlclient::kDbBadArgument;
    return RealSqlLibrary().DbBindColumn(h, column, type, buffer, size, scale, length, reserved);
}

class FrameBackendTest : public qdtest::BackendDialerTest {
protected:
    static void TearDownTestSuite() { qdtest::StopTestBus(); }
    // The main application, played by quillmont-peer, hands the other user's
    // log-in over to the dialer, which answers 1.
    void SwitchToOtherUser(qdtest::ChildProcess& mainApp) {
        ASSERT_TRUE(mainApp.Start(
            QStringLiteral(QD_PEER_TOOL),
            {QStringLiteral("send"), QStringLiteral("--text"),
             QString::fromStdString("demo~" + Lower(other_) + "~secret"), QStringLiteral("UWM_SWITCH_LOGIN")}));
        ASSERT_TRUE(mainApp.WaitForExit()) << mainApp.ErrorText();
        ASSERT_EQ(mainApp.Lines(), std::vector<std::string>{"1"}) << mainApp.ErrorText();
    }

    void SetUp() override {
        DialerTest::SetUp();
        MakeDatabase("qd-frame-backends", "FD", "qdf_");
    }
    void TearDown() override {
        theApp.Shutdown();
        line::ResetForTests();
        SetSqlLibrary(nullptr);
        sqlclient::ClearFaults();
        RemoveDatabase();
        DialerTest::TearDown();
    }

    void Setting(const std::string& key, const std::string& value, std::string user = {}) {
        if (user.empty()) user = user_;
        Sql(qdtest::SettingStatements(user, key, value));
    }
    // The stored value of a setting, read as its user; "<none>" when there is none.
    std::string Stored(const std::string& key, std::string user = {}) {
        if (user.empty()) user = user_;
        return qdtest::SelectText(qdtest::SettingQuery(user, key), "DEMO/" + user + "/SECRET");
    }
    // Another connection that keeps every settings write waiting.
    std::unique_ptr<qdtest::TableHold> HoldSettings() const {
        return Hold("usersettings",
                    "insert into usersettings (staff_rep, setting_key, setting_value) values ('HOLDER', 'held', 'x')");
    }

    std::function<void(ui::Dialog&)> TypeLogin() const {
        const std::string user = Lower(user_);
        return [user](ui::Dialog& d) {
            d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->SetText("demo");
            d.SetDlgItemText(CLoginDlg::IDC_USERNAME, user);
            d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "secret");
        };
    }

    // A second staff account, with the password "secret" too.
    void AddOtherUser() { other_ = AddAccount("ANN", "FE"); }

    // ---- the operator at the console, and the main application's texts
    COperView* Console() const { return FrameTesting(Frame()).Console(); }
    // A click on a console control.
    void Click(int id) {
        QWidget* w = Console()->GetDlgItem(id)->Widget();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        Pump();
    }
    // A call placed from the console (the far end answers), not yet ended.
    void Dial(const std::string& name, const std::string& number) {
        Console()->Item<ui::Edit>(IDC_NAME)->SetText(name);
        Console()->Item<ui::Edit>(IDC_NUMBER)->SetText(number);
        Click(IDC_DIAL);
    }
    // The names of a user's calllog rows, read as that user, in name order.
    std::vector<std::string> Logged(const std::string& user) {
        std::vector<std::string> names;
        for (const std::vector<std::string>& row :
             qdtest::SelectRows("select name from calllog where staff_rep = '" + user + "' order by name", 1,
                                "DEMO/" + user + "/SECRET"))
            names.push_back(row[0]);
        return names;
    }
    // Which of the two users a text names: "first", "other", "both" or "none".
    std::string Whose(const std::string& text) const {
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool first = upper.find(user_) != std::string::npos;
        const bool other = !other_.empty() && upper.find(other_) != std::string::npos;
        return first && other ? "both" : first ? "first" : other ? "other" : "none";
    }
    // Two users with everything per user set apart: device, Properties,
    // speed dials, calling card and number format, logged calls.
    void TwoUsersSetApart() {
        AddOtherUser();
        for (const std::string* u : {&user_, &other_}) {
            const bool first = u == &user_;
            Setting("ID", first ? "0" : "1", *u);
            Setting("AudibleRing", first ? "0" : "1", *u);
            Setting("OpenOnCallerID", first ? "1" : "0", *u);
            Setting("SpeedDial0", std::string(first ? "First" : "Other") + "desk~~4411~", *u);
            Sql({"insert into dfltphone (staff_rep, ccnumber, arealead) values ('" + *u + "', '" +
                     (first ? "111" : "222") + "', '" + (first ? "[" : "<") + "')",
                 "insert into calllog (staff_rep, name, phnum, calldate, calltime) values ('" + *u + "', '" +
                     (first ? "First" : "Other") + "call', '5550100', '3/1/2026', '9:0')"});
        }
    }
    std::function<void(ui::Dialog&)> TypeOtherLogin(const std::string& password = "secret") const {
        const std::string user = Lower(other_);
        return [user, password](ui::Dialog& d) {
            // Empty: the command line's log-in is the previous user's.
            EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), "");
            d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->SetText("demo");
            d.SetDlgItemText(CLoginDlg::IDC_USERNAME, user);
            d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, password);
        };
    }

    std::string other_;
};

// Cancelled at start-up, logged in later from the menu: the store opens for
// that log-in, the profile loads, the engine moves to the configured device
// and a dial goes out at once.
TEST_P(FrameBackendTest, ALaterLogInOpensTheStoreAndTheUserCanDial) {
    Setting("ID", "1");
    Setting("OutsideLine", "9");
    Setting("LocalAreaCode", "612");
    Setting("AudibleRing", "1");
    Setting("SpeedDial0", "Desk~~4411~");
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    ASSERT_EQ(Start(""), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(theApp.settingsOpen, 0);

    dialogs->Expect(IDD_LOGIN, win::IDOK, TypeLogin());
    EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_LOGIN));
    EXPECT_EQ(FrameTesting(f).loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(FrameTesting(f).configured, 1u);
    EXPECT_EQ(FrameTesting(f).audibleRing, 1);
    EXPECT_TRUE(f->GetMenuState(ID_PROPERTIES_AUDIBLE_ALERT).checked);
    EXPECT_EQ(FrameTesting(f).speedDial[0][0], "Desk");
    EXPECT_EQ(FrameTesting(f).speedDial[0][2], "4411");
    sim = line::sim::Current();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(FrameTesting(f).tapi->deviceId, 1);
    EXPECT_TRUE(sim->IsOpen(1));

    // No question: the number is composed and dialed.
    EXPECT_EQ(f->DialNumber("(612) 555-0123"), 1);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].device, 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "95550123");
    // And the profile is kept again.
    EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_OPEN_ON_CALLER_ID));
    EXPECT_EQ(Stored("OpenOnCallerID"), "1");
    EXPECT_TRUE(boxes->Done());
}

TEST_P(FrameBackendTest, ALaterLogInWithoutADeviceRunsTheStartUpCheck) {
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    ASSERT_EQ(Start(""), 0);
    dialogs->Expect(IDD_LOGIN, win::IDOK, TypeLogin());
    boxes->Expect(kConfigure, win::IDOK, "Quillmont Dialer", win::MB_OK);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDOK,
                    [](ui::Dialog& d) { d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE)->UserSelect(0); });
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_SETUP_LOGIN));
    EXPECT_TRUE(boxes->Done());
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(Stored("ID"), "0");
    EXPECT_EQ(Frame()->DialNumber("5550123"), 1);
    Pump();
    sim = line::sim::Current();
    ASSERT_EQ(sim->Calls().size(), 1u);
}

// The main application hands over another user's log-in on the bus (the
// client library is shut down and started again for it): the settings
// store is that user's from then on, for dialing, Properties and speed dials.
TEST_P(FrameBackendTest, ALogInSwitchFromTheMainApplicationTakesTheNewUsersSettings) {
    if (!qdtest::JoinWindowBus()) GTEST_SKIP() << "no bus daemon could be started for the test";
    AddOtherUser();
    Setting("SpeedDial1", "Old~~4411~");
    Setting("ID", "0", other_);
    Setting("SpeedDial0", "Desk~~5550111~", other_);
    // The first user has chosen no device yet.
    boxes->Expect(kConfigure, win::IDOK, "Quillmont Dialer", win::MB_OK);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL);
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FrameTesting(f).speedDial[1][0], "Old");

    qdtest::ChildProcess mainApp;
    ASSERT_NO_FATAL_FAILURE(SwitchToOtherUser(mainApp));
    EXPECT_EQ(CSqlCursor::GetLoginUser(), other_);
    // The password handed over is in no trace, the dialer's or the peer's.
    EXPECT_FALSE(trace->Contains("secret"));
    EXPECT_EQ(mainApp.ErrorText().find("secret"), std::string::npos) << mainApp.ErrorText();

    // Dialed at once, without the question: the new user has a device.
    EXPECT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    f->HangUpCurrentCall();
    Pump();
    // A toggle is kept for the new user.
    EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
    EXPECT_EQ(Stored("AudibleRing", other_), "1");
    EXPECT_EQ(Stored("AudibleRing"), "<none>");
    // The speed dials are the new user's only.
    EXPECT_EQ(FrameTesting(f).speedDial[0][0], "Desk");
    EXPECT_EQ(FrameTesting(f).speedDial[1][0], "");
    EXPECT_TRUE(boxes->Done());
    EXPECT_TRUE(dialogs->Done());
}

// A switch to a user of another device keeps the call that is up, on its line.
TEST_P(FrameBackendTest, ALogInSwitchDuringACallKeepsTheCallOnItsLine) {
    if (!qdtest::JoinWindowBus()) GTEST_SKIP() << "no bus daemon could be started for the test";
    AddOtherUser();
    Setting("ID", "0");
    Setting("ID", "1", other_);
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    const auto call = FrameTesting(f).tapi->hCall;
    ASSERT_NE(call, 0u);

    qdtest::ChildProcess mainApp;
    ASSERT_NO_FATAL_FAILURE(SwitchToOtherUser(mainApp));
    EXPECT_EQ(CSqlCursor::GetLoginUser(), other_);
    Pump();
    EXPECT_EQ(FrameTesting(f).tapi->hCall, call);
    EXPECT_EQ(FrameTesting(f).tapi->deviceId, 0);
    EXPECT_TRUE(trace->Contains("MF: Line kept for the call in progress.\n"));
    f->HangUpCurrentCall();
    Pump();
    EXPECT_EQ(FrameTesting(f).tapi->hCall, 0u);
}

// The reading usage goes on to bind and fetch after a commit that failed.
TEST_P(FrameBackendTest, TheDialingConfigurationIsTakenAfterALockAnsweredNo) {
    Sql(
        {"insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse, "
         "countrylead, countrytrail, arealead, areatrail, basepunc, basedigitsoffset, offsetfromleft, extlead, "
         "desclead) values ('" +
         user_ +
         "', '1800,,', '5551234', '01', '1', 23, 2, '00', '-', '[', '] ', '.', 4, 2, "
         "'ext', '#')"});
    Setting("ID", "0");
    // The first commit of the run is the one after reading the row.
    sqlclient::InjectFault(sqlclient::FaultOp::Commit, sqlclient::kDbRecordLocked);
    boxes->Expect(kLockedQuestion, win::IDNO);
    ASSERT_EQ(Start(LoginLine()), 0);
    EXPECT_TRUE(boxes->Done());
    CMainFrame* f = Frame();
    cBasicTapi* t = FrameTesting(f).tapi.get();
    EXPECT_EQ(t->cardAccessCode, "1800,,");
    EXPECT_EQ(t->cardNumber, "5551234");
    EXPECT_EQ(t->dialSequence, 23);
    EXPECT_EQ(t->cardUse, 2);
    EXPECT_EQ(FrameTesting(f).numberFormat.countrylead, "00");
    EXPECT_EQ(FrameTesting(f).numberFormat.arealead, "[");
    EXPECT_EQ(FrameTesting(f).numberFormat.basedigitsoffset, 4);
    EXPECT_EQ(FrameTesting(f).numberFormat.desclead, "#");

    // A column that cannot be bound: nothing of the row is taken, so no
    // value is read as zero.
    SqlLibrary failing = RealSqlLibrary();
    failing.DbBindColumn = BindFailingOne;
    g_failingBindColumn = 5;  // dialseq
    SetSqlLibrary(&failing);
    trace->Clear();
    EXPECT_EQ(FrameTesting(f).LoadDialingConfig(), 1);
    SetSqlLibrary(nullptr);
    EXPECT_EQ(t->dialSequence, 11);
    EXPECT_EQ(t->cardNumber, "");
    EXPECT_EQ(FrameTesting(f).numberFormat.arealead, "(");
    EXPECT_TRUE(trace->Contains("Dialing configuration not read: column 5 not bound (" +
                                std::to_string(sqlclient::kDbBadArgument) + ").\n"));
}

// With the store open, a save the database refuses is reported once per
// action: a toggle, the speed dials, the device chosen.
TEST_P(FrameBackendTest, ARefusedSaveIsReportedOncePerAction) {
    Setting("ID", "0");
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_EQ(theApp.settingsOpen, 1);
    std::unique_ptr<qdtest::TableHold> holder = HoldSettings();

    boxes->Expect(kNotSaved);
    EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(FrameTesting(f).audibleRing, 1) << "kept for the run";

    FrameTesting(f).speedDial[0][0] = "Desk";
    boxes->Expect(kNotSaved);
    FrameTesting(f).SaveSpeedDials();
    EXPECT_TRUE(boxes->Done());

    boxes->Expect(kNotSaved);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDOK,
                    [](ui::Dialog& d) { d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE)->UserSelect(1); });
    FrameTesting(f).ShowDeviceSelection();
    EXPECT_TRUE(boxes->Done());

    holder.reset();
    EXPECT_EQ(Stored("AudibleRing"), "<none>");
    EXPECT_EQ(Stored("SpeedDial0"), "<none>");
    EXPECT_EQ(Stored("ID"), "0");
    // Once the other user lets go, saves go through without a word.
    EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
    EXPECT_EQ(Stored("AudibleRing"), "0");
}

// "/Login" with a wrong password: the error once, then the dialog, filled in.
TEST_P(FrameBackendTest, ACommandLineLogInThatFailsShowsItsErrorOnce) {
    Setting("ID", "0");
    const std::string user = Lower(user_);
    dialogs->Expect(IDD_LOGIN, win::IDOK, [user](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_USERNAME), user);
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), "wrong");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "secret");
    });
    {
        qdtest::PromptSpy recorder;
        ASSERT_EQ(Start(LoginLine("wrong")), 0);
        EXPECT_EQ(recorder.CountStartingWith("Database Error #401\n"), 1);
        EXPECT_EQ(recorder.Count(), 1u);
    }
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(FrameTesting(Frame()).loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
}

// ---------------------------------------------------------------- changing user

// After a change of user, from the main application or from Setup > Log In,
// every per-user item is the new user's, and none is left the old one's.
TEST_P(FrameBackendTest, AfterAChangeOfUserEverythingPerUserIsTheNewUsers) {
    TwoUsersSetApart();
    CMainFrame* f = nullptr;
    // The caption, the Call Log window and the speed-dial button say which
    // user's they are by their texts; the other items by their values.
    struct Item {
        const char* what;
        std::function<std::string()> value;
        std::string first, other;
    };
    const std::vector<Item> items = {
        {"user in rows", [&] { return Whose(FrameTesting(f).userName + " " + CSqlCursor::GetLoginUser()); }, "first",
         "other"},
        {"caption", [&] { return Whose(win::GetWindowText(f->Handle())); }, "first", "other"},
        {"device", [&] { return std::to_string(FrameTesting(f).tapi->deviceId); }, "0", "1"},
        {"Audible Alert", [&] { return std::to_string(f->GetMenuState(ID_PROPERTIES_AUDIBLE_ALERT).checked); }, "0",
         "1"},
        {"Open on Caller ID", [&] { return std::to_string(f->GetMenuState(ID_PROPERTIES_OPEN_ON_CALLER_ID).checked); },
         "1", "0"},
        {"speed-dial button", [&] { return Console()->SpeedDialButton(0).GetWindowText(); }, "Firstdesk", "Otherdesk"},
        {"calling card", [&] { return FrameTesting(f).tapi->cardNumber; }, "111", "222"},
        {"number format", [&] { return FrameTesting(f).numberFormat.arealead; }, "[", "<"},
        {"Call Log window",
         [&] {
             f->ShowCallLog();
             auto* list = dynamic_cast<ui::ListBox*>(FrameTesting(f).callLogDialog->GetDlgItem(IDC_CALL_LIST));
             std::string shown;
             for (int i = 0; list != nullptr && i < list->GetCount(); ++i) shown += list->GetText(i);
             const bool first = shown.find("Firstcall") != std::string::npos;
             const bool other = shown.find("Othercall") != std::string::npos;
             return std::string(first && other ? "both" : first ? "first" : other ? "other" : "none");
         },
         "first", "other"},
    };
    struct Way {
        const char* name;
        std::function<void()> change;
    };
    const Way ways[] = {
        {"the main application's log-in switch",
         [&] { EXPECT_EQ(SendText(UWM_SWITCH_LOGIN, "demo~" + Lower(other_) + "~secret"), 1); }},
        {"Setup > Log In",
         [&] {
             dialogs->Expect(IDD_LOGIN, win::IDOK, TypeOtherLogin());
             EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_LOGIN));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(Start(LoginLine()), 0);
        f = Frame();
        ASSERT_NE(f, nullptr);
        for (const Item& item : items) EXPECT_EQ(item.value(), item.first) << item.what << ", before";
        way.change();
        EXPECT_TRUE(dialogs->Done());
        for (const Item& item : items) EXPECT_EQ(item.value(), item.other) << item.what << ", after";
        // A call now is logged for the new user; a toggle is kept for them.
        Dial("After", "5550123");
        Click(IDC_HANG_UP);
        EXPECT_EQ(Logged(other_), (std::vector<std::string>{"After", "Othercall"}));
        EXPECT_EQ(Logged(user_), std::vector<std::string>{"Firstcall"});
        EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
        EXPECT_EQ(Stored("AudibleRing", other_), "0");
        EXPECT_EQ(Stored("AudibleRing"), "0");
        EXPECT_TRUE(boxes->Done());

        Setting("AudibleRing", "1", other_);
        Sql({"delete from calllog where name = 'After'"});
        theApp.Shutdown();
        line::ResetForTests();
        ForgetCursorLoginForTests();
    }
}

// A call that is up when the user changes: the line stays, and the call is
// logged for the user who was on it, when that user logs in again. Setup >
// Log In refuses to change user during the call.
TEST_P(FrameBackendTest, ACallInProgressAtAChangeOfUserStaysTheOperatorsWhoWasOnIt) {
    TwoUsersSetApart();
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    const std::string toOther = "demo~" + Lower(other_) + "~secret";

    Dial("During", "5550123");
    ASSERT_NE(FrameTesting(f).currentCall, 0u);
    boxes->Expect(kCallInProgress);
    EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_LOGIN));
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(FrameTesting(f).userName, user_);

    EXPECT_EQ(SendText(UWM_SWITCH_LOGIN, toOther), 1);
    EXPECT_EQ(FrameTesting(f).userName, other_);
    EXPECT_EQ(FrameTesting(f).tapi->deviceId, 0) << "the line of the call stays";
    // A second switch during the same call does not hand the call on.
    EXPECT_EQ(SendText(UWM_SWITCH_LOGIN, toOther), 1);
    Click(IDC_HANG_UP);
    EXPECT_EQ(Logged(other_), std::vector<std::string>{"Othercall"});
    EXPECT_EQ(Logged(user_), std::vector<std::string>{"Firstcall"});
    ASSERT_EQ(records::WaitingRows().size(), 1u);
    EXPECT_EQ(records::WaitingRows()[0].staffRep, user_);

    // The next call is the new user's, written at once.
    Dial("Next", "5550124");
    Click(IDC_HANG_UP);
    EXPECT_EQ(Logged(other_), (std::vector<std::string>{"Next", "Othercall"}));

    // Back to the first user (only the user named: the password is the
    // remembered one): the call waiting for them is written.
    EXPECT_EQ(SendText(UWM_SWITCH_LOGIN, "~" + Lower(user_) + "~secret"), 1);
    EXPECT_EQ(Logged(user_), (std::vector<std::string>{"During", "Firstcall"}));
    EXPECT_TRUE(records::WaitingRows().empty());
    EXPECT_TRUE(boxes->Done());
}

// Setup > Log In while logged in: a log-in tried in the dialog and then
// given up on leaves the dialer the current user's.
TEST_P(FrameBackendTest, AChangeOfUserGivenUpOnLeavesTheCurrentUser) {
    TwoUsersSetApart();
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->GetMenuState(ID_SETUP_LOGIN).enabled);
    qdtest::PromptSpy refused;
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL, [&](ui::Dialog& d) {
        TypeOtherLogin("wrong")(d);
        d.PressButton(win::IDOK);
        EXPECT_EQ(refused.CountStartingWith("Database Error #401\n"), 1);
    });
    EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_LOGIN));
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(FrameTesting(f).userName, user_);
    EXPECT_EQ(CSqlCursor::GetLoginUser(), user_);
    EXPECT_TRUE(FrameTesting(f).cursor->IsConnected());
    Dial("Still", "5550123");
    Click(IDC_HANG_UP);
    EXPECT_EQ(Logged(user_), (std::vector<std::string>{"Firstcall", "Still"}));
    EXPECT_EQ(Logged(other_), std::vector<std::string>{"Othercall"});
}

// A log-in switch takes the remembered part for each part its text leaves
// empty; a part given with one character is refused, and a switch that does
// not connect leaves the dialer the current user's: its calls wait for the
// next log-in that connects.
TEST_P(FrameBackendTest, ALogInSwitchTakesTheRememberedPartsItLeavesEmpty) {
    Setting("ID", "0");
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    const std::string user = Lower(user_);
    const std::string tooShort =
        "Database Error #401\nThe database name, user name and password need two characters or more each.\n";
    struct Case {
        std::string text;
        bool connects;
        std::string caption;  // a switch that connects
        std::string box;      // one that does not: its error
    };
    const Case cases[] = {
        {"demo~" + user + "~secret", true, user + " - Quillmont Dialer", ""},
        {"demo", true, user_ + " - Quillmont Dialer", ""},
        {"demo~~", true, user_ + " - Quillmont Dialer", ""},
        {"~" + user + "~", true, user + " - Quillmont Dialer", ""},
        {"demo~x~secret", false, "", tooShort + "DEMO/X\n"},
        {"demo~\xC3\xA9~secret", false, "", tooShort + "DEMO/\xC3\xA9\n"},  // one character of two bytes
        {"demo~" + user + "~s", false, "", tooShort + "DEMO/" + user_ + "\n"},
        {"d~" + user + "~secret", false, "", tooShort + "D/" + user_ + "\n"},
        // After a refusal the remembered log-in is still the one that worked.
        {"demo", true, user_ + " - Quillmont Dialer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string captionBefore = win::GetWindowText(f->Handle());
        if (!c.connects) boxes->Expect(c.box);
        EXPECT_EQ(SendText(UWM_SWITCH_LOGIN, c.text), 1);
        EXPECT_TRUE(boxes->Done());
        EXPECT_EQ(FrameTesting(f).cursor->IsConnected(), c.connects);
        EXPECT_EQ(FrameTesting(f).userName, user_);
        EXPECT_EQ(CSqlCursor::GetLoginUser(), user_);
        EXPECT_EQ(win::GetWindowText(f->Handle()), c.connects ? c.caption : captionBefore);
        if (!c.connects) {
            Dial("Meanwhile " + c.text, "5550126");
            Click(IDC_HANG_UP);
        }
    }
    // The calls made while unconnected were written at the last switch.
    EXPECT_EQ(Logged(user_).size(), 4u);
    EXPECT_TRUE(records::WaitingRows().empty());
    // No log-in at all: the connection stays.
    EXPECT_EQ(win::SendMessage(f->Handle(), UWM_SWITCH_LOGIN, 0, 0), 1);
    EXPECT_TRUE(FrameTesting(f).cursor->IsConnected());
}

// ---------------------------------------------------------------- characters

std::string Times(int n, const std::string& character) {
    std::string out;
    for (int i = 0; i < n; ++i) out += character;
    return out;
}

// Every length, position and cut counts characters and never splits one:
// the punctuated ten-character number, the exchange and line, the read
// limits of the looked-up columns, of the dialing configuration and of the
// atom; each text comes back whole at its limit.
TEST_P(FrameBackendTest, LengthsAndCutsCountCharactersNotBytes) {
    const std::string e = "\xC3\xA9", a = "\xC3\x84", five = "\xEF\xBC\x95", dash = "\xE2\x80\x93";
    const std::string local = five + five + five + "0" + five + "23";  // seven full-width characters
    const std::string loggedName = "Zo" + e + Times(60, e);            // 63 characters
    Setting("ID", "0");
    Setting("International", Times(kLocationLimit, e));
    Sql({"insert into dfltphone (staff_rep, ccaccesscode, arealead, areatrail, basepunc) values ('" + user_ + "', '" +
             Times(254, e) + "', '" + a + "', '" + a + " ', '" + dash + "')",
         "insert into company (id, name) values (42, '" + Times(81, a) + "')",
         "insert into phonenumbers values (42, '$COM$', 2, '" + five + "', '" + local + "', '', 'B" + e + "ro')",
         "insert into calllog (staff_rep, name, phnum, calldate, calltime) values ('" + user_ + "', '" + loggedName +
             "', '6125550199', '3/1/2026', '9:0')"});
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FrameTesting(f).tapi->international, Times(kLocationLimit, e));
    EXPECT_EQ(FrameTesting(f).tapi->cardAccessCode, Times(254, e));
    EXPECT_EQ(FrameTesting(f).numberFormat.basepunc, dash);

    const auto field = [&](int id) { return Console()->Item<ui::Edit>(id)->GetText(); };
    struct Ringing {
        std::string number, name;
        std::string shownNumber, shownName;
    };
    const Ringing callers[] = {
        {"Zo" + e + " Smith", "", "Zo" + e + " Smith", ""},  // nine characters, ten bytes: as received
        {a + a + a + "1234567", "", Times(5, a) + " 123" + dash + "4567", ""},
        {"6125550199", "Net", a + "612" + a + " 555" + dash + "0199", loggedName},
        // The full international form of sixteen characters gives the ten.
        {"+1 (" + five + "12) " + five + "550123", "", a + five + "12" + a + " " + five + "55" + dash + "0123", ""},
    };
    for (const Ringing& c : callers) {
        SCOPED_TRACE(c.number);
        line::sim::Caller caller{c.number, c.name};
        const line::DWORD call = sim->Ring(caller);
        Pump();
        EXPECT_EQ(field(IDC_NUMBER), c.shownNumber);
        EXPECT_EQ(field(IDC_NAME), c.shownName);
        sim->FarHangUp(call);
        Pump();
    }

    // The company shown whole, its number as exchange and line.
    EXPECT_EQ(SendText(UWM_DIAL_REQUEST, "~~~~~~~42~$COM$~"), 1);
    EXPECT_EQ(field(IDC_NAME), Times(81, a));
    EXPECT_EQ(field(IDC_NUMBER), "(" + five + ") " + five + five + five + "-0" + five + "23");

    // The atom is read to 254 characters: the entity type in the row is the
    // whole characters up to there.
    const std::string head = "~~~5550123~~~Atom~7~";  // 20 characters
    EXPECT_EQ(SendText(UWM_DIAL_REQUEST, head + Times(235, e)), 1);
    Pump();
    Click(IDC_HANG_UP);
    EXPECT_EQ(qdtest::SelectText("select entity_type from calllog where entity_id = 7", "DEMO/" + user_ + "/SECRET"),
              Times(234, e));
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameBackendTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
