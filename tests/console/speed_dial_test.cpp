// SPDX-License-Identifier: GPL-3.0-or-later
// The speed-dial panel beside the console and the Speed Dial Setup dialog,
// as a user works them.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/dialer_app.h"
#include "database/sql_cursor.h"
#include "database/sql_cursor_testing.h"
#include "dialogs/speed_dial_dlg.h"
#include "frame/frame_testing.h"
#include "tests/console/console_fixture.h"

namespace {

using qdtest::ConsoleTest;

// Checks speed dials from the stored text to the panel and back. Slots are stored as
// label~name~number~extension, loaded when the program starts, shown as columns of six buttons
// beside the console, and edited in the setup dialog. StartWithSlots stores the slots before
// starting; RunSpeedDialSetup opens the dialog and plays the user's part in it, using In, Show,
// TypeInto and TextOf. Tests then compare the frame's copy, the database and the panel, and some
// restart the program to read the slots back.
class SpeedDialTest : public ConsoleTest {
protected:
    void StartWithSlots(const std::vector<std::pair<int, std::string>>& stored) {
        for (const auto& [slot, value] : stored) Setting("SpeedDial" + std::to_string(slot), value);
        StartConfigured();
    }
    // Every panel button is as large as the Log button, so the expected layout is worked out from
    // it. The rectangle is in screen coordinates; the tests use its width and height.
    ui::Rect LogButtonSize() { return Console()->GetDlgItem(IDC_LOG)->GetWindowRect(); }
    // The setup dialog's controls, shown so that clicks and keys reach them.
    static QWidget* In(ui::Dialog& d, int id) {
        ui::Wnd* w = d.GetDlgItem(id);
        // This function returns a value, so it cannot use an ASSERT, which returns from the
        // function without one. A missing control is reported and comes back as null.
        EXPECT_NE(w, nullptr) << "no control " << id;
        return w ? w->Widget() : nullptr;
    }
    static void Show(ui::Dialog& d) {
        d.ShowWindow(win::SW_SHOW);
        d.Widget()->activateWindow();
        // Typed keys go to the active window, so the dialog has to be active before act begins.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.Widget()));
    }
    // Click into the field, select all of it (Ctrl+A) and type over it.
    static void TypeInto(ui::Dialog& d, int id, const std::string& text) {
        // The click gives the field the focus, which Type depends on, since it types into whatever
        // has the focus.
        Click(In(d, id));
        QTest::keyClick(In(d, id), Qt::Key_A, Qt::ControlModifier);
        Type(text);
    }
    static std::string TextOf(ui::Dialog& d, int id) { return d.GetDlgItemText(id); }
    // Opens Setup > SpeedDial; act is what the user does in the dialog,
    // which ends with the click on OK or Cancel.
    void RunSpeedDialSetup(std::function<void(ui::Dialog&)> act) {
        // Registered before the menu command, because the dialog opens and ends within that
        // command. Callers can therefore check the results as soon as this helper returns.
        dialogs->Expect(IDD_SPEED_DIAL_SETUP, 0, [act](ui::Dialog& d) {
            Show(d);
            act(d);
        });
        ASSERT_TRUE(Frame()->ChooseMenuItem(ID_SETUP_SPEED_DIAL));
        // Catches a menu command that was accepted but opened no dialog, in which case act would
        // never have run.
        EXPECT_TRUE(dialogs->Done());
    }
};

// ---------------------------------------------------------------- panel

TEST(SpeedDialPanel, ColumnsReachTheLastColumnWithALabel) {
    struct Case {
        std::vector<int> labelled;
        int columns;
    };
    // The count is the last labelled slot / 6 + 1, and 0 without labels. Slot 13 gives 13 / 6 + 1
    // = 3 columns, although the column between it and slot 0 has no label.
    const Case cases[] = {{{}, 0}, {{0}, 1}, {{5}, 1}, {{6}, 2}, {{7}, 2}, {{0, 13}, 3}, {{18}, 4}, {{23}, 4}};
    for (const Case& c : cases) {
        std::array<bool, kSpeedDialSlotCount> labelled{};
        for (int s : c.labelled) labelled[static_cast<std::size_t>(s)] = true;
        EXPECT_EQ(COperView::SpeedDialColumnCount(labelled), c.columns) << testing::PrintToString(c.labelled);
    }
}

TEST_F(SpeedDialTest, ThePanelShowsTheUsedColumnsAndWidensTheFrameByExactlyThem) {
    struct Case {
        std::vector<std::pair<int, std::string>> stored;
        int columns;
    };
    const Case cases[] = {
        {{}, 0},
        {{{7, "Seven~Pat~5550107~"}}, 2},
        {{{23, "Last~~5550123~9"}}, 4},
    };
    for (const Case& c : cases) {
        // Each case is a new start on the same database, so the slots of the case before must be
        // gone first; slot 7 would otherwise still be labelled in the last case.
        Sql({"delete from usersettings"});
        ForgetCursorLoginForTests();
        StartWithSlots(c.stored);
        COperView* console = Console();
        const ui::Rect log = LogButtonSize();
        const int w = log.Width(), h = log.Height();
        const ui::Rect k = console->KeypadFrameRect();
        const ui::Rect client = console->InitialClientRect();
        // The client area grows by the columns.
        const ui::Rect now = Frame()->GetClientRect();
        // There is one margin before each column and one after the last. Two columns add 2 * w + 3
        // * k.left, and even an empty panel adds one margin.
        EXPECT_EQ(now.Width(), client.Width() + c.columns * w + (c.columns + 1) * k.left) << c.columns;
        EXPECT_EQ(now.Height(), client.Height()) << c.columns;
        EXPECT_EQ(client.Width(), console->FormRect().Width());
        // Six buttons leave five gaps in the height that remains between the top and bottom
        // margins. The division drops the remainder, so up to 4 pixels are left over at the
        // bottom.
        const int gap = (client.Height() - 6 * h - 2 * k.top) / 5;
        for (int s = 0; s < 24; ++s) {
            ui::Button& button = console->SpeedDialButton(s);
            // Slots fill a column downwards before the next one starts. With two columns, slots 0
            // to 11 have a button, labelled or not.
            const bool shown = s / 6 < c.columns;
            // Slots beyond the last column have no window at all, rather than a hidden one, and
            // must be skipped before anything else is asked of the button.
            ASSERT_EQ(button.Handle() != 0, shown) << "slot " << s;
            if (!shown) continue;
            EXPECT_EQ(button.GetDlgCtrlID(), 2000 + s);
            ui::Rect r = button.GetWindowRect();
            console->ScreenToClient(&r);
            // Slot 7 is in column 1, row 1: one button and one margin to the right of the first
            // column, and one button and one gap below the top row.
            const int x = client.right + k.left + (s / 6) * (w + k.left);
            const int y = k.top + (s % 6) * (h + gap);
            EXPECT_EQ(r, (ui::Rect{x, y, x + w, y + h})) << "slot " << s;
            // Slot 7 has its label only in the two-column case; with four columns it is an unused
            // button like its neighbours. Slot 23 gets this far only in the four-column case.
            const bool labelled = (s == 7 && c.columns == 2) || s == 23;
            EXPECT_EQ(button.IsWindowEnabled(), labelled) << "slot " << s;
            EXPECT_EQ(button.GetWindowText(), labelled ? (s == 7 ? "Seven" : "Last") : "Unused") << "slot " << s;
        }
        // The running program has to be closed before the next case starts another one. The
        // console pointer is not valid after this, which is why each pass fetches it again.
        theApp.Shutdown();
    }
}

TEST_F(SpeedDialTest, AClickOnASlotShowsItAndDialsEvenWhenNotConfigured) {
    Setting("SpeedDial0", "Desk~Pat Doe~5550123~12");
    // No device configured: the dialer says so at start, Dial would ask.
    boxes->Expect("Dialer needs to be configured.");
    // Cancelling the device choice leaves the dialer running but not configured, which is the
    // state this test is about.
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL);
    ASSERT_EQ(Start(kLogin), 0);
    ASSERT_EQ(FrameTesting(Frame()).configured, 0u);
    Click(Console()->SpeedDialButton(0).Widget());
    Pump();
    // The one expected box was used up at start; the click on the slot must dial without a further
    // question.
    EXPECT_TRUE(boxes->Done()) << "no configuration question";
    ASSERT_EQ(sim->Calls().size(), 1u);
    EXPECT_EQ(sim->Calls()[0].dialed, "5550123") << "the extension is shown, not dialed";
    EXPECT_EQ(Text(IDC_NAME), "Pat Doe");
    EXPECT_EQ(Text(IDC_NUMBER), "5550123");
    EXPECT_EQ(Text(IDC_EXT), "12");
    // The origin stays 0 here, whereas dialing from the number list sets it to 1.
    EXPECT_EQ(FrameTesting(Frame()).callOrigin, 0) << "a speed dial leaves the origin as it was";
}

// ---------------------------------------------------------------- setup dialog

TEST_F(SpeedDialTest, TheDialogOpensOnSlotZeroAndLeavingASlotStoresIt) {
    StartWithSlots({{0, "Desk~Pat~5550100~1"}, {5, "Home~Ann~5550105~"}});
    RunSpeedDialSetup([](ui::Dialog& d) {
        EXPECT_EQ(TextOf(d, IDC_SETUP_LABEL), "Desk");
        EXPECT_EQ(TextOf(d, IDC_SETUP_NAME), "Pat");
        EXPECT_EQ(TextOf(d, IDC_SETUP_NUMBER), "5550100");
        EXPECT_EQ(TextOf(d, IDC_SETUP_EXT), "1");
        // The dialog's slot buttons have consecutive ids from 1027, so 1027 + 5 is the button of
        // slot 5.
        EXPECT_EQ(TextOf(d, 1027 + 5), "Home");
        EXPECT_EQ(TextOf(d, 1027 + 1), "") << "a free slot's button is blank";
        TypeInto(d, IDC_SETUP_LABEL, "Office");
        EXPECT_EQ(TextOf(d, 1027), "Desk") << "shown on the button only when the slot is left";
        // Choosing another slot does two things: it puts the edited texts into slot 0, whose
        // button then shows the new label, and it loads slot 5 into the fields.
        Click(In(d, 1027 + 5));
        EXPECT_EQ(TextOf(d, 1027), "Office");
        EXPECT_EQ(TextOf(d, IDC_SETUP_LABEL), "Home");
        EXPECT_EQ(TextOf(d, IDC_SETUP_NAME), "Ann");
        Click(In(d, win::IDCANCEL));
    });
    // Cancel: nothing changes, nothing is written, nothing said.
    EXPECT_EQ(FrameTesting(Frame()).speedDial[0][0], "Desk");
    // The new label had already reached slot 0 inside the dialog. The frame, the database and the
    // panel must all still have the old one, so the dialog edits a copy until OK.
    EXPECT_EQ(Stored("SpeedDial0"), "Desk~Pat~5550100~1");
    EXPECT_EQ(Console()->SpeedDialButton(0).GetWindowText(), "Desk");
}

TEST_F(SpeedDialTest, ClearThenOkEmptiesTheSlotAndRebuildsThePanelInPlace) {
    // Slot 7 keeps the second column in use after slot 3 is cleared, so the first pass changes a
    // button without changing the width. The second pass then removes the columns.
    StartWithSlots({{3, "Three~~5550103~"}, {7, "Seven~~5550107~"}});
    COperView* console = Console();
    const ui::Rect initial = console->InitialClientRect();
    const int w = LogButtonSize().Width();
    const int margin = console->KeypadFrameRect().left;
    // The user has moved the window: rebuilding keeps it there.
    ui::Rect moved = Frame()->GetWindowRect();
    // Offset takes a distance, not a position: subtracting the present corner puts the window at
    // 40, 30 with its size unchanged.
    moved.Offset(40 - moved.left, 30 - moved.top);
    Frame()->MoveWindow(moved);
    ASSERT_EQ(Frame()->GetWindowRect().left, 40);

    RunSpeedDialSetup([](ui::Dialog& d) {
        Click(In(d, 1027 + 3));
        Click(In(d, IDC_SETUP_CLEAR));
        EXPECT_EQ(TextOf(d, 1027 + 3), "") << "the button goes blank at once";
        EXPECT_EQ(TextOf(d, IDC_SETUP_NUMBER), "");
        Click(In(d, win::IDOK));
    });
    // A cleared slot is stored as four empty texts with their three separators; its row is not
    // deleted.
    EXPECT_EQ(Stored("SpeedDial3"), "~~~");
    EXPECT_EQ(FrameTesting(Frame()).speedDial[3][2], "");
    EXPECT_EQ(console->SpeedDialButton(3).GetWindowText(), "Unused");
    EXPECT_FALSE(console->SpeedDialButton(3).IsWindowEnabled());
    // Slot 7 still needs two columns, so the width is what it was at the start: two buttons and
    // three margins.
    EXPECT_EQ(Frame()->GetClientRect().Width(), initial.Width() + 2 * w + 3 * margin);

    // Clearing the last labelled slot removes its columns and narrows the frame.
    RunSpeedDialSetup([](ui::Dialog& d) {
        Click(In(d, 1027 + 7));
        Click(In(d, IDC_SETUP_CLEAR));
        Click(In(d, win::IDOK));
    });
    const ui::Rect now = Frame()->GetClientRect();
    // With no label left, the columns go and a single margin stays beside the form.
    EXPECT_EQ(now.Width(), initial.Width() + margin);
    EXPECT_EQ(now.Height(), initial.Height());
    EXPECT_EQ(Frame()->GetWindowRect().left, 40);
    EXPECT_EQ(Frame()->GetWindowRect().top, 30);
    EXPECT_EQ(console->SpeedDialButton(0).Handle(), 0u);
}

TEST_F(SpeedDialTest, ClearThenCancelChangesNothing) {
    StartWithSlots({{3, "Three~Al~5550103~4"}});
    RunSpeedDialSetup([](ui::Dialog& d) {
        Click(In(d, 1027 + 3));
        Click(In(d, IDC_SETUP_CLEAR));
        EXPECT_EQ(TextOf(d, 1027 + 3), "");
        // Moving to another slot after Clear is the harder case: the emptied slot 3 has been left,
        // and Cancel must still throw the change away.
        Click(In(d, 1027 + 0));
        Click(In(d, win::IDCANCEL));
    });
    EXPECT_EQ(FrameTesting(Frame()).speedDial[3][0], "Three");
    EXPECT_EQ(FrameTesting(Frame()).speedDial[3][3], "4");
    EXPECT_EQ(Stored("SpeedDial3"), "Three~Al~5550103~4");
    EXPECT_EQ(Console()->SpeedDialButton(3).GetWindowText(), "Three");
}

TEST_F(SpeedDialTest, OkStoresTheSlotBeingEditedAndRefusesTheSeparator) {
    StartConfigured();
    // The beep count runs on through the program's life, so only the difference from this point is
    // compared.
    const int beeps = win::BeepCount();
    RunSpeedDialSetup([](ui::Dialog& d) {
        Click(In(d, 1027 + 8));
        // "~" separates the stored texts: none of the fields takes it.
        TypeInto(d, IDC_SETUP_LABEL, "Front~Desk");
        TypeInto(d, IDC_SETUP_NAME, "Ann ~Smith");
        TypeInto(d, IDC_SETUP_NUMBER, "555~0188");
        TypeInto(d, IDC_SETUP_EXT, "~42");
        EXPECT_EQ(TextOf(d, IDC_SETUP_LABEL), "FrontDesk");
        EXPECT_EQ(TextOf(d, IDC_SETUP_NAME), "Ann Smith");
        EXPECT_EQ(TextOf(d, IDC_SETUP_NUMBER), "5550188");
        EXPECT_EQ(TextOf(d, IDC_SETUP_EXT), "42");
        // A pasted "~" goes the same way, and the caret stays in place.
        auto* number = qobject_cast<QLineEdit*>(In(d, IDC_SETUP_NUMBER));
        // The caret stands after "555" in 5550188. Of "~~9" only the 9 is taken, giving 55590188,
        // and the caret moves on by one to 4.
        number->setCursorPosition(3);
        number->insert(QStringLiteral("~~9"));
        EXPECT_EQ(number->text(), "55590188");
        EXPECT_EQ(number->cursorPosition(), 4);
        // Puts the typed number back, because the slot is compared as a whole after OK.
        number->setText(QStringLiteral("5550188"));
        // Each field stops at its limit, so that the slot reads back whole.
        TypeInto(d, IDC_SETUP_EXT, std::string(20, '7'));
        EXPECT_EQ(TextOf(d, IDC_SETUP_EXT), std::string(CSpeedDialDlg::kExtensionLimit, '7'));
        TypeInto(d, IDC_SETUP_EXT, "42");
        Click(In(d, win::IDOK));
    });
    // Four typed separators, one in each field, beep once each, and the insert with two of them
    // beeps once: 5. Each 7 past the extension limit adds one more.
    EXPECT_EQ(win::BeepCount() - beeps, 5 + 20 - static_cast<int>(CSpeedDialDlg::kExtensionLimit));
    // The 3 stands for the separators between the four texts. Raising a limit without enlarging
    // the read buffer stops the build here.
    static_assert(CSpeedDialDlg::kLabelLimit + CSpeedDialDlg::kNameLimit + CSpeedDialDlg::kNumberLimit +
                          CSpeedDialDlg::kExtensionLimit + 3 <=
                      CMainFrame::kSlotValueLimit,
                  "a full slot fits the read buffer");
    EXPECT_EQ(Stored("SpeedDial8"), "FrontDesk~Ann Smith~5550188~42");
    EXPECT_EQ(Console()->SpeedDialButton(8).GetWindowText(), "FrontDesk");

    // Read back at the next start as it was written.
    theApp.Shutdown();
    // Done before each restart in these tests, so that the second start logs in anew and reads the
    // slots from the database.
    ForgetCursorLoginForTests();
    StartConfigured();
    EXPECT_EQ(FrameTesting(Frame()).speedDial[8][1], "Ann Smith");
    EXPECT_EQ(FrameTesting(Frame()).speedDial[8][3], "42");
}

// The count is in characters, not bytes: the string may be one character of several UTF-8 bytes. A
// count of 0 or less gives an empty text.
std::string Times(int n, const std::string& character) {
    std::string out;
    for (int i = 0; i < n; ++i) out += character;
    return out;
}

// Types a text of any characters into the focused field, one key each.
void TypeText(const std::string& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Goes through UTF-16 units, which matches one key per character for the characters used here;
    // one outside the basic plane would be split into two keys.
    for (const QChar c : QString::fromStdString(text))
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    qdtest::ProcessEvents();
}

// The limits count characters: a field takes that many of any kind, and
// the slot reads back whole. A stored text already over its limit (an older
// slot) can be shortened or edited in place; only growth past the limit is
// refused, with a beep.
TEST_F(SpeedDialTest, FieldLimitsCountCharactersAndOnlyGrowthPastThemIsRefused) {
    // Characters of two and three bytes in UTF-8, so a limit that counted bytes would cut the
    // texts short and fail the comparisons.
    const std::string e = "\xC3\xA9", u = "\xC3\xBC", euro = "\xE2\x82\xAC";
    // Thirty characters are over the label limit from the start, standing for the older slot. The
    // setting is written directly, so the dialog's limits do not apply to it.
    StartWithSlots({{2, Times(30, e) + "~Ann~5550102~"}});
    struct Step {
        const char* what;
        std::function<void(QLineEdit*)> act;
        std::string label;
        int beeps;
    };
    // The steps build on each other: 30 characters become 29, one more is refused while still over
    // the limit, and swapping one for another is allowed since the length stays 29. The last step
    // starts afresh: 26 keys with 2 beeps leave 24, the limit.
    const Step steps[] = {
        {"Backspace at the end",
         [](QLineEdit* f) {
             // Takes away the selection made when the field got the focus. Otherwise Backspace
             // would delete the whole label and not its last character.
             f->end(false);
             QTest::keyClick(f, Qt::Key_Backspace);
         },
         Times(29, e), 0},
        {"a character more", [](QLineEdit*) { Type("x"); }, Times(29, e), 1},
        {"one character typed over one",
         [](QLineEdit* f) {
             f->setSelection(0, 1);
             Type("x");
         },
         "x" + Times(28, e), 0},
        {"typed over all, past the limit",
         [u](QLineEdit* f) {
             // The first key replaces all 29 old characters, so the length falls to 1 and the
             // label grows from there to the limit.
             f->selectAll();
             TypeText(Times(26, u));
         },
         Times(CSpeedDialDlg::kLabelLimit, u), 2},
    };
    // Capturing by reference is sound because the dialog is finished before RunSpeedDialSetup
    // returns, while steps and the texts still exist.
    RunSpeedDialSetup([&](ui::Dialog& d) {
        Click(In(d, 1027 + 2));
        auto* label = qobject_cast<QLineEdit*>(In(d, IDC_SETUP_LABEL));
        Click(label);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int beeps = win::BeepCount();
            step.act(label);
            EXPECT_EQ(TextOf(d, IDC_SETUP_LABEL), step.label);
            EXPECT_EQ(win::BeepCount() - beeps, step.beeps);
        }
        Click(In(d, IDC_SETUP_NAME));
        QTest::keyClick(In(d, IDC_SETUP_NAME), Qt::Key_A, Qt::ControlModifier);
        // One key more than the limit, so the last is refused. Each sign takes three bytes, which
        // makes this the longest text in bytes for the name.
        TypeText(Times(CSpeedDialDlg::kNameLimit + 1, euro));
        EXPECT_EQ(TextOf(d, IDC_SETUP_NAME), Times(CSpeedDialDlg::kNameLimit, euro));
        Click(In(d, win::IDOK));
    });
    // Read back whole at the next start.
    theApp.Shutdown();
    ForgetCursorLoginForTests();
    StartConfigured();
    // The over-long label has been replaced by one of exactly the limit, and the number, which was
    // not touched, must come back unchanged beside it.
    EXPECT_EQ(FrameTesting(Frame()).speedDial[2][0], Times(CSpeedDialDlg::kLabelLimit, u));
    EXPECT_EQ(FrameTesting(Frame()).speedDial[2][1], Times(CSpeedDialDlg::kNameLimit, euro));
    EXPECT_EQ(FrameTesting(Frame()).speedDial[2][2], "5550102");
}

}  // namespace
