// SPDX-License-Identifier: GPL-3.0-or-later
// Smoke test on a real X11 display (Xvfb): message boxes as the user sees
// them (the icon of their style, a caption that fits), and a fixed-size
// frame that offers no maximise button to the window manager. Run by
// run_xvfb.sh.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "tests/support/ui_fixtures.h"

using namespace ui;

namespace {

constexpr int kRes = 960;
// AddDialogTemplate registers the template under this id and EmptyForm hands the same id to
// FormView, so the two uses have to stay equal.
constexpr int kForm = 961;

// The window manager's motif hints of a window: flags, functions, decorations.
std::vector<unsigned long> MotifHints(QWidget* w) {
    QProcess p;
    // xprop asks the X server for the property, so the test sees what a window manager would read
    // and not merely the flags Qt holds. winId() gives the native window's number.
    p.start("xprop", {"-id", QString::number(w->winId()), "_MOTIF_WM_HINTS"});
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
    // function returns a vector.
    EXPECT_TRUE(p.waitForFinished(5000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    std::vector<unsigned long> values;
    const int eq = out.indexOf('=');
    // A window without the property prints no '=', which gives an empty vector. Callers must check
    // the size before they index.
    if (eq < 0) return values;
    // Output ending in "= 0x3, 0x2e, 0x3e" becomes {0x3, 0x2e, 0x3e}: base 16 accepts the 0x
    // prefix, and trimmed() drops the blank after each comma.
    for (const QString& part : out.mid(eq + 1).split(',')) values.push_back(part.trimmed().toULong(nullptr, 16));
    return values;
}

// Tested against the second value, the functions: 0x2e & 0x10 is 0, so maximising is not offered.
constexpr unsigned long kMwmFuncMaximize = 0x10;
// Tested against the third value, the decorations. It is a different bit from the function one, so
// the two can't be swapped.
constexpr unsigned long kMwmDecorMaximize = 0x40;

class X11Window : public qdtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in SetUp skips the test body, but gtest still runs TearDown.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
        // The layer's own message boxes, not the test script.
        win::SetPrompter(nullptr);
        ui::InstallHooks(true);
    }
    void TearDown() override {
        // Puts the scripted prompter back before the base class tears down, undoing SetUp in
        // reverse order.
        win::SetPrompter(boxes);
        UiTest::TearDown();
    }
};

TEST_F(X11Window, MessageBoxesShowTheIconOfTheirStyleAndTheWholeCaption) {
    struct Case {
        const char* name;
        win::UINT type;
        QMessageBox::Icon icon;
    } cases[] = {
        {"OK", win::MB_OK, QMessageBox::Warning},  // as the old platform: OK boxes warn
        {"OK and Cancel", win::MB_OKCANCEL, QMessageBox::Warning},
        {"Yes and No", win::MB_YESNO, QMessageBox::Question},
        {"hand", win::MB_OK | win::MB_ICONHAND, QMessageBox::Critical},
        {"question", win::MB_YESNO | win::MB_ICONQUESTION, QMessageBox::Question},
        {"exclamation", win::MB_YESNO | win::MB_ICONEXCLAMATION, QMessageBox::Warning},
        {"asterisk", win::MB_OK | win::MB_ICONASTERISK, QMessageBox::Information},
    };
    const std::string caption = "Quillmont Dialer";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // Has to be armed before the box opens, since MessageBox does not return until the box is
        // closed. The callback runs in the event loop of the open box.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->icon(), c.icon);
            // The icon value alone could be right while no picture is available to draw.
            EXPECT_FALSE(box->iconPixmap().isNull());
            EXPECT_EQ(box->windowTitle().toStdString(), caption);
            // Room for the caption in a title bar beside its buttons.
            QFont title = QApplication::font("QMdiSubWindowTitleBar");
            title.setBold(true);
            // Adds 120 pixels to the caption's width in bold: a caption 110 pixels wide needs a
            // box of at least 230.
            const int needed = QFontMetrics(title).horizontalAdvance(box->windowTitle()) + 120;
            EXPECT_GE(box->width(), needed);
            // Closes the box so that the MessageBox call below returns and the loop can go on to
            // the next case.
            box->done(QMessageBox::Ok);
        });
        win::MessageBox({}, "Dialer needs to be configured.", caption, c.type);
        // Fails the case if the callback never found a box, as its checks would then not have run.
        EXPECT_TRUE(seen);
    }
}

class FixedFrame : public FrameWnd {
public:
    explicit FixedFrame(UINT removed) : removed_(removed) {}
    bool PreCreateWindow(CreateStruct& cs) override {
        // Clears the bits before the base class reads the style; with WS_THICKFRAME alone, the
        // maximise box bit stays as it was.
        cs.style &= ~removed_;
        return FrameWnd::PreCreateWindow(cs);
    }

private:
    UINT removed_;
};

class EmptyForm : public FormView {
public:
    EmptyForm() : FormView(kForm) {}
};

TEST_F(X11Window, AFixedSizeFrameOffersNoMaximiseButton) {
    AddDialogTemplate(DialogTemplate{kForm, "", 120, 40, "MS Sans Serif", 8, kDlgChild, {}});
    struct Case {
        const char* name;
        UINT removed;
    } cases[] = {
        {"sizing border and maximise box removed", WS_THICKFRAME | WS_MAXIMIZEBOX},
        {"only the sizing border removed", WS_THICKFRAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Document doc;
        FixedFrame frame(c.removed);
        ASSERT_TRUE(frame.LoadFrame(kRes, &doc, [] { return std::make_unique<EmptyForm>(); }));
        frame.SetClientSize(300, 120);
        frame.InitialUpdateFrame(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.Widget()));
        EXPECT_FALSE(frame.Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Equal minimum and maximum sizes are how Qt expresses a window that can't be resized.
        EXPECT_EQ(frame.Widget()->minimumSize(), frame.Widget()->maximumSize());
        const std::vector<unsigned long> hints = MotifHints(frame.Widget());
        // Fatal, because the next checks read elements 1 and 2.
        ASSERT_GE(hints.size(), 3u);
        EXPECT_EQ(hints[1] & kMwmFuncMaximize, 0u);
        EXPECT_EQ(hints[2] & kMwmDecorMaximize, 0u);
        // Asked to show maximised, it shows at its size.
        frame.ShowWindow(win::SW_SHOWMAXIMIZED);
        // The window manager answers asynchronously, so a wrong change to maximised needs time to
        // arrive before the check.
        qdtest::ProcessEvents(100);
        EXPECT_FALSE(frame.Widget()->isMaximized());
    }
}

}  // namespace
