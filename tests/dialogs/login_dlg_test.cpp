// SPDX-License-Identifier: GPL-3.0-or-later
// The Log In dialog on a real SQLite file: filling itself from the command
// line, logging in at once, refusing empty fields, a wrong password shown by
// the cursor (never with the password), and the databases of a server.
#include <unistd.h>

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "database/sql_library.h"
#include "dialogs/login_dlg.h"
#include "platform/sqlclient/admin.h"
#include "resources/resources.h"
#include "tests/support/ui_fixtures.h"

namespace {

constexpr const char* kEmptyFields = "Please fill in the database name, username, and password.";

class LoginDlgTest : public qdtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LoadDialerResources();
        ForgetCursorLoginForTests();
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qd-login-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        // No configured servers but the ones a test writes.
        std::filesystem::path conf = dir_ / "databases.conf";
        std::ofstream(conf).close();
        ::setenv("QD_DATABASES_CONF", conf.c_str(), 1);
        sqlclient::SetDataDirectory(dir_.string());
        sqlclient::SetHashStrength(sqlclient::HashStrength::Minimum);
        ASSERT_EQ(sqlclient::CreateDatabase("qdtest"), 0);
        // The cursor sends the log-in in upper case.
        ASSERT_EQ(sqlclient::AddAccount("qdtest", "TESTER", "SECRET"), 0);
        ASSERT_EQ(DbInit(DbInitCallback), kDbOk);
    }
    void TearDown() override {
        EXPECT_EQ(DbShutdown(), kDbOk);
        sqlclient::SetDataDirectory("");
        ::unsetenv("QD_DATABASES_CONF");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ForgetCursorLoginForTests();
        UiTest::TearDown();
    }

    static void Fill(ui::Dialog& d, const std::string& db, const std::string& user, const std::string& pw) {
        d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->SetText(db);
        d.SetDlgItemText(CLoginDlg::IDC_USERNAME, user);
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, pw);
    }
    // What leaving the server field tells the dialog.
    static void LeaveServerField(ui::Dialog& d) {
        win::SendMessage(d.Handle(), win::WM_COMMAND, ui::MAKEWPARAM(CLoginDlg::IDC_SERVER, ui::EN_KILLFOCUS),
                         static_cast<win::LPARAM>(d.GetDlgItemHandle(CLoginDlg::IDC_SERVER)));
    }
    static std::vector<std::string> Entries(ui::Dialog& d) {
        auto* combo = d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE);
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetLBText(i));
        return entries;
    }
    bool TraceMentions(const std::string& text) const {
        for (const std::string& line : trace->Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
};

TEST_F(LoginDlgTest, CommandLinePiecesFillTheFields) {
    struct Case {
        const char* commandLine;
        const char* server;
        const char* database;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"/Sdbhost /Lqdtest/tester/secret", "dbhost", "qdtest", "tester", "secret"},
        {"/lqdtest/tester/secret /sdbhost", "dbhost", "qdtest", "tester", "secret"},
        {"/L /S", "", "", "", ""},                                        // two characters: nothing
        {"/Lold/a/b /Lqdtest/tester", "", "qdtest", "tester", ""},        // the later piece wins
        {"/Lqdtest//tester///secret", "", "qdtest", "tester", "secret"},  // empty parts skipped
        {"/Hx /P123 /Qfoo x", "", "", "", ""},                            // other pieces ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        CLoginDlg dlg(nullptr, c.commandLine);
        dialogs->Expect(IDD_LOGIN, win::IDCANCEL, [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_SERVER), c.server);
            EXPECT_EQ(static_cast<CLoginDlg&>(d).DatabaseText(), c.database);
            EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_USERNAME), c.user);
            EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), c.password);
        });
        EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
        EXPECT_TRUE(dialogs->Done());
    }
    // Without "/Login" nothing was tried, and Cancel remembers nothing.
    EXPECT_FALSE(CSqlCursor::LoginValid());
    EXPECT_FALSE(TraceMentions("Cursor"));
}

// A new user sees what the empty Server field means; the hint is no value.
TEST_F(LoginDlgTest, TheServerFieldStartsEmptyWithAHint) {
    CLoginDlg dlg(nullptr, "/Lqdtest/tester/secret");
    dialogs->Expect(IDD_LOGIN, win::IDOK, [](ui::Dialog& d) {
        auto* server = qobject_cast<QLineEdit*>(d.GetDlgItem(CLoginDlg::IDC_SERVER)->Widget());
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->text(), QString());
        EXPECT_EQ(server->placeholderText(), QStringLiteral("local or a server name"));
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_SERVER), "");
    });
    EXPECT_EQ(dlg.DoModal(), win::IDOK);
    EXPECT_EQ(dlg.server, "");
}

TEST_F(LoginDlgTest, AutoLoginInAnyCaseAndOrderLogsInWithoutAClick) {
    CLoginDlg dlg(nullptr, "/login /Lqdtest/tester/secret /Sdbhost");
    EXPECT_EQ(dlg.DoModal(), win::IDOK);  // no dialog for the script to answer
    EXPECT_TRUE(dialogs->Shown().empty());
    EXPECT_EQ(dlg.server, "dbhost");
    EXPECT_EQ(dlg.userName, "tester");
    EXPECT_TRUE(CSqlCursor::LoginValid());
    EXPECT_EQ(CSqlCursor::GetLoginDatabase(), "QDTEST");
    EXPECT_EQ(CSqlCursor::GetLoginUser(), "TESTER");
    // The test cursor was closed again; the caller makes its own.
    EXPECT_TRUE(trace->Contains("Cursor Successfully Disconnected.\n"));
}

TEST_F(LoginDlgTest, AnEmptyFieldIsRefusedWithoutConnecting) {
    struct Case {
        const char* database;
        const char* user;
        const char* password;
    };
    const Case cases[] = {{"", "tester", "secret"}, {"qdtest", "", "secret"}, {"qdtest", "tester", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + "/" + c.user + "/" + c.password);
        boxes->Expect(kEmptyFields, win::IDOK, "Quillmont Dialer", win::MB_OK);
        CLoginDlg dlg(nullptr, "");
        dialogs->Expect(IDD_LOGIN, win::IDCANCEL, [&](ui::Dialog& d) {
            Fill(d, c.database, c.user, c.password);
            d.PressButton(win::IDOK);
            EXPECT_FALSE(d.Ended());
            EXPECT_TRUE(d.GetDlgItem(win::IDOK)->IsWindowEnabled());
        });
        EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
        EXPECT_TRUE(boxes->Done());
    }
    EXPECT_FALSE(TraceMentions("Cursor"));
    EXPECT_FALSE(CSqlCursor::LoginValid());
}

// Records each message box with the state of the dialog's buttons and the
// wait cursor at that moment.
class WatchingPrompter : public win::Prompter {
public:
    struct Seen {
        std::string text;
        bool okEnabled;
        bool cancelEnabled;
        int waitDepth;
    };
    ui::Dialog* dialog = nullptr;
    std::vector<Seen> seen;
    int Ask(win::HWND, const std::string& text, const std::string&, win::UINT) override {
        seen.push_back({text, dialog->GetDlgItem(win::IDOK)->IsWindowEnabled(),
                        dialog->GetDlgItem(win::IDCANCEL)->IsWindowEnabled(), ui::WaitCursorDepth()});
        return win::IDOK;
    }
};

TEST_F(LoginDlgTest, AWrongPasswordIsShownByTheCursorAndTheDialogStaysOpenForAnotherTry) {
    WatchingPrompter watch;
    win::SetPrompter(&watch);
    CLoginDlg dlg(nullptr, "/Lqdtest/tester/wrongpass");
    dialogs->Expect(IDD_LOGIN, 0, [&](ui::Dialog& d) {
        watch.dialog = &d;
        d.PressButton(win::IDOK);
        EXPECT_FALSE(d.Ended());
        // Back to the state before the test, with the typed values.
        EXPECT_TRUE(d.GetDlgItem(win::IDOK)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(win::IDCANCEL)->IsWindowEnabled());
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
        EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), "wrongpass");
        // The password is the field to type again: it has the focus, all
        // of it selected, so typing replaces it.
        EXPECT_EQ(win::GetFocus(), d.GetDlgItemHandle(CLoginDlg::IDC_PASSWORD));
        auto* field = qobject_cast<QLineEdit*>(d.GetDlgItem(CLoginDlg::IDC_PASSWORD)->Widget());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->selectedText().toStdString(), "wrongpass");
        d.SetDlgItemText(CLoginDlg::IDC_PASSWORD, "secret");
        d.PressButton(win::IDOK);
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(dlg.DoModal(), win::IDOK);
    win::SetPrompter(boxes);

    ASSERT_EQ(watch.seen.size(), 1u);
    const WatchingPrompter::Seen& box = watch.seen[0];
    EXPECT_EQ(box.text.rfind("Database Error #401\n", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("QDTEST/TESTER"), std::string::npos) << box.text;
    // During the test connection both buttons were disabled under the wait cursor.
    EXPECT_FALSE(box.okEnabled);
    EXPECT_FALSE(box.cancelEnabled);
    EXPECT_GT(box.waitDepth, 0);
    EXPECT_TRUE(CSqlCursor::LoginValid());

    // The password is in no message and no trace, in either case.
    for (const char* secret : {"wrongpass", "WRONGPASS", "secret", "SECRET"}) {
        EXPECT_EQ(box.text.find(secret), std::string::npos) << secret;
        EXPECT_FALSE(TraceMentions(secret)) << secret;
    }
}

// A long database name pushes the password past the first 63 characters of
// the piece: it is still taken whole, so only the whole right password
// logs in.
TEST_F(LoginDlgTest, ALongLogInPieceIsTakenWhole) {
    const std::string db(31, 'd');  // "/L", 31, "/tester/": the password starts at 41
    ASSERT_EQ(sqlclient::CreateDatabase(db), 0);
    ASSERT_EQ(sqlclient::AddAccount(db, "TESTER", "SECRETABCDEFGHIJKLMNOP"), 0);
    ASSERT_EQ(sqlclient::AddAccount(db, "LONGPW", "SECRETABCDEFGHIJKLMNOPQRSTU"), 0);
    struct Case {
        const char* user;
        const char* password;
        bool logsIn;
    } cases[] = {
        {"tester", "secretabcdefghijklmnopWRONG", false},  // right for its first 22 characters only
        {"longpw", "secretabcdefghijklmnopqrstu", true},   // runs past the 63rd character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        ForgetCursorLoginForTests();
        CLoginDlg dlg(nullptr, "/Login /L" + db + "/" + c.user + "/" + c.password);
        if (!c.logsIn) {
            boxes->Expect("Database Error #401\nlog-in failed for user \"TESTER\"\n" + std::string(31, 'D') +
                          "/TESTER\n");
            dialogs->Expect(IDD_LOGIN, win::IDCANCEL,
                            [&](ui::Dialog& d) { EXPECT_EQ(d.GetDlgItemText(CLoginDlg::IDC_PASSWORD), c.password); });
        }
        EXPECT_EQ(dlg.DoModal(), c.logsIn ? win::IDOK : win::IDCANCEL);
        EXPECT_EQ(CSqlCursor::LoginValid(), c.logsIn);
        EXPECT_TRUE(boxes->Done());
        EXPECT_TRUE(dialogs->Done());
    }
}

// The list holds the databases of the server named, each once: the local
// server's (the field empty, or "local") from the start, and another
// server's once the field is left.
TEST_F(LoginDlgTest, TheListHoldsTheNamedServersDatabasesFromTheStart) {
    ASSERT_EQ(sqlclient::CreateDatabase("sales"), 0);
    CLoginDlg dlg(nullptr, "");
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL, [&](ui::Dialog& d) {
        const std::vector<std::string> local{"qdtest", "sales"};
        EXPECT_EQ(Entries(d), local) << "the local server's databases as the dialog opens";
        LeaveServerField(d);
        EXPECT_EQ(Entries(d), local) << "leaving the field again lists each once";
        // A server nobody configured: the list fails and is empty; nothing is shown.
        d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->SetText("typed");
        d.SetDlgItemText(CLoginDlg::IDC_SERVER, "nowhere");
        LeaveServerField(d);
        EXPECT_TRUE(Entries(d).empty());
        EXPECT_EQ(static_cast<CLoginDlg&>(d).DatabaseText(), "typed") << "the typed name stays";

        d.SetDlgItemText(CLoginDlg::IDC_SERVER, "local");
        LeaveServerField(d);
        EXPECT_EQ(Entries(d), local);
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
        // A picked name is the database the log-in uses.
        d.Item<ui::ComboBox>(CLoginDlg::IDC_DATABASE)->UserSelect(1);
        EXPECT_EQ(static_cast<CLoginDlg&>(d).DatabaseText(), "sales");
    });
    EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
    EXPECT_EQ(dlg.server, "local");
}

// A listed name longer than the field would name another database, or none,
// once cut: it is left out.
TEST_F(LoginDlgTest, ADatabaseNameTooLongForTheFieldIsLeftOutOfTheList) {
    const std::string fits(31, 'a'), tooLong(32, 'b');
    ASSERT_EQ(sqlclient::CreateDatabase(fits), 0);
    // No file has such a name; the configuration may still list one.
    std::ofstream(dir_ / "databases.conf") << "[" << tooLong << "]\nbackend = sqlite\n";
    CLoginDlg dlg(nullptr, "/Slocal");
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL, [&](ui::Dialog& d) {
        LeaveServerField(d);
        EXPECT_EQ(Entries(d), (std::vector<std::string>{fits, "qdtest"}));
    });
    EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
}

}  // namespace
