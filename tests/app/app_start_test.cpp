// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialer_app.h"
#include "frame/messages.h"
#include "resources/resource_ids.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_fixtures.h"

namespace {

// Starts the process-wide application object inside the test process and checks what that leaves
// behind: the window class, the frame and its caption, the data folder's mode, the exit codes.
// Because theApp outlives a test, SetUp puts its command-line fields back and TearDown shuts it
// down. A start that gets as far as the log-in needs that dialog's answer queued beforehand, which
// StartCancellingTheLogIn does for a direct Start.
class AppStart : public qdtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Parsing a command line can set this flag but does not clear it, so a /H from an earlier
        // test could otherwise hide the frame here.
        theApp.startHidden = 0;
        theApp.parentWindow = {};
        theApp.cmdShow = win::SW_SHOWNORMAL;
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
    }
    // Every start asks for a log-in; these tests start without one.
    int StartCancellingTheLogIn(const char* line) {
        // The answer must be queued before Start, because the dialog comes up inside that call.
        dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
        return theApp.Start(line);
    }
    void TearDown() override {
        theApp.Shutdown();
        UiTest::TearDown();
    }
    ui::FrameWnd* Frame() const { return theApp.MainWnd(); }
};

TEST_F(AppStart, RegistersTheDialerClassAndCreatesItsWindowWithIt) {
    ASSERT_EQ(StartCancellingTheLogIn(""), 0);
    win::WindowClass cls;
    ASSERT_TRUE(win::GetClassInfo("DOVODIDO", &cls));
    EXPECT_EQ(cls.style, 0x000Bu);
    EXPECT_EQ(cls.icon, 2);
    EXPECT_EQ(cls.background, 6);
    ASSERT_NE(Frame(), nullptr);
    // Looking the window up by class alone shows that the frame was created with this class and
    // not with a default one.
    EXPECT_EQ(win::FindWindow("DOVODIDO", nullptr), Frame()->Handle());
    EXPECT_EQ(win::ApplicationTitle(), "Quillmont Dialer");
    EXPECT_EQ(Frame()->MenuTitles(), (std::vector<std::string>{"Set&up", "&Edit", "&Properties", "&Help"}));
}

TEST_F(AppStart, AClassAlreadyRegisteredCountsAsDone) {
    win::WindowClass cls;
    cls.name = "DOVODIDO";
    // The start's own registration now meets a duplicate name; it must carry on and still create
    // the frame.
    ASSERT_NE(win::RegisterClass(cls), 0);
    EXPECT_EQ(StartCancellingTheLogIn(""), 0);
    EXPECT_NE(Frame(), nullptr);
}

TEST_F(AppStart, FailedRegistrationEndsWithMinusOneAndShowsNothing) {
    // The forced failure serves one registration, so it is armed again before Run below. No log-in
    // answer is queued, since the start ends before asking.
    win::FailNextRegisterClass();
    EXPECT_EQ(theApp.Start("/H"), -1);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(win::TopLevelWindows().empty());

    win::FailNextRegisterClass();
    char name[] = "quillmont-dialer";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(theApp.Run(1, argv), -1);
    EXPECT_TRUE(win::TopLevelWindows().empty());
    EXPECT_TRUE(boxes->Shown().empty());
}

// Every start makes the data folder private, and one that is not the
// user's own is not used: the dialer names it in a box and does not start.
TEST_F(AppStart, EveryStartMakesTheDataFolderPrivateOrRefusesIt) {
    namespace fs = std::filesystem;
    const qdtest::TempFolder folder("qd-app-data");
    const fs::path dir = folder.Path();
    ::setenv("QD_DATA_DIR", dir.c_str(), 1);
    // All three modes grant something to the group or to others. Setting them with chmod avoids
    // the umask, which could narrow a mode given at creation.
    for (const mode_t open : {0777, 0755, 0710}) {
        SCOPED_TRACE(open);
        ASSERT_EQ(::chmod(dir.c_str(), open), 0);
        ASSERT_EQ(StartCancellingTheLogIn(""), 0);
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        // st_mode also carries the file type, so a folder's 040700 is masked down to 0700 before
        // the comparison.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        theApp.Shutdown();
    }
    if (::geteuid() == 0) {  // only root can give the folder away
        // Root could still change the mode of this folder, so the refusal has to come from its
        // owner and not from a failing chmod.
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        boxes->Expect("The data folder " + dir.string() + " belongs to another user.");
        EXPECT_EQ(theApp.Start(""), 1);
        EXPECT_TRUE(boxes->Done());
        EXPECT_EQ(Frame(), nullptr);
    }
    ::unsetenv("QD_DATA_DIR");
}

TEST_F(AppStart, StartsHiddenOnlyWithTheHiddenSwitch) {
    struct Case {
        const char* line;
        bool visible;
    };
    const Case cases[] = {{"", true}, {"/H", false}, {"-hide /P77", false}, {"/P77", true}, {"/Ldb/u/p", true}};
    for (const Case& c : cases) {
        // Parsing does not clear the flag, so the 1 set by the -hide row must not reach the /P77
        // row, which expects a visible frame.
        theApp.startHidden = 0;
        theApp.cmdShow = win::SW_SHOWNORMAL;
        ASSERT_EQ(StartCancellingTheLogIn(c.line), 0) << c.line;
        ASSERT_NE(Frame(), nullptr);
        EXPECT_EQ(win::IsWindowVisible(Frame()->Handle()), c.visible) << c.line;
        EXPECT_EQ(Frame()->Widget()->isVisible(), c.visible) << c.line;
        theApp.Shutdown();
        win::ResetForTests();
        ui::InstallHooks(false);
    }
}

TEST_F(AppStart, TheFrameHasAFixedSizeNoMaximiseBoxAndTheDocumentInItsCaption) {
    ASSERT_EQ(StartCancellingTheLogIn(""), 0);
    EXPECT_EQ(Frame()->Style() & (ui::WS_MAXIMIZEBOX | ui::WS_THICKFRAME), 0u);
    EXPECT_NE(Frame()->Style() & ui::WS_MINIMIZEBOX, 0u);
    QWidget* w = Frame()->Widget();
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(win::GetWindowText(Frame()->Handle()), "Quillmont Dialer - Unknown");
    EXPECT_EQ(w->windowTitle(), "Quillmont Dialer - Unknown");
}

TEST_F(AppStart, NewAndOpenNeverMakeASecondWindow) {
    ASSERT_EQ(StartCancellingTheLogIn(""), 0);
    ui::FrameWnd* frame = Frame();
    ui::Document* doc = frame->GetActiveDocument();
    EXPECT_TRUE(frame->TranslateAccelerator('N', ui::FCONTROL));
    EXPECT_TRUE(frame->TranslateAccelerator('O', ui::FCONTROL));
    EXPECT_TRUE(frame->TranslateAccelerator('S', ui::FCONTROL));
    // Comparing the whole list catches a second frame as well as a dialog left open; the pointer
    // checks below catch a frame or document replaced by a new one.
    EXPECT_EQ(win::TopLevelWindows(), std::vector<win::HWND>{frame->Handle()});
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(frame->GetActiveDocument(), doc);
}

TEST_F(AppStart, TheAboutBoxShowsIconNameAndVersion) {
    ASSERT_EQ(StartCancellingTheLogIn(""), 0);
    // These checks run while the dialog is up, so they are queued before the menu item opens it. A
    // failed ASSERT leaves only the lambda, not the test.
    dialogs->Expect(IDD_ABOUTBOX, win::IDOK, [](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "About Quillmont Dialer");
        QStringList texts;
        for (QLabel* l : d.Widget()->findChildren<QLabel*>()) texts << l->text();
        EXPECT_TRUE(texts.contains("Quillmont Dialer Version 7.2")) << texts.join('|').toStdString();
        ASSERT_NE(d.GetDlgItem(IDI_DIALER), nullptr);
        EXPECT_EQ(win::GetClassName(d.GetDlgItemHandle(IDI_DIALER)), "Static");
        EXPECT_EQ(ui::LoadImage(IDI_DIALER).size(), QSize(32, 32)) << "icon 158 is built in";
        ASSERT_NE(d.GetDlgItem(win::IDOK), nullptr);
        EXPECT_EQ(d.GetDlgItemText(win::IDOK), "OK");
    });
    EXPECT_TRUE(Frame()->ChooseMenuItem(ID_APP_ABOUT));
    // Confirms that the box came up; otherwise the checks in the lambda could have been skipped
    // unnoticed.
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(AppStart, TheMessageLoopRunsUntilTheFrameWindowIsDestroyed) {
    // Another program's window hears the dialer close exactly once: ending
    // the loop must not close the frame a second time.
    struct Listener : win::Window {
        int closings = 0;
        win::LRESULT WindowProc(win::UINT msg, win::WPARAM wp, win::LPARAM lp) override {
            if (msg == UWM_DIALER_CLOSING) ++closings;
            return win::Window::WindowProc(msg, wp, lp);
        }
    } main;
    ASSERT_NE(main.Create("Main", "main"), 0u);
    // Posted before the loop exists; runs from it.
    win::PostTask([] { win::SendMessage(win::FindWindow("DOVODIDO", nullptr), win::WM_CLOSE, 0, 0); });
    char name[] = "quillmont-dialer";
    char* argv[] = {name, nullptr};
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    // Run returns because the posted WM_CLOSE destroys the frame; if that did not end the loop,
    // the test would hang here.
    EXPECT_EQ(theApp.Run(1, argv), 0);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(win::FindWindow("DOVODIDO", nullptr), 0u);
    EXPECT_EQ(main.closings, 1);
}

}  // namespace
