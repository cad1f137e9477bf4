// SPDX-License-Identifier: GPL-3.0-or-later
// The console form as a user works it: clicks on its buttons, fields and
// keypad, keys typed into its fields and on the numeric keypad.
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <map>

#include "app/dialer_app.h"
#include "database/sql_cursor.h"
#include "frame/frame_testing.h"
#include "frame/messages.h"
#include "platform/line/line.h"
#include "telephony/basic_tapi.h"
#include "tests/console/console_fixture.h"

namespace {

using qdtest::ConsoleTest;

// Works the running dialer through its console form and checks what a user would find: field
// texts, focus, the calls and tones on the simulated line. A test stores its settings, starts the
// program, acts through the fixture's clicks and keys, and calls Pump where the line has to catch
// up before its calls are read. State with no control of its own is read through FrameTesting. One
// test swaps in PressWatch as the clock to measure how long buttons stay down; the key geometry
// test needs no running program.
QLineEdit* LineEdit(QWidget* w) { return qobject_cast<QLineEdit*>(w); }

// ---------------------------------------------------------------- keypad

TEST(ConsoleKeypad, TwelveKeysSitInTheFrameByTheGapFormula) {
    // Keys are numbered from 0, left to right and then down, so key 4 is the middle of the second
    // row. Rectangles are left, top, right, bottom.
    struct Case {
        ui::Rect frame;
        int key;
        ui::Rect expected;
    };
    // Six gaps across are two at each side and one between neighbouring keys; seven down follow
    // the same pattern. Key 4 in the first frame starts at 7 + 2 * 4 + 37 + 4 = 56 across and 17 +
    // 2 * 4 + 37 + 4 = 66 down.
    const Case cases[] = {
        // 135 x 182: gaps of 4 across ((135 - 111) / 6) and 4 down ((182 - 148) / 7).
        {{7, 17, 142, 199}, 0, {15, 25, 52, 62}},
        {{7, 17, 142, 199}, 4, {56, 66, 93, 103}},
        {{7, 17, 142, 199}, 9, {15, 148, 52, 185}},
        {{7, 17, 142, 199}, 11, {97, 148, 134, 185}},
        // Too small for the keys: the gaps truncate toward zero, to -1.
        {{0, 0, 100, 140}, 0, {-2, -2, 35, 35}},
        {{0, 0, 100, 140}, 5, {70, 34, 107, 71}},
        // Exactly three and four keys: no gaps at all.
        {{10, 20, 121, 168}, 7, {47, 94, 84, 131}},
    };
    for (const Case& c : cases) EXPECT_EQ(COperView::KeypadKeyRect(c.frame, c.key), c.expected) << "key " << c.key;
}

TEST_F(ConsoleTest, TheKeypadIsBuiltInsideItsFrameWithFourBitmapsPerKey) {
    StartConfigured();
    COperView* console = Console();
    const ui::Rect k = console->KeypadFrameRect();
    // The frame must exceed three keys by four, or the gaps of the formula could turn negative and
    // the keys would overlap.
    EXPECT_GT(k.Width(), 3 * 37);
    EXPECT_GT(k.Height(), 4 * 37);
    for (int i = 0; i < 12; ++i) {
        ui::BitmapButton& key = console->KeypadButton(i);
        ASSERT_NE(key.Handle(), 0u) << i;
        // Each key owns a block of five ids: its control id, then its four bitmaps. Key 4 is
        // control 3020 with bitmaps 3021 to 3024.
        EXPECT_EQ(key.GetDlgCtrlID(), 3000 + 5 * i);
        ui::Rect r = key.GetWindowRect();
        // GetWindowRect answers in screen coordinates while KeypadKeyRect works in the console's
        // own, so the rectangle is converted before the two are compared.
        console->ScreenToClient(&r);
        EXPECT_EQ(r, COperView::KeypadKeyRect(k, i)) << i;
        EXPECT_TRUE(key.IsWindowVisible());
        EXPECT_EQ(key.Widget()->focusPolicy(), Qt::ClickFocus) << "not a tab stop";
        for (int state = 0; state < 4; ++state) {
            EXPECT_EQ(key.BitmapFor(state), 3001 + 5 * i + state);
            const QPixmap bitmap = ui::LoadImage(3001 + 5 * i + state);
            EXPECT_EQ(bitmap.deviceIndependentSize().toSize(), QSize(37, 37)) << 3001 + 5 * i + state;
        }
    }
}

// Drawn for the screen's device pixel ratio, so sharp on a high-density
// screen: the test runs again with QT_SCALE_FACTOR=2 (tests/console/CMakeLists.txt).
TEST_F(ConsoleTest, TheKeypadArtworkIsDrawnAtTheScreensPixelRatio) {
    StartConfigured();
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // The variable is set only for the scaled run. Without it the bitmaps are still checked
    // against whatever ratio the screen reports.
    if (const char* scale = std::getenv("QT_SCALE_FACTOR")) {
        EXPECT_EQ(ratio, std::atof(scale));
    }
    // A fractional ratio rounds up, so the artwork covers the whole key: 37 * 1.5 = 55.5 needs 56
    // pixels, and a ratio of 2 needs 74.
    const int pixels = static_cast<int>(std::ceil(37 * ratio));
    // Steps over the first bitmap id of each key, 3001, 3006 and so on to 3056; the inner loop
    // then reaches 3059 at the last key.
    for (int id = 3001; id <= 3059; id += 5) {
        for (int state = 0; state < 4; ++state) {
            const QPixmap bitmap = ui::LoadImage(id + state);
            EXPECT_EQ(bitmap.devicePixelRatio(), ratio) << id + state;
            EXPECT_EQ(bitmap.size(), QSize(pixels, pixels)) << id + state;
        }
    }
}

TEST_F(ConsoleTest, AKeypadDigitGoesIntoExtOnlyWhileExtHasTheFocus) {
    StartConfigured();
    // The frame drawn over the fields lets the click through to the field.
    ClickControl(IDC_EXT);
    EXPECT_TRUE(Control(IDC_EXT)->hasFocus());
    // Both fields are empty at this point, so the digit's place shows which field the console
    // chose. The second check catches a digit that lands in both.
    KeypadKey(5);
    EXPECT_EQ(Text(IDC_EXT), "5");
    EXPECT_EQ(Text(IDC_NUMBER), "");

    ClickControl(IDC_NUMBER);
    EXPECT_TRUE(Control(IDC_NUMBER)->hasFocus());
    KeypadKey(7);
    KeypadKey(0);
    EXPECT_EQ(Text(IDC_NUMBER), "70");
    EXPECT_EQ(Text(IDC_EXT), "5");

    // A click on a keypad key takes the focus from Ext: the key goes to Number.
    ClickControl(IDC_EXT);
    // ClickKeypad counts from 1, so this presses KeypadButton(4), the key for digit 5. The digit
    // is appended to the 70 already in Number and does not replace it.
    ClickKeypad(5);
    EXPECT_EQ(Text(IDC_NUMBER), "705");
    EXPECT_EQ(Text(IDC_EXT), "5");
    // The console keeps its own record of whether Ext has the focus. It has to follow the focus
    // away, or later keypad digits would still go to Ext.
    EXPECT_FALSE(Console()->extHasFocus);
}

TEST_F(ConsoleTest, AFieldSelectsAllItsTextWhenItGetsTheFocus) {
    StartConfigured();
    ClickControl(IDC_NAME);
    Type("Ann Smith");
    ClickControl(IDC_NUMBER);
    Type("5550123");
    // Coming back to a field that holds text is the case under test: the whole text is selected,
    // so the first letter typed next replaces "Ann Smith" instead of being added to it.
    ClickControl(IDC_NAME);
    EXPECT_EQ(LineEdit(Control(IDC_NAME))->selectedText(), "Ann Smith");
    Type("Pat");
    EXPECT_EQ(Text(IDC_NAME), "Pat");
    ClickControl(IDC_NUMBER);
    KeypadKey(9);  // the first key replaces the whole field too
    EXPECT_EQ(Text(IDC_NUMBER), "9");
}

TEST_F(ConsoleTest, EveryKeypadKeySendsItsToneOnlyDuringACall) {
    StartConfigured();
    // Fills Number in the order of the keys. The eleventh key is 0, between * and #, which is why
    // the text ends in "*0#".
    for (int k = 1; k <= 12; ++k) ClickKeypad(k);
    EXPECT_EQ(Text(IDC_NUMBER), "123456789*0#");
    Pump();
    EXPECT_TRUE(sim->Calls().empty()) << "no call: the keys only edit the field";

    // This click matters: it selects the twelve characters left from the keypad, so the typed
    // number replaces them. Otherwise they would be dialed along with it.
    ClickControl(IDC_NUMBER);
    Type("5550123");
    ClickControl(IDC_DIAL);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5550123");
    // Tones are sent only on a call, so the test stops here if the call is not connected; the
    // digit checks below would mean nothing.
    ASSERT_EQ(sim->Calls()[0].state, line::LINECALLSTATE_CONNECTED);
    for (int k = 1; k <= 12; ++k) ClickKeypad(k);
    EXPECT_EQ(sim->Calls()[0].digits, "123456789*0#");
    // The numeric keypad takes the same path as the mouse: its digit is added to the tones already
    // sent.
    KeypadKey(4);
    EXPECT_EQ(sim->Calls()[0].digits, "123456789*0#4");
}

// Samples, on every reading of the millisecond clock, which of the watched
// buttons are shown pressed; the clock moves one millisecond per reading.
class PressWatch : public win::Clock {
public:
    // Filled by the test, keyed by control id. The pointers are borrowed, so the buttons must
    // outlive the time this clock is installed.
    std::map<int, ui::Button*> buttons;
    // An id gets an entry only when its button is first seen pressed, so an empty map means that
    // no watched button was ever down at a reading.
    std::map<int, int> pressedMs;
    std::time_t Now() override { return 1700000000; }
    // Counts first and steps afterwards. Time moves only because it is read, so code that polls
    // the clock until a hold is over does finish, and each reading adds one millisecond to every
    // watched button that is down at that moment.
    std::uint32_t TickCount() override {
        for (auto& [id, button] : buttons)
            if (button->GetState()) ++pressedMs[id];
        return ++ticks_;
    }

private:
    std::uint32_t ticks_ = 0;
};

TEST_F(ConsoleTest, ShowKeypressesHoldsKeyedButtonsDownForItsTime) {
    StartConfigured();
    COperView* console = Console();
    PressWatch watch;
    // The two keypad entries use the key ids 3000 + 5 * i: index 4 is digit 5, and index 10 is
    // digit 0.
    watch.buttons = {{IDC_DIAL, console->Item<ui::Button>(IDC_DIAL)},
                     {IDC_CLEAR, console->Item<ui::Button>(IDC_CLEAR)},
                     {3020, &console->KeypadButton(4)},
                     {3050, &console->KeypadButton(10)}};
    // Installed after the start, so readings during startup are not sampled. The watch is a local
    // object and has to be replaced as the clock before this test returns.
    win::SetClock(&watch);
    // Off: nothing is held down.
    ClickControl(IDC_NUMBER);
    KeypadKey(5);
    EXPECT_TRUE(watch.pressedMs.empty());

    ASSERT_TRUE(Frame()->ChooseMenuItem(ID_PROPERTIES_SHOW_KEYPRESSES));
    // The setting holds the hold time itself, in milliseconds, and the sums expected below follow
    // from it.
    ASSERT_EQ(FrameTesting(Frame()).showKeyPresses, 100);
    KeypadKey(5);
    KeypadKey(0);
    // Return works the Dial button and Esc the Clear button, so each must show its press just as a
    // keypad key does.
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    ClickKeypad(5);  // a mouse click shows its own press, nothing more
    win::SetClock(&clock);
    // Each button is keyed once while the setting is on, giving 100 apiece. If the mouse click on
    // 5 were also held for the time, 3020 would show 200.
    const std::map<int, int> expected = {{3020, 100}, {3050, 100}, {IDC_DIAL, 100}, {IDC_CLEAR, 100}};
    EXPECT_EQ(watch.pressedMs, expected);
    for (auto& [id, button] : watch.buttons) EXPECT_FALSE(button->GetState()) << id;
    EXPECT_EQ(Text(IDC_NUMBER), "5") << "Esc cleared the field, then the click typed 5";
}

// ---------------------------------------------------------------- number list

TEST_F(ConsoleTest, SelectingANumberLineFillsNumberAndExt) {
    StartConfigured();
    struct Case {
        const char* line;
        const char* number;
        const char* ext;
    };
    // The number ends at a double space or at " x", whichever comes first. In the first line " x"
    // ends the number and "12" runs up to the double space; in "Box xtra" the double space comes
    // earlier, so the later " x" is ignored.
    const Case cases[] = {
        {"(612) 555-1234 x12  Main office", "(612) 555-1234", "12"},
        {"(612) 555-1234  Home", "(612) 555-1234", ""},
        {"6125550199", "", ""},                  // no double space: no number
        {"555-0100 x7", "555-0100", ""},         // an extension but no description
        {"555-0100  Box xtra", "555-0100", ""},  // " x" only inside the description
        {"555-0100 x  Desk", "555-0100", ""},    // an empty extension
    };
    COperView* console = Console();
    for (const Case& c : cases) console->AddNumberLine(c.line);
    auto* list = qobject_cast<QListWidget*>(Control(IDC_NUMBER_LIST));
    ASSERT_NE(list, nullptr);
    // The loop below uses the row as an index into cases, so a missing or extra row must stop the
    // test first.
    ASSERT_EQ(list->count(), 6);
    for (int i = 0; i < list->count(); ++i) {
        const Case& c = cases[i];
        // The item's rectangle is relative to the viewport; a row scrolled out of sight would put
        // the click outside it.
        list->scrollToItem(list->item(i));
        Click(list->viewport(), list->visualItemRect(list->item(i)).center());
        EXPECT_EQ(list->currentRow(), i) << c.line;
        // The rows run in order on the same fields. The third line has no number, so it also shows
        // that the number from the line before is cleared, not kept.
        EXPECT_EQ(Text(IDC_NUMBER), c.number) << c.line;
        EXPECT_EQ(Text(IDC_EXT), c.ext) << c.line;
    }
    // No line selected: nothing to parse.
    console->SendDlgItemMessage(IDC_NUMBER_LIST, ui::LB_SETCURSEL, static_cast<win::WPARAM>(-1), 0);
    // The last row left 555-0100 in Number, so blank fields after this call show that parsing
    // without a selection empties them.
    console->ParseNumberLine();
    EXPECT_EQ(Text(IDC_NUMBER), "");
    EXPECT_EQ(Text(IDC_EXT), "");
    Pump();
    EXPECT_TRUE(sim->Calls().empty()) << "selecting dials nothing";
}

TEST_F(ConsoleTest, DoubleClickingANumberLineDialsOnlyTheNumber) {
    // With 612 as the local area code, "(612) 555-1234" goes out as 5551234: the area code and the
    // punctuation are dropped.
    Setting("LocalAreaCode", "612");
    StartConfigured();
    Console()->AddNumberLine("(612) 555-1234 x12  Main office");
    auto* list = qobject_cast<QListWidget*>(Control(IDC_NUMBER_LIST));
    ASSERT_NE(list, nullptr);
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A user's double-click begins with a plain click, which selects the line and fills the fields
    // that the dialing then uses.
    Click(list->viewport(), at);
    DoubleClick(list->viewport(), at);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5551234") << "the extension is shown, not dialed";
    EXPECT_EQ(Text(IDC_EXT), "12");
    EXPECT_EQ(FrameTesting(Frame()).callOrigin, 1);
}

// ---------------------------------------------------------------- what the frame reads and shows

TEST_F(ConsoleTest, TheLogNumberAndNameComeFromTheFields) {
    StartConfigured();
    struct Case {
        const char* name;
        const char* number;
        const char* ext;
        const char* logNumber;
        const char* logName;
    };
    // An extension is joined to the number by "x" without a space, and left off with its "x" when
    // empty. An empty name becomes a fixed text, while an empty number stays empty.
    const Case cases[] = {
        {"", "555", "12", "555x12", "Name Unavailable"},
        {"Pat Doe", "555", "", "555", "Pat Doe"},
        {"", "", "", "", "Name Unavailable"},
    };
    for (const Case& c : cases) {
        // The cases share one window. Clear has to empty Name too, or "Pat Doe" would still be
        // there in the last case.
        ClickControl(IDC_CLEAR);
        for (auto [id, text] :
             {std::pair{IDC_NAME, c.name}, std::pair{IDC_NUMBER, c.number}, std::pair{IDC_EXT, c.ext}}) {
            ClickControl(id);
            if (text[0] != '\0') Type(text);
        }
        EXPECT_EQ(Console()->GetLogNumber(), c.logNumber);
        EXPECT_EQ(Console()->GetLogName(), c.logName);
    }
    Console()->ShowCallParty("Ann Smith", "6125550123", "");
    EXPECT_EQ(Text(IDC_NAME), "Ann Smith");
    EXPECT_EQ(Text(IDC_NUMBER), "6125550123");
    EXPECT_EQ(Text(IDC_EXT), "");
}

TEST_F(ConsoleTest, TheCaptionShowsTheUserAndLogIsOnlyForAUser) {
    // Refusing the login does not stop the program: it starts without a user, and Start still
    // returns 0.
    dialogs->Expect(IDD_LOGIN, win::IDCANCEL);
    ASSERT_EQ(Start(""), 0);
    EXPECT_EQ(win::GetWindowText(Frame()->Handle()), "Quillmont Dialer - Unknown");
    EXPECT_FALSE(Control(IDC_LOG)->isEnabled());
    ClickControl(IDC_LOG);
    EXPECT_EQ(FrameTesting(Frame()).callLogDialog, nullptr);

    // Logged in later with Setup > Log In: the user's name, the Log button
    // and the user's speed dials.
    Setting("ID", "0");
    // Written while the dialer is already running, so the label can reach the panel only if
    // logging in loads the user's slots again.
    Setting("SpeedDial0", "Desk~~5550100~");
    dialogs->Expect(IDD_LOGIN, win::IDOK, [](ui::Dialog& d) {
        d.Item<ui::ComboBox>(IDC_DATABASE)->SetText("demo");
        d.SetDlgItemText(IDC_USERNAME, "demo");
        d.SetDlgItemText(IDC_PASSWORD, "secret");
    });
    ASSERT_TRUE(Frame()->ChooseMenuItem(ID_SETUP_LOGIN));
    // The name was typed as "demo"; the caption shows it in capitals.
    EXPECT_EQ(win::GetWindowText(Frame()->Handle()), "Quillmont Dialer - DEMO");
    ASSERT_TRUE(Control(IDC_LOG)->isEnabled());
    EXPECT_EQ(Console()->SpeedDialButton(0).GetWindowText(), "Desk");
    ClickControl(IDC_LOG);
    ASSERT_NE(FrameTesting(Frame()).callLogDialog, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(FrameTesting(Frame()).callLogDialog->Handle()));
}

// ---------------------------------------------------------------- call buttons

TEST_F(ConsoleTest, DialClearAnswerAndExitDoTheirWork) {
    Setting("LocalAreaCode", "612");
    StartConfigured();
    ClickControl(IDC_NUMBER);
    Type("(612) 555-0188");
    ClickControl(IDC_EXT);
    Type("44");
    ClickControl(IDC_DIAL);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5550188") << "the Number as typed; the Ext is not dialed";

    Console()->AddNumberLine("5550100  Home");
    ClickControl(IDC_CLEAR);
    EXPECT_EQ(Text(IDC_NUMBER), "");
    EXPECT_EQ(Text(IDC_EXT), "");
    EXPECT_EQ(qobject_cast<QListWidget*>(Control(IDC_NUMBER_LIST))->count(), 0);
    // The first call has to be over before the next part, so that the incoming call finds a free
    // line and is not a second caller.
    ASSERT_TRUE(sim->FarHangUp(sim->Calls()[0].id));
    Pump();

    sim->SetOutcome(line::sim::Outcome::Ring);
    const line::DWORD incoming = sim->Ring(line::sim::Caller{"6125550123", "Pat"});
    Pump();
    ASSERT_NE(incoming, 0u);
    ClickControl(IDC_ANSWER);
    Pump();
    EXPECT_EQ(sim->FindCall(incoming)->state, line::LINECALLSTATE_CONNECTED);
    EXPECT_NE(FrameTesting(Frame()).currentCall, 0u);

    // Exit is the frame's close command: during a call it asks first.
    boxes->Expect("If you exit, the active call may get disconnected.\nAre you sure you want to exit now?", win::IDNO);
    ClickControl(IDC_EXIT);
    // Answering No must leave the dialer open. The test stops here if the frame is gone, since the
    // steps below need its controls.
    ASSERT_NE(Frame(), nullptr);
    // With the call ended, the second Exit has no question to ask and closes the window at once.
    // Nothing after it may use the console.
    ClickControl(IDC_HANG_UP);
    Pump();
    ClickControl(IDC_EXIT);
    EXPECT_EQ(Frame(), nullptr) << "the dialer closed";
}

TEST_F(ConsoleTest, HangUpEndsTheCallAndClearsTheFieldsEvenWithoutACall) {
    StartConfigured();
    ClickControl(IDC_NAME);
    Type("Pat");
    ClickControl(IDC_NUMBER);
    Type("5550123");
    // Drops what startup and typing have traced, so the count below covers the hang-up alone.
    trace->Clear();
    ClickControl(IDC_HANG_UP);
    EXPECT_EQ(trace->Count("MF: Call Idle.\n"), 1) << "the end of the call is handled once, at once";
    EXPECT_EQ(Text(IDC_NAME), "");
    EXPECT_EQ(Text(IDC_NUMBER), "");

    ClickControl(IDC_NUMBER);
    Type("5550123");
    ClickControl(IDC_DIAL);
    Pump();
    ASSERT_EQ(sim->Calls().size(), 1u);
    ASSERT_NE(FrameTesting(Frame()).currentCall, 0u);
    ClickControl(IDC_EXT);
    Type("9");
    ClickControl(IDC_HANG_UP);
    // Checked before Pump on purpose: the frame lets go of the call and clears the fields within
    // the click, without waiting for the line to report idle.
    EXPECT_EQ(FrameTesting(Frame()).currentCall, 0u);
    EXPECT_EQ(Text(IDC_NUMBER), "");
    EXPECT_EQ(Text(IDC_EXT), "");
    Pump();
    EXPECT_EQ(sim->Calls()[0].state, line::LINECALLSTATE_IDLE);
    // The telephony side gives up its call handle only by the time the line's own messages have
    // been handled, hence the check after Pump.
    EXPECT_EQ(FrameTesting(Frame()).tapi->hCall, 0u);
}

}  // namespace
