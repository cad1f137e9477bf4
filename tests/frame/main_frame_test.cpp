// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame as the program runs it: started by the application object
// against a real SQLite database, the real sibling libraries and the
// simulated line, with message boxes and modal dialogs answered by script.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line_secrets.h"
#include "app/dialer_app.h"
#include "console/oper_view.h"
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "dialogs/login_dlg.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/line/line.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "resources/control_ids.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "telephony/basic_tapi.h"
#include "tests/support/dialer_fixture.h"

namespace {

namespace fs = std::filesystem;

// kConfigure comes up after a log-in that finds no device setting, when no main window was named
// with /P. kConfigureNow is the yes/no question of a later dial, in
// DialingWhenNotConfiguredAsksFirst.
constexpr const char* kConfigure = "Dialer needs to be configured.";
constexpr const char* kConfigureNow = "Dialer needs to be configured.\nDo you want to configure it now?";
constexpr const char* kNotSaved = "User Profile Settings could not be saved.";
// The names are in upper case although the test that provokes this box gives them in lower case on
// the command line.
constexpr const char* kWrongPassword = "Database Error #401\nlog-in failed for user \"DEMO\"\nDEMO/DEMO\n";
constexpr const char* kExitDuringCall =
    "If you exit, the active call may get disconnected.\nAre you sure you want to exit now?";

// A top-level window of "another program": keeps the private messages it gets.
class Observer : public win::Window {
public:
    struct Msg {
        win::UINT msg;
        win::WPARAM wParam;
        win::LPARAM lParam;
    };
    // Messages in order of arrival. Tests that expect a certain entry first, or an exact number,
    // clear this after their own set-up has produced messages.
    std::vector<Msg> got;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        // The filter is a lower bound, so it relies on the private messages the tests look for
        // being numbered from UWM_CALL_IDLE upwards. A message given a lower number would go
        // unseen here and Count would report 0 for it.
        if (msg >= UWM_CALL_IDLE) got.push_back({msg, wParam, lParam});
        // Kept messages still go on to the base class, so watching a window does not change how it
        // responds.
        return Window::WindowProc(msg, wParam, lParam);
    }
    int Count(win::UINT msg) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Msg& m : got) n += m.msg == msg;
        return n;
    }
};

// Passes message boxes on to the script and notes, for each, whether the
// program that sent the message being handled had already been released
// with its answer when the box came up.
class ReleaseWatch : public win::Prompter {
public:
    // Takes over as the installed prompter for the lifetime of the object. Pass the prompter that
    // is installed at that moment, because the destructor puts this very pointer back, and let the
    // watch go out of scope before that prompter does.
    explicit ReleaseWatch(win::Prompter* next) : next_(next) { win::SetPrompter(this); }
    ~ReleaseWatch() override { win::SetPrompter(next_); }
    // One entry for each box, in order. A box raised while no sent message is being handled counts
    // as false. The probe in Ask is not passive: if the sender is still waiting, the probe itself
    // releases it with the answer 0.
    std::vector<bool> released;
    int Ask(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override {
        // A second ReplyMessage is refused once the sender has its answer.
        released.push_back(win::InSendMessage() && !win::ReplyMessage(0));
        // The script's answer goes back unchanged, so boxes->Expect works the same with a watch in
        // place.
        return next_->Ask(owner, text, caption, type);
    }

private:
    win::Prompter* next_;
};

class MainFrameTest : public qdtest::DemoDialerTest {
protected:
    // This hides the fixture's function of the same name, so that one has to be called here, and
    // first, since dir_ is used right after it. The folder stays empty and stands for an
    // installation without the sibling libraries.
    static void SetUpTestSuite() {
        DemoDialerTest::SetUpTestSuite();
        fs::create_directories(dir_ / "no-siblings");
    }

    // Starts logged in and configured, with no prompt at all.
    void StartConfigured(const std::string& extra = "") {
        // The row must exist before Start, because the configuration is checked during start-up.
        // Without it the frame would show kConfigure and the device selection, which no caller of
        // this helper has scripted.
        Setting("ID", "0");
        // A failed ASSERT leaves just this helper, not the test that called it, so the test goes
        // on after the failure has been recorded.
        ASSERT_EQ(Start(std::string(kLogin) + extra), 0);
        ASSERT_NE(Frame(), nullptr);
    }
    // Ends the running program and starts a second one in the same process. The database stays as
    // it is, so what the new frame shows of the old one has come through the stored rows. Pointers
    // to the old frame are invalid afterwards and must be fetched again with Frame().
    void Restart(const std::string& line) {
        theApp.Shutdown();
        ForgetCursorLoginForTests();
        ASSERT_EQ(Start(line), 0);
    }
    // Gives 0 once the program has ended. A test that needs the handle after closing has to keep a
    // copy beforehand.
    win::HWND FrameWindow() const { return Frame() ? Frame()->Handle() : 0; }
    // Looks the frame up anew for each message, so it keeps working after Restart. The call
    // returns when the handler has answered, which lets tests check the effect on the next line.
    win::LRESULT Send(win::UINT msg, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
        return win::SendMessage(FrameWindow(), msg, wParam, lParam);
    }
};

// ---------------------------------------------------------------- command line

TEST(FrameCommandLine, LogInSwitchAndCredentialsByTheSecondCharacter) {
    struct Case {
        const char* line;
        unsigned loginRequested;
        const char* database;
        const char* user;
        const char* password;
    };
    // Columns are the line, the log-in flag, database, user and password. In "/L//db///user" the
    // first slash after "/L" ends an empty database, the rest of the run is skipped, and "db" and
    // "user" move on to user and password. "/Ltwo/c" clears the earlier password "b" too, and a
    // fourth piece such as "extra" is dropped. A lower-case "l" stays in the database name ("xldb"
    // gives "ldb"), while an upper-case one goes ("/Logins" gives "ogins").
    const Case cases[] = {
        {"", 0, "", "", ""},
        {"/Login /Ldb/user/pw", 1, "db", "user", "pw"},
        {"/LOGIN", 1, "", "", ""},
        {"-login", 0, "login", "", ""},  // only "/Login" itself asks to log in
        {"/Ldb/user/pw", 0, "db", "user", "pw"},
        {"/Ldb", 0, "db", "", ""},                 // only a database
        {"/L//db///user", 0, "", "db", "user"},    // runs of "/" are one separator
        {"/Lone/a/b /Ltwo/c", 0, "two", "c", ""},  // a later token replaces an earlier one
        {"xldb/u/p /H /P12", 0, "ldb", "u", "p"},  // only the second character selects
        {"/Logins/u/p", 0, "ogins", "u", "p"},     // not "/Login": credentials
        {"/Sserver /Ldb/u/p/extra", 0, "db", "u", "p"},
        {"/Ldb/user/p\tw /Login", 1, "db", "user", "p\tw"},  // only blanks separate tokens
    };
    for (const Case& c : cases) {
        // Parsing needs no window, database or application object. Each line gets a new frame, so
        // nothing from the line before can satisfy its checks.
        CMainFrame frame;
        frame.ParseFrameCommandLine(c.line);
        EXPECT_EQ(frame.loginRequested, c.loginRequested) << c.line;
        EXPECT_EQ(frame.cmdDatabase, c.database) << c.line;
        EXPECT_EQ(frame.cmdUser, c.user) << c.line;
        EXPECT_EQ(frame.cmdPassword, c.password) << c.line;
    }
    // Until a log-in loads them (or a cancelled one resets them), the
    // number-format pieces are empty.
    CMainFrame fresh;
    // The joined text is empty exactly when all seven pieces are, so one comparison covers them.
    EXPECT_EQ(fresh.countrylead + fresh.countrytrail + fresh.arealead + fresh.areatrail + fresh.basepunc +
                  fresh.extlead + fresh.desclead,
              "");
}

// The result counts the field and whatever ended it, separator or terminating zero. "abc" and
// "abc~def" therefore both give 4: the count does not tell whether another field follows, and
// after the last field it points past the terminating zero.
TEST(FrameSplitField, TakesOneFieldAndCountsWhatItConsumed) {
    struct Case {
        const char* text;
        std::size_t size;
        const char* field;
        int consumed;
    };
    // In the last case a buffer of 4 holds "abc" and the zero, yet the result is 8 characters plus
    // the separator, 9. Counting the whole field lets a reader find the next one at the right
    // place even when this one was cut.
    const Case cases[] = {
        {"", 64, "", 0},     {"abc", 64, "abc", 4},       {"abc~def", 64, "abc", 4},
        {"~def", 64, "", 1}, {"abcdefgh~x", 4, "abc", 9},  // cut to the buffer, the whole field consumed
    };
    for (const Case& c : cases) {
        char out[64] = {};
        EXPECT_EQ(CMainFrame::SplitField(c.text, '~', out, c.size), c.consumed) << c.text;
        EXPECT_STREQ(out, c.field) << c.text;
    }
}

// ---------------------------------------------------------------- start-up

TEST_F(MainFrameTest, LogInFromTheCommandLineAsksNothingAndShowsTheUser) {
    // Created before the start, since the announcement under test is sent while the program
    // starts.
    Observer main;
    ASSERT_NE(main.Create("Main", "main"), 0u);
    StartConfigured();
    CMainFrame* f = Frame();
    EXPECT_EQ(f->loggedIn, 1u);
    EXPECT_EQ(f->userName, "DEMO");
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(f->configured, 1u);
    EXPECT_EQ(win::GetWindowText(FrameWindow()), "Quillmont Dialer - DEMO");
    EXPECT_TRUE(win::IsWindowVisible(FrameWindow()));
    // Log In stays enabled: the next user at the desk logs in in place.
    EXPECT_TRUE(f->GetMenuState(ID_SETUP_LOGIN).enabled);
    EXPECT_TRUE(f->GetMenuState(ID_SETUP_VIEW_LOG).enabled);
    // Announced to all top-level windows, with lParam 1 at start-up.
    ASSERT_EQ(main.Count(UWM_DIALER_WINDOW), 1);
    EXPECT_EQ(main.got[0].wParam, FrameWindow());
    EXPECT_EQ(main.got[0].lParam, 1);
    EXPECT_TRUE(dialogs->Shown().empty());
    // The followed call's handle is traced as eight upper-case hex digits.
    EXPECT_TRUE(trace->Contains("Call Handle: 00000000\n"));
    // Cleared so that the next line looked for can come only from the call to
    // NotifyMainApplication below.
    trace->Clear();
    // A made-up handle, enough to show the padding: six significant digits are written with two
    // leading zeros.
    f->currentCall = line::HCALL{0xC00001};
    f->NotifyMainApplication(UWM_DIALER_WINDOW, FrameWindow().Value(), 0);
    EXPECT_TRUE(trace->Contains("Call Handle: 00C00001\n"));
    // The made-up handle is taken back so that the frame does not go into the tear-down following
    // a call that the line does not know.
    f->currentCall = 0;
}

// The cursor and the settings library log in through the one client of the
// process, which checks the password's hash once.
TEST_F(MainFrameTest, StartingLoggedInChecksThePasswordOnce) {
    // An account nothing has logged in with yet in this process.
    ASSERT_EQ(sqlclient::AddAccount("demo", "ONCE", "SECRET"), sqlclient::kDbOk);
    // Adds the ID row for ONCE, which is what makes this account count as configured. The name is
    // stored in upper case, matching the user name the frame reports for the "once" on the command
    // line.
    Sql({"delete from usersettings where staff_rep = 'ONCE'",
         "insert into usersettings (staff_rep, setting_key, setting_value) values ('ONCE', 'ID', '0')"});
    // The counter runs for the whole process, so only the difference across the start means
    // anything.
    const int before = sqlclient::PasswordVerifications();
    ASSERT_EQ(Start("/Login /Ldemo/once/secret"), 0);
    EXPECT_EQ(Frame()->userName, "ONCE");
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(Frame()->configured, 1u);
    // Two parts log in during this start, the frame's cursor and the settings library. A count of
    // 2 would mean that they no longer share the verified password.
    EXPECT_EQ(sqlclient::PasswordVerifications() - before, 1);
    // On the embedded default nothing of the PostgreSQL client is mapped.
    std::ifstream maps("/proc/self/maps");
    // Reads the memory map of this process as Linux presents it. A shared library that had been
    // loaded would be listed with its path, so the missing names show that neither was loaded.
    const std::string mapped(std::istreambuf_iterator<char>(maps), {});
    EXPECT_EQ(mapped.find("libpq"), std::string::npos);
    EXPECT_EQ(mapped.find("libqdsqlclient_pg"), std::string::npos);
}

// Checked ahead from the command line as main() does (in the case the
// cursor gives it), the log-in is not checked again by the cursor or the
// settings library; a wrong password checked ahead changes nothing.
TEST_F(MainFrameTest, TheStartLogInCheckedAheadIsNotCheckedAgain) {
    struct Case {
        const char* user;
        std::vector<std::string> args;
        // AHEAD is checked once, and the start uses that result. WRONG costs one check for "secre"
        // ahead and one for "secret" at the start, so 2.
        int checks;  // by the check ahead and the start together
    } cases[] = {
        {"AHEAD", {"quillmont-dialer", "/Ldemo/ahead/secret", "/Login"}, 1},
        {"WRONG", {"quillmont-dialer", "/Login", "/Ldemo/wrong/secre"}, 2},
    };
    // Taken by non-const reference because argv needs writable characters.
    for (Case& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_EQ(sqlclient::AddAccount("demo", c.user, "SECRET"), sqlclient::kDbOk);
        const std::string user = c.user;
        Sql({"delete from usersettings where staff_rep = '" + user + "'",
             "insert into usersettings (staff_rep, setting_key, setting_value) values ('" + user + "', 'ID', '0')"});
        std::vector<char*> argv;
        // The pointers refer into the strings of c.args, so those must not be changed or moved
        // while argv is in use.
        for (std::string& a : c.args) argv.push_back(a.data());
        const int before = sqlclient::PasswordVerifications();
        VerifyStartLoginAhead(static_cast<int>(argv.size()), argv.data());
        // The start uses the right password in both cases, also where the check ahead was given
        // the wrong one. It has to succeed regardless of how the check ahead ended.
        ASSERT_EQ(Start("/Login /Ldemo/" + user + "/secret"), 0);
        EXPECT_EQ(Frame()->userName, user);
        EXPECT_EQ(theApp.settingsOpen, 1);
        // A check ahead of another log-in may still be on its way.
        sqlclient::FinishVerifyAhead();
        EXPECT_EQ(sqlclient::PasswordVerifications() - before, c.checks);
        // The next round starts the program again in this process, so this run has to be ended and
        // its log-in forgotten first.
        theApp.Shutdown();
        ForgetCursorLoginForTests();
    }
}

// A log-in the record of the settings store cannot hold (here its
// password) is told as what it is, not as a dialer that needs configuring.
TEST_F(MainFrameTest, ALogInTooLongForTheSettingsStoreIsToldAsSuch) {
    // Forty characters are accepted for the account and by the log-in itself. It is the settings
    // store that cannot take them, which is why loggedIn ends as 1 and settingsOpen as 0.
    const std::string password(40, 'P');
    ASSERT_EQ(sqlclient::AddAccount("demo", "LONGPW", password), sqlclient::kDbOk);
    boxes->Expect(kLogInTooLongForSettings, win::IDOK, "Quillmont Dialer", win::MB_OK);
    ASSERT_EQ(Start("/Login /Ldemo/longpw/" + password), 0);
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Frame()->loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 0);
    // No device selection was offered: choosing a device could not help when the store cannot be
    // opened for this log-in.
    EXPECT_TRUE(dialogs->Shown().empty());
}

// Credentials without /Login only fill in the dialog, and the user still has to confirm them. The
// fields show the text as given on the command line, while the title shows the user in upper case
// after the log-in.
TEST_F(MainFrameTest, WithoutTheLogInSwitchTheDialogComesUpFilledIn) {
    Setting("ID", "0");
    dialogs->Expect(IDD_LOGIN, win::IDOK, [](ui::Dialog& d) {
        EXPECT_EQ(d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->GetText(), "demo");
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_USERNAME), "demo");
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), "secret");
    });
    ASSERT_EQ(Start("/Ldemo/demo/secret"), 0);
    EXPECT_EQ(Frame()->loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(win::GetWindowText(FrameWindow()), "Quillmont Dialer - DEMO");
}

TEST_F(MainFrameTest, ACancelledLogInStillStartsAndAnnouncesTheDialer) {
    Observer main;
    ASSERT_NE(main.Create("Main", "main"), 0u);
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    ASSERT_EQ(Start(""), 0);
    CMainFrame* f = Frame();
    EXPECT_EQ(f->loggedIn, 0u);
    // With no cursor nothing can be read from the database, so the frame has to run on its
    // defaults.
    EXPECT_EQ(f->cursor, nullptr);
    EXPECT_EQ(theApp.settingsOpen, 0);
    // The cancelled log-in has put the default number format in place. On a frame that was just
    // constructed this piece is still empty.
    EXPECT_EQ(f->arealead, "(");
    EXPECT_EQ(win::GetWindowText(FrameWindow()), "Quillmont Dialer - Unknown");
    EXPECT_EQ(main.Count(UWM_DIALER_WINDOW), 1);
    EXPECT_TRUE(f->GetMenuState(ID_SETUP_LOGIN).enabled);
    EXPECT_FALSE(f->GetMenuState(ID_SETUP_VIEW_LOG).enabled);

    // The Log In command logs in, shows the user, opens the store for that
    // log-in and checks the configuration as start-up does.
    dialogs->Expect(IDD_LOGIN, win::IDOK, [](ui::Dialog& d) {
        d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->SetText("demo");
        d.SetDlgItemText(CLoginDlg::IDC_USERNAME, "demo");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "secret");
    });
    // No ID row was written in this test, so the log-in finds the user unconfigured. The Observer
    // does not prevent the message: it is a top-level window, but no /P named it as the main
    // application.
    boxes->Expect(kConfigure);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL);
    EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_LOGIN));
    EXPECT_EQ(f->loggedIn, 1u);
    EXPECT_EQ(win::GetWindowText(FrameWindow()), "Quillmont Dialer - DEMO");
    EXPECT_EQ(theApp.settingsOpen, 1);
}

// Neither an ID row nor /P is given. The box has just an OK button and the device selection
// follows it; cancelling that leaves the frame running with configured at 0.
TEST_F(MainFrameTest, UnconfiguredWithoutAMainWindowSaysSoAndOffersDeviceSelection) {
    boxes->Expect(kConfigure, win::IDOK, "Quillmont Dialer", win::MB_OK);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL);
    ASSERT_EQ(Start(kLogin), 0);
    EXPECT_EQ(Frame()->configured, 0u);
    EXPECT_TRUE(boxes->Done());
}

// /Login makes the frame try the credentials itself before any dialog. The dialog then opens with
// the rejected password in its field, and the scripted user corrects it there.
TEST_F(MainFrameTest, ALogInSwitchThatDoesNotConnectShowsTheErrorAndThenTheDialog) {
    Setting("ID", "0");
    // The frame's own attempt fails and says so, once: the dialog does not
    // try the same log-in again before the user has changed it.
    boxes->Expect(kWrongPassword);
    dialogs->Expect(IDD_LOGIN, win::IDOK, [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), "wrong");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "secret");
    });
    ASSERT_EQ(Start("/Login /Ldemo/demo/wrong"), 0);
    EXPECT_TRUE(boxes->Done());
    EXPECT_EQ(Frame()->loggedIn, 1u);
    EXPECT_EQ(theApp.settingsOpen, 1);
    EXPECT_EQ(Frame()->configured, 1u);
    EXPECT_EQ(win::GetWindowText(FrameWindow()), "Quillmont Dialer - DEMO");
}

// Missing or broken libraries are traced, naming what is missing, and said
// once at start-up; nobody is asked to configure what cannot be kept.
TEST_F(MainFrameTest, TheSettingsStoreOpensOnlyWithTheSiblingLibraries) {
    // The file has the expected name but is no library. That separates the "cannot be loaded"
    // message from the "not found" one.
    const fs::path broken = dir_ / "broken-siblings";
    fs::create_directories(broken);
    std::ofstream(broken / "libqmparse.so") << "not a library";
    struct Case {
        std::string folder;
        // Expected value of both settingsOpen and configured. They go together here because the ID
        // row is present throughout, but can be read only through an open store.
        unsigned char open;
        // Compared as a prefix, since the text after "cannot be loaded: " is the system's own and
        // not fixed. Empty means that no such line may appear.
        std::string traced;
    };
    // Each closed case breaks a different step: a missing parse library, a missing second library,
    // a missing entry point and a file that will not load. In the empty folder both libraries are
    // missing, yet just libqmparse.so is named.
    const Case cases[] = {
        {REAL_SIBLINGS_DIR, 1, ""},
        {(dir_ / "no-siblings").string(), 0,
         "Sibling library libqmparse.so not found in " + (dir_ / "no-siblings").string() + ".\n"},
        {std::string(FAKE_SIBLINGS_DIR) + "/settings_only", 0,
         "Sibling library libqmsec.so not found in " + std::string(FAKE_SIBLINGS_DIR) + "/settings_only.\n"},
        {std::string(FAKE_SIBLINGS_DIR) + "/no_parse_login", 0,
         "Sibling library libqmparse.so has no entry point QMParseLogin.\n"},
        {broken.string(), 0, "Sibling library " + (broken / "libqmparse.so").string() + " cannot be loaded: "},
    };
    Setting("ID", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Set before Start, so that the folder is in place when start-up tries to open the store.
        setenv("QD_SIBLING_DIR", c.folder.c_str(), 1);
        ForgetCursorLoginForTests();
        trace->Clear();
        if (!c.open) boxes->Expect(kSettingsStoreUnavailable, win::IDOK, "Quillmont Dialer", win::MB_OK);
        ASSERT_EQ(Start(kLogin), 0);
        EXPECT_EQ(theApp.settingsOpen, c.open);
        EXPECT_EQ(Frame()->configured, c.open);
        EXPECT_EQ(Frame()->loggedIn, 1u);
        int sibling = 0;
        for (const std::string& line : trace->Lines()) {
            // rfind with position 0 matches only at the start of the line, which makes this a
            // prefix test.
            if (line.rfind("Sibling library", 0) != 0) continue;
            ++sibling;
            EXPECT_EQ(line.substr(0, c.traced.size()), c.traced);
        }
        // Exactly one line for each closed case: a failure must be neither silent nor traced again
        // by a later step of the start.
        EXPECT_EQ(sibling, c.open ? 0 : 1);
        if (!c.open) {
            // Toggles last for the run only.
            boxes->Expect(kNotSaved);
            EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
            // The switch has taken effect in the frame although the box has just said that it
            // could not be saved.
            EXPECT_EQ(Frame()->audibleRing, 1);
        }
        theApp.Shutdown();
        // Checked after the shutdown, so a scripted box that did not come up in this round is
        // reported under its own folder.
        EXPECT_TRUE(boxes->Done());
    }
}

TEST_F(MainFrameTest, TheEngineMovesToTheConfiguredDeviceAndTakesTheLocation) {
    Setting("ID", "1");
    Setting("OutsideLine", "9");
    Setting("LocalAreaCode", "612");
    ASSERT_EQ(Start(kLogin), 0);
    cBasicTapi* tapi = Frame()->tapi.get();
    EXPECT_EQ(tapi->deviceId, 1);
    EXPECT_EQ(tapi->outsideLine, "9");
    ASSERT_NE(sim, nullptr);
    // The engine holds the configured device and no longer, or not at all, the first one. Testing
    // device 1 alone would not show that.
    EXPECT_TRUE(sim->IsOpen(1));
    EXPECT_FALSE(sim->IsOpen(0));
    EXPECT_EQ(Frame()->DialNumber("(612) 555-0123"), 1);
    // DialNumber starts the call and the line's events arrive through the message queue, so the
    // queue is emptied before the simulated line is examined.
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].device, 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "95550123");
}

TEST_F(MainFrameTest, TheDialingConfigurationComesFromTheUsersRow) {
    // Each value differs from its default, so a column that was not read, or was read into the
    // wrong member, shows up below.
    Sql(
        {"insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse, "
         "countrylead, countrytrail, arealead, areatrail, basepunc, basedigitsoffset, offsetfromleft, extlead, "
         "desclead) values ('DEMO', '1800,,', '5551234', '01', '1', 23, 2, '00', '-', '[', '] ', '.', 4, 2, "
         "'ext', '#')"});
    StartConfigured();
    CMainFrame* f = Frame();
    cBasicTapi* t = f->tapi.get();
    EXPECT_EQ(t->cardAccessCode, "1800,,");
    EXPECT_EQ(t->cardNumber, "5551234");
    EXPECT_EQ(t->cardIntlPrefix, "01");
    EXPECT_EQ(t->cardLdPrefix, "1");
    EXPECT_EQ(t->dialSequence, 23);
    EXPECT_EQ(t->cardUse, 2);
    EXPECT_EQ(f->countrylead, "00");
    EXPECT_EQ(f->countrytrail, "-");
    EXPECT_EQ(f->arealead, "[");
    EXPECT_EQ(f->areatrail, "] ");
    EXPECT_EQ(f->basepunc, ".");
    EXPECT_EQ(f->basedigitsoffset, 4);
    EXPECT_EQ(f->offsetfromleft, 2);
    EXPECT_EQ(f->extlead, "ext");
    EXPECT_EQ(f->desclead, "#");

    // Without a row the defaults stand; a reset keeps the sequence and use.
    Sql({"delete from dfltphone"});
    // The result 1 means that the query could be made, not that a row was found. Without a row the
    // card data is emptied and the format goes back to its defaults, for example 11 for the
    // sequence instead of 23.
    EXPECT_EQ(f->LoadDialingConfig(), 1);
    EXPECT_EQ(t->cardAccessCode, "");
    EXPECT_EQ(t->dialSequence, 11);
    EXPECT_EQ(f->arealead, "(");
    EXPECT_EQ(f->basedigitsoffset, 3);
    // 32 and 1 differ from the defaults, so the checks below can tell values that were kept from
    // values that were set again.
    t->SetCallingCard("a", "b", "c", "d", 32, 1);
    f->ResetDialingConfig();
    EXPECT_EQ(f->userName, "");
    EXPECT_EQ(t->cardNumber, "");
    EXPECT_EQ(t->dialSequence, 32);
    EXPECT_EQ(t->cardUse, 1);
    // Without a cursor there is nothing to ask, which is the case that returns 0.
    f->cursor.reset();
    EXPECT_EQ(f->LoadDialingConfig(), 0);
}

// ---------------------------------------------------------------- profile

TEST_F(MainFrameTest, TogglesAreStoredAndReadBackAtTheNextStart) {
    StartConfigured();
    EXPECT_FALSE(Frame()->GetMenuState(ID_PROPERTIES_AUDIBLE_ALERT).checked);
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_AUDIBLE_ALERT));
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_SHOW_KEYPRESSES));
    EXPECT_EQ(Stored("AudibleRing"), "1");
    // This switch is stored as 100 when on and 0 when off, unlike the others, which use 1 and 0. A
    // reader that compares with 1 would take it for off.
    EXPECT_EQ(Stored("ShowKeyPresses"), "100");
    // Chosen twice, it ends where it began, but "0" is now written out rather than left missing.
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_OPEN_ON_CALLER_ID));
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_OPEN_ON_CALLER_ID));
    EXPECT_EQ(Stored("OpenOnCallerID"), "0");
    EXPECT_TRUE(Frame()->GetMenuState(ID_PROPERTIES_AUDIBLE_ALERT).checked);

    Restart(kLogin);
    EXPECT_EQ(Frame()->audibleRing, 1);
    EXPECT_EQ(Frame()->showKeyPresses, 100);
    EXPECT_EQ(Frame()->openOnCallerId, 0);
    EXPECT_TRUE(Frame()->GetMenuState(ID_PROPERTIES_SHOW_KEYPRESSES).checked);
    EXPECT_FALSE(Frame()->GetMenuState(ID_PROPERTIES_OPEN_ON_CALLER_ID).checked);
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_SHOW_KEYPRESSES));
    EXPECT_EQ(Stored("ShowKeyPresses"), "0");
}

TEST_F(MainFrameTest, SpeedDialSlotsAreStoredAndReadBack) {
    StartConfigured();
    CMainFrame* f = Frame();
    f->speedDial[0][0] = "Desk";
    f->speedDial[0][2] = "4411";
    f->speedDial[1][0] = "Home";
    f->speedDial[1][1] = "Pat";
    f->speedDial[1][2] = "555-0100";
    f->speedDial[1][3] = "12";
    // Saved as "A~B~name~num~ext", which is five fields for four pieces. Reading back gives A, B,
    // name and num, and "ext" is lost.
    f->speedDial[2][0] = "A~B";  // a tilde in the label shifts the rest
    f->speedDial[2][1] = "name";
    f->speedDial[2][2] = "num";
    f->speedDial[2][3] = "ext";
    // Writes the slots together, each as four pieces joined by three tildes. Empty slots are
    // written as well, so slot 23 becomes "~~~".
    f->SaveSpeedDials();
    EXPECT_EQ(Stored("SpeedDial0"), "Desk~~4411~");
    EXPECT_EQ(Stored("SpeedDial1"), "Home~Pat~555-0100~12");
    EXPECT_EQ(Stored("SpeedDial23"), "~~~");

    Restart(kLogin);
    // Restart has destroyed the frame that f pointed to.
    f = Frame();
    const std::string desk[4] = {"Desk", "", "4411", ""};
    const std::string home[4] = {"Home", "Pat", "555-0100", "12"};
    const std::string shifted[4] = {"A", "B", "name", "num"};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(f->speedDial[0][p], desk[p]);
        EXPECT_EQ(f->speedDial[1][p], home[p]);
        EXPECT_EQ(f->speedDial[2][p], shifted[p]);
        EXPECT_EQ(f->speedDial[23][p], "");
    }

    // A value with fewer tildes fills the first pieces and leaves the rest;
    // an over-long value and piece are cut at the read limits.
    Setting("SpeedDial1", "Work");
    // The value is 171 characters long and is cut to 127. Its first field consumes 70 letters and
    // the tilde, 71 in all, although only 63 letters are kept. The second field then starts at the
    // first N, with 56 of them left.
    Setting("SpeedDial3", std::string(70, 'L') + "~" + std::string(100, 'N'));
    f->LoadSpeedDials();
    EXPECT_EQ(f->speedDial[1][0], "Work");
    // "Pat" is still there from the load at start-up, because the stored value now ends after its
    // first piece.
    EXPECT_EQ(f->speedDial[1][1], "Pat");
    EXPECT_EQ(f->speedDial[1][3], "12");
    EXPECT_EQ(f->speedDial[3][0], std::string(63, 'L'));
    EXPECT_EQ(f->speedDial[3][1], std::string(56, 'N'));  // 127 - 71 characters survive the value's cut
    EXPECT_EQ(f->speedDial[3][2], "");
}

TEST_F(MainFrameTest, WithTheStoreClosedSlotsAreNotSavedAndTheUserIsTold) {
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    ASSERT_EQ(Start(""), 0);
    Frame()->speedDial[0][0] = "Desk";
    boxes->Expect(kNotSaved);
    Frame()->SaveSpeedDials();
    EXPECT_EQ(Stored("SpeedDial0"), "<none>");
}

// ---------------------------------------------------------------- dialing

TEST_F(MainFrameTest, DialingWhenNotConfiguredAsksFirst) {
    Observer main;
    ASSERT_NE(main.Create("Main", "main"), 0u);
    // With a main window there is no message at start; the first dial asks.
    ASSERT_EQ(Start(std::string(kLogin) + " /P" + std::to_string(main.Handle().Value())), 0);
    CMainFrame* f = Frame();
    // /P carries the window handle as a decimal number. This window is then responsible for the
    // user at start-up, so the frame itself stays quiet.
    EXPECT_EQ(f->parentWnd, main.Handle());
    EXPECT_EQ(f->configured, 0u);

    boxes->Expect(kConfigureNow, win::IDNO, "Quillmont Dialer", win::MB_YESNO | win::MB_ICONEXCLAMATION);
    // Answering No gives up the dial and returns 0.
    EXPECT_EQ(f->DialNumber("5550123"), 0);
    boxes->Expect(kConfigureNow, win::IDYES);
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL);
    // Yes returns 1 even though the device selection is cancelled and no call is placed. The
    // result therefore does not say that a call exists; the empty call list below does.
    EXPECT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    EXPECT_TRUE(sim->Calls().empty());

    // Configured meanwhile: the next dial finds it and places the call.
    Setting("ID", "0");
    // No restart is needed in between: dialing looks at the stored settings again as long as the
    // frame is not configured.
    EXPECT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    EXPECT_EQ(f->configured, 1u);
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5550123");
}

TEST_F(MainFrameTest, KeypadDigitsGoToTheLineOnlyDuringACall) {
    StartConfigured();
    CMainFrame* f = Frame();
    // The result is 1 without a call as well, so it does not show that a digit was sent. The proof
    // is the line's record below, which holds "7" but not this "5".
    EXPECT_EQ(f->SendKeypadDigit("5"), 1);
    ASSERT_EQ(f->DialNumber("5550123"), 1);
    Pump();
    EXPECT_EQ(f->SendKeypadDigit("7"), 1);
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].digits, "7");
}

// ---------------------------------------------------------------- messages

TEST_F(MainFrameTest, EveryPrivateMessageReachesItsHandler) {
    StartConfigured();
    struct Case {
        win::UINT msg;
        win::LRESULT result;
        const char* trace;  // empty: none expected
    };
    // The order matters. The active query answers 1 after the connected message and 0 after the
    // disconnected one, and hiding comes before showing, so the window is visible at the end.
    // UWM_EXIT_DIALER is kept out of the table because it ends the program.
    const Case cases[] = {
        {UWM_CALL_DIALTONE, 0, "MF: Dialtone.\n"},
        {UWM_CALL_OFFERING, 0, "MF: Call Offered.\n"},
        {UWM_CALLER_ID, 0, ""},
        {UWM_CALL_SPARE, 0, ""},
        {UWM_CALL_PROCEEDING, 0, "MF: Call Proceeding.\n"},
        {UWM_CALL_HOLD, 0, "MF: Call Hold.\n"},
        {UWM_CALL_CONNECTED, 0, "MF: Call Connected.\n"},
        {UWM_QUERY_CALL_ACTIVE, 1, ""},
        {UWM_CALL_DISCONNECTED, 0, "MF: Call Disconnected.\n"},
        {UWM_QUERY_CALL_ACTIVE, 0, ""},
        {UWM_CALL_IDLE, 0, "MF: Call Idle.\n"},
        {UWM_CALL_ORIGIN, 0, ""},
        {UWM_DIAL_REQUEST, 1, ""},
        {UWM_SWITCH_LOGIN, 1, ""},
        {UWM_UNREGISTER_WINDOW, 1, ""},
        {UWM_HIDE_DIALER, 1, ""},
        {UWM_SHOW_DIALER, 1, ""},
        {UWM_OPEN_CALL_LOG, 1, ""},
        {UWM_OPEN_CONFIG, 1, ""},
    };
    for (const Case& c : cases) {
        trace->Clear();
        // No call is followed here, so messages carrying the call value 7 are handled. With a call
        // being followed they would be ignored, as ACallIsActiveFromConnectedUntilItEnds shows.
        EXPECT_EQ(Send(c.msg, 0, 7), c.result) << c.msg;
        if (c.trace[0] != '\0') {
            EXPECT_EQ(trace->Count(c.trace), 1) << c.msg;
        }
    }
    EXPECT_TRUE(win::IsWindowVisible(FrameWindow()));
    ASSERT_NE(Frame()->callLogDialog, nullptr);
    EXPECT_EQ(win::GetWindowText(Frame()->callLogDialog->Handle()), "Call Log");
    ASSERT_NE(Frame()->configDialog, nullptr);
    EXPECT_EQ(win::GetWindowText(Frame()->configDialog->Handle()), "Dialer Config");

    EXPECT_EQ(Send(UWM_HIDE_DIALER), 1);
    EXPECT_FALSE(win::IsWindowVisible(FrameWindow()));
    // The sender still gets its answer, although the window it sent the message to goes away in
    // the process.
    EXPECT_EQ(Send(UWM_EXIT_DIALER), 1);
    EXPECT_EQ(Frame(), nullptr) << "the program ends";
}

TEST_F(MainFrameTest, ACallIsActiveFromConnectedUntilItEnds) {
    StartConfigured();
    ASSERT_NE(sim, nullptr);
    // With this outcome an outgoing call keeps ringing at the far end until FarAnswer. That leaves
    // time to check the state between dialing and being connected.
    sim->SetOutcome(line::sim::Outcome::Ring);
    const line::DWORD incoming = sim->Ring(line::sim::Caller{"6125550123", "Pat"});
    Pump();
    ASSERT_NE(incoming, 0u);
    EXPECT_EQ(Frame()->ringing, 1u);
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 0) << "only offered";
    // Answering is not yet being connected. The line reports that through the queue, hence the
    // Pump before the next query.
    EXPECT_EQ(Frame()->AnswerCurrentCall(), 1);
    Pump();
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 1);
    // Messages about another call are ignored while one is followed.
    EXPECT_EQ(Send(UWM_CALL_IDLE, 0, 999), 0);
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 1);
    // Hang Up as the console does it: the call is dropped and ended at once.
    EXPECT_EQ(Frame()->HangUpCurrentCall(), 1);
    // With no followed call, the idle message sent next is not taken for another call's and ends
    // the state at once. The line's own report of the hang-up arrives in the Pump after it and
    // must not disturb that.
    Frame()->currentCall = 0;
    EXPECT_EQ(Send(UWM_CALL_IDLE), 0);
    Pump();
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 0);

    // An outgoing call is not active while it is dialing.
    EXPECT_EQ(Frame()->DialNumber("5550123"), 1);
    Pump();
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 0);
    ASSERT_TRUE(sim->FarAnswer(sim->Calls().back().id));
    Pump();
    EXPECT_EQ(Send(UWM_QUERY_CALL_ACTIVE), 1);
}

TEST_F(MainFrameTest, SixteenLiveWindowsRegisterTheSeventeenthIsRefused) {
    StartConfigured();
    // Held by pointer so that single windows can be destroyed in mid-test, and so that growing the
    // vector does not move them.
    std::vector<std::unique_ptr<Observer>> windows;
    for (int i = 0; i < 17; ++i) {
        windows.push_back(std::make_unique<Observer>());
        ASSERT_NE(windows.back()->Create("Outside", "outside"), 0u);
    }
    trace->Clear();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Send(UWM_REGISTER_WINDOW, windows[i]->Handle().Value()), 1);
    EXPECT_EQ(trace->Count("Window Registered.\n"), 16);
    for (int i = 0; i < 16; ++i) {
        // The windows were created after the start, so this is the reply to the registration and
        // not the start-up announcement. Its lParam is 0, where the announcement carries 1.
        ASSERT_EQ(windows[i]->Count(UWM_DIALER_WINDOW), 1);
        EXPECT_EQ(windows[i]->got.back().wParam, FrameWindow());
        EXPECT_EQ(windows[i]->got.back().lParam, 0);
    }
    {
        // The sender has its answer before the refusal is shown.
        ReleaseWatch watch(boxes);
        boxes->Expect("Window Not Registered");
        // The answer is 1 for a refusal too, since it was given before the outcome was shown. What
        // tells a program that it was accepted is the UWM_DIALER_WINDOW message, which is absent
        // here.
        EXPECT_EQ(Send(UWM_REGISTER_WINDOW, windows[16]->Handle().Value()), 1);
        EXPECT_EQ(windows[16]->Count(UWM_DIALER_WINDOW), 0);
        boxes->Expect("Window Not Registered");
        // This number is not the handle of a window, and it is refused with the same box.
        EXPECT_EQ(Send(UWM_REGISTER_WINDOW, 0x12345), 1);
        EXPECT_EQ(watch.released, (std::vector<bool>{true, true}));
    }

    // A dead entry's place goes to the next registration.
    const win::HWND dead = windows[5]->Handle();
    // The window goes without unregistering. Its entry stays in the table until a registration or
    // a clean-up finds that the handle is dead.
    windows[5].reset();
    EXPECT_EQ(Send(UWM_REGISTER_WINDOW, windows[16]->Handle().Value()), 1);
    EXPECT_EQ(Frame()->registeredWindows[5], windows[16]->Handle());
    EXPECT_NE(Frame()->registeredWindows[5], dead);

    EXPECT_EQ(Send(UWM_UNREGISTER_WINDOW, windows[0]->Handle().Value()), 1);
    EXPECT_EQ(Frame()->registeredWindows[0], 0u);
    windows[1].reset();
    // The result counts the entries removed. Entry 0 was emptied before and does not count, entry
    // 1 belongs to the window just destroyed, and the live windows keep their places.
    EXPECT_EQ(Frame()->UnregisterOutsideWindows(0), 1) << "only the dead one";
}

// ---------------------------------------------------------------- close

TEST_F(MainFrameTest, ClosingWithoutACallShutsDownAndTellsEveryone) {
    StartConfigured();
    Observer registered;
    ASSERT_NE(registered.Create("Outside", "outside"), 0u);
    Send(UWM_REGISTER_WINDOW, registered.Handle().Value());
    // Kept because FrameWindow() gives 0 after the close, while the checks still need the old
    // handle.
    const win::HWND frame = FrameWindow();
    // Drops the reply to the registration, so that what is counted below comes from the close.
    registered.got.clear();
    win::SendMessage(frame, win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(win::IsWindow(frame));
    EXPECT_EQ(Frame(), nullptr);
    // The window could be reached in two ways, as a registered one and as a top-level one. It must
    // hear of the closing once, not twice.
    ASSERT_EQ(registered.got.size(), 1u) << "only the broadcast";
    EXPECT_EQ(registered.got[0].msg, UWM_DIALER_CLOSING);
    EXPECT_EQ(registered.got[0].wParam, frame);
    EXPECT_EQ(registered.got[0].lParam, 0);
    EXPECT_EQ(theApp.settingsOpen, 0);
    EXPECT_TRUE(trace->Contains("lineShutdown -> 0.\n"));
    // COM is released last, after the line and the frame that may still use it.
    EXPECT_EQ(win::ComCalls().back(), "uninit");
}

TEST_F(MainFrameTest, ClosingDuringACallAsksFirst) {
    StartConfigured();
    ASSERT_EQ(Frame()->DialNumber("5550123"), 1);
    Pump();
    ASSERT_NE(Frame()->currentCall, 0u);
    boxes->Expect(kExitDuringCall, win::IDNO, "Exit QM Operator", win::MB_YESNO);
    // The menu item leads to the same question as closing the window, and No keeps both the frame
    // and the settings store open.
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_SETUP_EXIT));
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(win::IsWindow(FrameWindow()));
    EXPECT_EQ(theApp.settingsOpen, 1);
    {
        // The main application's exit request asks too, after releasing it.
        ReleaseWatch watch(boxes);
        boxes->Expect(kExitDuringCall, win::IDNO, "Exit QM Operator", win::MB_YESNO);
        // The answer 1 does not promise that the program ends. It is given before the user is
        // asked, so that the main application does not hang while the box is open, and here the
        // user declines.
        EXPECT_EQ(Send(UWM_EXIT_DIALER), 1);
        ASSERT_NE(Frame(), nullptr);
        EXPECT_EQ(watch.released, (std::vector<bool>{true}));
    }
    boxes->Expect(kExitDuringCall, win::IDYES);
    win::SendMessage(FrameWindow(), win::WM_CLOSE, 0, 0);
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(MainFrameTest, StartedHiddenClosingOnlyHidesUntilTheMainApplicationSaysExit) {
    Observer main;
    ASSERT_NE(main.Create("Main", "main"), 0u);
    // /H starts the frame without showing it, and /P names the window that gets the focus back
    // when the frame hides.
    StartConfigured(" /H /P" + std::to_string(main.Handle().Value()));
    EXPECT_FALSE(win::IsWindowVisible(FrameWindow()));
    EXPECT_EQ(Send(UWM_SHOW_DIALER), 1);
    EXPECT_TRUE(win::IsWindowVisible(FrameWindow()));
    win::SendMessage(FrameWindow(), win::WM_CLOSE, 0, 0);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_FALSE(win::IsWindowVisible(FrameWindow()));
    EXPECT_EQ(win::GetFocus(), main.Handle());
    // Hiding is not closing. Telling the main application otherwise would make it drop a dialer
    // that is still running.
    EXPECT_EQ(main.Count(UWM_DIALER_CLOSING), 0);
    EXPECT_EQ(Send(UWM_EXIT_DIALER), 1);
    EXPECT_EQ(Frame(), nullptr);
    // The flag is what turns a close into hiding, so it has to be cleared for the exit request to
    // go through.
    EXPECT_EQ(theApp.startHidden, 0);
    EXPECT_EQ(main.Count(UWM_DIALER_CLOSING), 1);
}

// ---------------------------------------------------------------- commands

TEST_F(MainFrameTest, EditItemsAreEnabledOnlyInATextField) {
    StartConfigured();
    COperView* console = Frame()->Console();
    ASSERT_NE(console, nullptr);
    auto* number = console->Item<ui::Edit>(IDC_NUMBER);
    ASSERT_NE(number, nullptr);
    // A button has the focus first, to show that the items depend on the focused control and not
    // on the window as a whole.
    win::SetFocus(console->GetDlgItemHandle(IDC_DIAL));
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) EXPECT_FALSE(Frame()->GetMenuState(id).enabled);
    win::SetFocus(number->Handle());
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) EXPECT_TRUE(Frame()->GetMenuState(id).enabled);
    // Cut and paste reach the focused field.
    number->SetText("5550123");
    // Selects "555", so cutting leaves "0123". Pasting at position 0 then restores the full
    // number, which shows that the cut text reached the clipboard.
    number->SetSel(0, 3);
    EXPECT_TRUE(Frame()->TranslateAccelerator('X', ui::FCONTROL));
    EXPECT_EQ(number->GetText(), "0123");
    number->SetSel(0, 0);
    EXPECT_TRUE(Frame()->TranslateAccelerator(ui::VK_INSERT, ui::FSHIFT));
    EXPECT_EQ(number->GetText(), "5550123");
}

TEST_F(MainFrameTest, KeypadAcceleratorsReachTheConsoleAndFileKeysDoNothing) {
    StartConfigured();
    COperView* console = Frame()->Console();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(Frame()->TranslateAccelerator(ui::VK_NUMPAD0 + 5, 0));
    EXPECT_TRUE(Frame()->TranslateAccelerator(ui::VK_NUMPAD0, 0));
    EXPECT_EQ(console->GetDlgItemText(IDC_NUMBER), "50");
    // Enter dials what the two keypad keys have put into the number field.
    EXPECT_TRUE(Frame()->TranslateAccelerator(ui::VK_RETURN, 0));
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "50");
    EXPECT_TRUE(Frame()->TranslateAccelerator(ui::VK_ESCAPE, 0));
    EXPECT_EQ(console->GetDlgItemText(IDC_NUMBER), "");

    const std::vector<win::HWND> before = win::TopLevelWindows();
    // The handle is remembered because a keypad that was built again would have the same look but
    // new windows.
    const win::HWND key5 = console->KeypadButton(4).Handle();
    // The keys are reported as handled, so they go no further, although they open or replace
    // nothing.
    for (unsigned key : {'N', 'O', 'S'}) EXPECT_TRUE(Frame()->TranslateAccelerator(key, ui::FCONTROL));
    EXPECT_EQ(win::TopLevelWindows(), before);
    EXPECT_EQ(Frame()->Console(), console);
    EXPECT_EQ(console->KeypadButton(4).Handle(), key5) << "no second keypad";
}

TEST_F(MainFrameTest, TheCallLogWindowIsReShownOnlyWhileTheFramesOwnIsOpen) {
    StartConfigured();
    // Its title is the one the frame's own log window uses. A search by title would find this
    // window and keep the frame from opening its own.
    Observer stranger;  // another program's window of the same title
    ASSERT_NE(stranger.Create("Other", "Call Log"), 0u);
    CMainFrame* f = Frame();
    // 1 means that a new window was opened, and 0 that the open one was shown again.
    EXPECT_EQ(f->ShowCallLog(), 1);
    ui::Wnd* first = f->callLogDialog;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->Handle(), stranger.Handle());
    EXPECT_TRUE(win::IsWindowVisible(first->Handle()));
    EXPECT_EQ(f->ShowCallLog(), 0);
    EXPECT_EQ(f->callLogDialog, first);
    // Setup, View Log brings the open one back, restored.
    first->ShowWindow(win::SW_MINIMIZE);
    EXPECT_TRUE(f->ChooseMenuItem(ID_SETUP_VIEW_LOG));
    EXPECT_EQ(f->callLogDialog, first);
    EXPECT_FALSE(win::IsIconic(first->Handle()));
    win::SendMessage(first->Handle(), win::WM_CLOSE, 0, 0);
    // The pointer is cleared when the window closes. The next ShowCallLog relies on that to open a
    // new window instead of using one that is gone.
    EXPECT_EQ(f->callLogDialog, nullptr);
    EXPECT_EQ(f->ShowCallLog(), 1);
    EXPECT_EQ(f->ShowDialerConfig(), 1);
    EXPECT_EQ(f->ShowDialerConfig(), 0);
}

}  // namespace
