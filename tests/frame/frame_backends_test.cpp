// The main frame's log-in, dialing configuration and profile saves against
// both database backends: a SQLite file, and the PostgreSQL cluster the test
// script starts (skipped when QD_TEST_PG_HOST is not set). The program runs
// as it does for a user: the application object, the real sibling libraries
// and the simulated line, with message boxes and dialogs answered by script.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialer_app.h"
#include "database/schema.h"
#include "database/sql_cursor.h"
#include "database/sql_library.h"
#include "database/sql_library_testing.h"
#include "dialogs/device_select_dlg.h"
#include "dialogs/login_dlg.h"
#include "frame/main_frame.h"
#include "platform/bus/window_bus.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "resources/resource_ids.h"
#include "telephony/basic_tapi.h"
#include "tests/support/backend_database.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/peer_process.h"
#include "tools/admin/admin_backend.h"

namespace {

namespace fs = std::filesystem;

using qdtest::Backend;

constexpr const char* kNotSaved = "User Profile Settings could not be saved.";
constexpr const char* kConfigure = "Dialer needs to be configured.";
constexpr const char* kLockedQuestion =
    "Another user is using the record you are trying to update.  Would you like to try again?";

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int Accept() { return 1; }

// Answers every message box with OK and keeps its text.
class BoxRecorder : public win::Prompter {
public:
    BoxRecorder() : previous_(win::GetPrompter()) { win::SetPrompter(this); }
    ~BoxRecorder() override { win::SetPrompter(previous_); }
    int Ask(win::HWND, const std::string& text, const std::string&, win::UINT) override {
        texts.push_back(text);
        return win::IDOK;
    }
    int CountStartingWith(const std::string& head) const {
        int n = 0;
        for (const std::string& t : texts) n += t.rfind(head, 0) == 0;
        return n;
    }
    std::vector<std::string> texts;

private:
    win::Prompter* previous_;
};

// The column the bind that fails: 0 for none.
int g_failingBindColumn = 0;
DbStatus BindFailingOne(DbHandle h, int column, int type, void* buffer, int size, int scale, std::int16_t* length,
                        void* reserved) {
    if (column == g_failingBindColumn) return sqlclient::kDbBadArgument;
    return RealSqlLibrary().DbBindColumn(h, column, type, buffer, size, scale, length, reserved);
}

class FrameBackendTest : public qdtest::DialerTest, public ::testing::WithParamInterface<Backend> {
protected:
    static void TearDownTestSuite() { privateBus_.Stop(); }
    // This program's windows on a session bus of its own (started at the
    // first use: the process keeps its first bus connection); null without one.
    static bus::WindowBus* WindowBus() {
        static bus::WindowBus* windowBus = nullptr;
        if (windowBus == nullptr && privateBus_.Start()) {
            windowBus = new bus::WindowBus;
            if (!windowBus->Start()) windowBus = nullptr;
        }
        return windowBus;
    }

    // Puts this program's windows on the test's session bus; false without one.
    static bool JoinWindowBus() {
        bus::WindowBus* windowBus = WindowBus();
        if (windowBus == nullptr) return false;
        win::SetRemote(windowBus);
        win::SetAtomTable(windowBus);
        return true;
    }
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
        static int serial = 0;
        ++serial;
        const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial);
        dir_ = fs::temp_directory_path() / ("qd-frame-backends-" + tag);
        fs::create_directories(dir_);
        setenv("QD_DATA_DIR", dir_.c_str(), 1);
        sqlclient::SetDataDirectory("");
        setenv("QD_PWHASH", "min", 1);
        setenv("QD_CONFIG_FILE", "", 1);
        setenv("QD_LINE_SIM_BUS", "0", 1);
        // A record another user holds is given up on quickly.
        setenv("QD_LOCK_TIMEOUT_MS", "50", 1);
        unsetenv("QD_LINE_SIM_CONFIG");
        sqlclient::DbInit(Accept);
        if (GetParam() == Backend::kPostgres) {
            if (!qdtest::TestPgServer(&server_))
                GTEST_SKIP() << "QD_TEST_PG_HOST not set: no PostgreSQL server to test on";
            user_ = "FD" + tag;
            database_ = "qdf_" + tag;
            pg_ = MakePgBackend(database_, server_);
            std::string error;
            ASSERT_TRUE(pg_->CreateDatabase(&error)) << error;
            ASSERT_TRUE(pg_->Run(CreateStatements(SchemaBackend::kPostgres), &error)) << error;
            ASSERT_TRUE(pg_->AddAccount(user_, "SECRET", &error)) << error;
            // The dialer's database "demo" is that PostgreSQL database.
            qdtest::UsePgServiceFile(dir_ / "databases.conf", "demo", server_, database_);
        } else {
            user_ = "DEMO";
            setenv("QD_DATABASES_CONF", "", 1);
            ASSERT_EQ(sqlclient::CreateDatabase("demo"), sqlclient::kDbOk);
            ASSERT_EQ(sqlclient::AddAccount("demo", user_, "SECRET"), sqlclient::kDbOk);
            Sql(SchemaStatements(SchemaBackend::kSqlite));
        }
    }
    void TearDown() override {
        theApp.Shutdown();
        line::ResetForTests();
        SetSqlLibrary(nullptr);
        sqlclient::ClearFaults();
        if (pg_) {
            std::string error;
            pg_->RemoveAccount(user_, &error);
            if (!other_.empty()) pg_->RemoveAccount(other_, &error);
            pg_.reset();
            qdtest::DropPgDatabase(server_, database_);
        }
        unsetenv("QD_DATABASES_CONF");
        unsetenv("QD_LOCK_TIMEOUT_MS");
        std::error_code ec;
        fs::remove_all(dir_, ec);
        DialerTest::TearDown();
    }

    // The log-in as a user types it: lower case.
    std::string LoginLine(const std::string& password = "secret") const {
        return "/Login /Ldemo/" + Lower(user_) + "/" + password;
    }
    std::string ConnectText() const { return "DEMO/" + user_ + "/SECRET"; }

    // Statements on the test database, outside the dialer: as the
    // administrator on PostgreSQL (staff may not delete calling-card rows).
    void Sql(const std::vector<std::string>& statements) {
        if (pg_) {
            std::string error;
            ASSERT_TRUE(pg_->Run(statements, &error)) << error;
            return;
        }
        qdtest::RunSql(statements, ConnectText());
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
    // Another user's connection that keeps every settings write waiting.
    sqlclient::DbHandle HoldSettings() {
        sqlclient::DbHandle h = 0;
        EXPECT_EQ(sqlclient::DbConnect(&h, ConnectText().c_str(), 0), sqlclient::kDbOk);
        const char* hold = pg_ ? "lock table usersettings in exclusive mode"
                               : "insert into usersettings (staff_rep, setting_key, setting_value) "
                                 "values ('HOLDER', 'held', 'x')";
        EXPECT_EQ(sqlclient::DbExecute(h, hold, 0), sqlclient::kDbOk);
        return h;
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
    void AddOtherUser() {
        other_ = pg_ ? "FE" + user_.substr(2) : "ANN";
        if (pg_) {
            std::string error;
            ASSERT_TRUE(pg_->AddAccount(other_, "SECRET", &error)) << error;
        } else {
            ASSERT_EQ(sqlclient::AddAccount("demo", other_, "SECRET"), sqlclient::kDbOk);
        }
    }

    fs::path dir_;
    std::string user_, other_, database_;
    PgTarget server_;
    std::unique_ptr<AdminBackend> pg_;
    static qdtest::PrivateBus privateBus_;
};
qdtest::PrivateBus FrameBackendTest::privateBus_;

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
    EXPECT_EQ(f->loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(f->configured, 1u);
    EXPECT_EQ(f->audibleRing, 1);
    EXPECT_TRUE(f->GetMenuState(ID_PROPERTIES_AUDIBLE_ALERT).checked);
    EXPECT_EQ(f->speedDial[0][0], "Desk");
    EXPECT_EQ(f->speedDial[0][2], "4411");
    sim = line::sim::Current();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(f->tapi->deviceId, 1);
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
    if (!JoinWindowBus()) GTEST_SKIP() << "no bus daemon could be started for the test";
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
    EXPECT_EQ(f->speedDial[1][0], "Old");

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
    EXPECT_EQ(f->speedDial[0][0], "Desk");
    EXPECT_EQ(f->speedDial[1][0], "");
    EXPECT_TRUE(boxes->Done());
    EXPECT_TRUE(dialogs->Done());
}

// A switch to a user of another device keeps the call that is up, on its line.
TEST_P(FrameBackendTest, ALogInSwitchDuringACallKeepsTheCallOnItsLine) {
    if (!JoinWindowBus()) GTEST_SKIP() << "no bus daemon could be started for the test";
    AddOtherUser();
    Setting("ID", "0");
    Setting("ID", "1", other_);
    ASSERT_EQ(Start(LoginLine()), 0);
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    const auto call = f->tapi->hCall;
    ASSERT_NE(call, 0u);

    qdtest::ChildProcess mainApp;
    ASSERT_NO_FATAL_FAILURE(SwitchToOtherUser(mainApp));
    EXPECT_EQ(CSqlCursor::GetLoginUser(), other_);
    Pump();
    EXPECT_EQ(f->tapi->hCall, call);
    EXPECT_EQ(f->tapi->deviceId, 0);
    EXPECT_TRUE(trace->Contains("MF: Line kept for the call in progress.\n"));
    f->HangUpCurrentCall();
    Pump();
    EXPECT_EQ(f->tapi->hCall, 0u);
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
    cBasicTapi* t = f->tapi.get();
    EXPECT_EQ(t->cardAccessCode, "1800,,");
    EXPECT_EQ(t->cardNumber, "5551234");
    EXPECT_EQ(t->dialSequence, 23);
    EXPECT_EQ(t->cardUse, 2);
    EXPECT_EQ(f->countrylead, "00");
    EXPECT_EQ(f->arealead, "[");
    EXPECT_EQ(f->basedigitsoffset, 4);
    EXPECT_EQ(f->desclead, "#");

    // A column that cannot be bound: nothing of the row is taken, so no
    // value is read as zero.
    SqlLibrary failing = RealSqlLibrary();
    failing.DbBindColumn = BindFailingOne;
    g_failingBindColumn = 5;  // dialseq
    SetSqlLibrary(&failing);
    trace->Clear();
    EXPECT_EQ(f->LoadDialingConfig(), 1);
    SetSqlLibrary(nullptr);
    EXPECT_EQ(t->dialSequence, 11);
    EXPECT_EQ(t->cardNumber, "");
    EXPECT_EQ(f->arealead, "(");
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
    const sqlclient::DbHandle holder = HoldSettings();

    boxes->Expect(kNotSaved);
    EXPECT_TRUE(f->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(f->audibleRing, 1) << "kept for the run";

    f->speedDial[0][0] = "Desk";
    boxes->Expect(kNotSaved);
    f->SaveSpeedDials();
    EXPECT_TRUE(boxes->Done());

    boxes->Expect(kNotSaved);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDOK,
                    [](ui::Dialog& d) { d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE)->UserSelect(1); });
    f->ShowDeviceSelection();
    EXPECT_TRUE(boxes->Done());

    sqlclient::DbDisconnect(holder);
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
        BoxRecorder recorder;
        ASSERT_EQ(Start(LoginLine("wrong")), 0);
        EXPECT_EQ(recorder.CountStartingWith("Database Error #401\n"), 1);
        EXPECT_EQ(recorder.texts.size(), 1u);
    }
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(Frame()->loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameBackendTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         qdtest::BackendName);

}  // namespace
