// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest-spi.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/ui_fixtures.h"

using namespace ui;
using win::HIWORD;
using win::SendMessage;

namespace {

// Test resources: a form, a small modal dialog, a menu and accelerators.
constexpr int kForm = 900;
constexpr int kAsk = 901;
// One id names both the menu and the accelerator table, as LoadFrame takes a single resource
// number.
constexpr int kRes = 902;
constexpr UINT kCmdToggle = 100, kCmdEnabled = 101, kCmdCopy = ID_EDIT_COPY, kCmdPad5 = 4005, kCmdEnter = 4010,
               kCmdClear = 1022;

// Run by SetUp before each test. Positions and sizes in the templates are dialog units, not
// pixels, and labels use the id -1 because no test looks them up.
void AddTestResources() {
    AddDialogTemplate(DialogTemplate{kForm,
                                     "",
                                     200,
                                     120,
                                     "MS Sans Serif",
                                     8,
                                     kDlgChild,
                                     {
                                         {Kind::Static, -1, "&Name:", 4, 6, 30, 8, kRight},
                                         {Kind::Edit, 10, "", 40, 4, 80, 12, kAutoHScroll},
                                         {Kind::Edit, 11, "", 40, 20, 80, 12, kAutoHScroll},
                                         {Kind::ListBox, 12, "", 4, 36, 120, 40, kNotify | kUseTabStops | kVScroll},
                                         {Kind::ComboDropList, 13, "", 130, 4, 60, 40, 0},
                                         {Kind::ComboDropDown, 14, "", 130, 20, 60, 40, kSort},
                                         {Kind::Radio, 20, "&One", 130, 40, 40, 10, kGroup},
                                         {Kind::Radio, 21, "&Two", 130, 52, 40, 10, 0},
                                         {Kind::Radio, 22, "T&hree", 130, 64, 40, 10, 0},
                                         {Kind::CheckBox, 23, "&Check", 130, 78, 40, 10, 0},
                                         {Kind::DefButton, 30, "&Go", 4, 90, 40, 14, 0},
                                         {Kind::WhiteFrame, 31, "", 60, 80, 40, 30, 0},
                                     }});
    AddDialogTemplate(DialogTemplate{kAsk,
                                     "Ask",
                                     120,
                                     50,
                                     "MS Sans Serif",
                                     8,
                                     kDlgModal,
                                     {
                                         {Kind::Edit, 10, "", 4, 4, 80, 12, 0},
                                         {Kind::DefButton, 1, "&OK", 4, 30, 40, 14, 0},
                                         {Kind::Button, 2, "&Cancel", 50, 30, 40, 14, 0},
                                     }});
    // The empty entry between Toggle and Enabled is a separator and takes a place of its own, so
    // Enabled is the action at index 2 of the File menu.
    AddMenu(MenuTemplate{kRes,
                         {{"&File", 0, {{"&Toggle", kCmdToggle, {}}, {}, {"&Enabled", kCmdEnabled, {}}}},
                          {"&Edit", 0, {{"&Copy\tCtrl+C", kCmdCopy, {}}}}}});
    // Only keypad 5 is listed among the digits. The keyboard test relies on keypad 7 having no
    // entry, and on plain keys (flag 0) and Ctrl+C being told apart by the first field.
    AddAccelerators(AccelTable{kRes,
                               {{FCONTROL, 'C', kCmdCopy},
                                {0, VK_NUMPAD0 + 5, kCmdPad5},
                                {0, VK_RETURN, kCmdEnter},
                                {0, VK_ESCAPE, kCmdClear}}});
}

// A form with fields for every kind of exchange.
class TestForm : public FormView {
public:
    TestForm() : FormView(kForm) {}
    std::string name, other, line, dropText;
    // In pick and radio, -1 stands for nothing chosen. radio is an index within the group, not a
    // control id: 2 means the button with id 22.
    int listIndex = -1, pick = -1, radio = -1, check = 0;
    std::vector<UINT> commands;         // routed commands that reached the view
    std::vector<WPARAM> notifications;  // WM_COMMAND from its controls
    // Called after the notification has been recorded and while the control is still sending it,
    // so a test can change the control from inside the event.
    std::function<void(WPARAM)> onNotify;
    bool toggled = false;

    // Serves both directions: UpdateData(false) carries the fields to the controls and
    // UpdateData(true) reads them back. Radio is given only the first id of its group, 20, and
    // covers 21 and 22 through the index.
    void DoDataExchange(DataExchange& dx) override {
        dx.Text(10, name);
        dx.Text(11, other);
        dx.ListText(12, line);
        dx.ComboIndex(13, pick);
        dx.ComboText(14, dropText);
        dx.Radio(20, radio);
        dx.Check(23, check);
    }
    // Copy and Enabled are refused here, which leaves Copy to the frame. Toggle also flips the
    // flag that OnUpdateCmdUI shows as the check mark, so the effect of a routed command can be
    // seen in the menu.
    bool OnCmdMsg(UINT id) override {
        if (id != kCmdToggle && id != kCmdPad5 && id != kCmdEnter && id != kCmdClear) return false;
        commands.push_back(id);
        if (id == kCmdToggle) toggled = !toggled;
        return true;
    }
    bool OnUpdateCmdUI(CmdUI& cmd) override {
        if (cmd.Id() != kCmdToggle) return false;
        cmd.SetCheck(toggled);
        return true;
    }

protected:
    // A nonzero lParam marks a message from a control. Menu and accelerator commands carry zero
    // and must go on to the base class, or they would never be routed to OnCmdMsg.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam != 0) {
            notifications.push_back(wParam);
            if (onNotify) onNotify(wParam);
            return true;
        }
        return FormView::OnCommand(wParam, lParam);
    }
};

// A frame whose Copy command goes to the focus window, enabled only while
// the focus is in an edit, and whose "Enabled" item follows a flag.
class TestFrame : public FrameWnd {
public:
    bool enabled = false;
    int copies = 0;
    // Copy counts as handled even when no window has the focus; the counter then rises and no
    // message is sent. The text itself is copied by the focus window in answer to WM_COPY, not by
    // the frame.
    bool OnCmdMsg(UINT id) override {
        if (id == kCmdCopy) {
            ++copies;
            if (HWND f = win::GetFocus()) win::SendMessage(f, win::WM_COPY, 0, 0);
            return true;
        }
        return false;
    }
    // The rules are worked out afresh on each call, from the flag and from the class of the
    // current focus window. Returning false leaves the item to others, as with Toggle, which the
    // view answers.
    bool OnUpdateCmdUI(CmdUI& cmd) override {
        if (cmd.Id() == kCmdEnabled) {
            cmd.Enable(enabled);
            return true;
        }
        if (cmd.Id() == kCmdCopy) {
            cmd.Enable(win::GetClassName(win::GetFocus()) == kEditClass);
            return true;
        }
        return false;
    }
};

// Tests that need a window call MakeFrame themselves; in the others frame and form stay null. The
// dialog tests use the script object that the base fixture provides.
class UiLayer : public qdtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        AddTestResources();
    }
    // A shown, active frame holding a TestForm.
    void MakeFrame() {
        frame = std::make_unique<TestFrame>();
        // The factory lets the frame create its own view, so the form is fetched afterwards with
        // GetActiveView. form is a plain pointer into the frame and must not be used once the
        // frame is gone.
        ASSERT_TRUE(frame->LoadFrame(kRes, &doc, [] { return std::make_unique<TestForm>(); }));
        form = dynamic_cast<TestForm*>(frame->GetActiveView());
        ASSERT_NE(form, nullptr);
        frame->InitialUpdateFrame(true);
        frame->Widget()->activateWindow();
        // Qt reports keyboard focus only inside the active window, so the tests that set focus or
        // send keys depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame->Widget()));
    }
    void TearDown() override {
        // Reset by hand because members are destroyed only after TearDown has returned, and the
        // frame has to go before the base fixture cleans up.
        frame.reset();
        UiTest::TearDown();
    }
    // Gives the Qt widget behind a control, for synthetic input. It needs MakeFrame to have run
    // and an id that exists, since GetDlgItem returns null for an unknown one.
    QWidget* W(int id) { return form->GetDlgItem(id)->Widget(); }

    // Declared before frame so that it outlives it: the frame is loaded with a pointer to this
    // document.
    Document doc;
    std::unique_ptr<TestFrame> frame;
    TestForm* form = nullptr;
};

TEST_F(UiLayer, ControlsSitAtTheirDialogUnitsInPixelsOfTheTemplateFont) {
    MakeFrame();
    // A horizontal dialog unit is a quarter of u.x and a vertical one an eighth of u.y. With u.x =
    // 6, for example, x = 40 lands at pixel 60.
    BaseUnits u = form->Units();
    // DejaVu Sans 8 pt: a font that renders (no box glyphs) gives base
    // units near those of the original dialog font, not double them.
    EXPECT_GE(u.x, 5);
    EXPECT_LE(u.x, 8);
    EXPECT_GE(u.y, 11);
    EXPECT_LE(u.y, 15);
    // Rect holds edges, not sizes: the edit at 40, 4 with size 80 by 12 has its right edge at 120
    // and its bottom at 16. QRect below takes width and height, hence the conversion.
    Rect edit = form->MapDialogRect(Rect{40, 4, 120, 16});
    EXPECT_EQ(W(10)->geometry(), QRect(edit.left, edit.top, edit.Width(), edit.Height()));
    EXPECT_EQ(edit.left, MulDiv(40, u.x, 4));
    EXPECT_EQ(edit.top, MulDiv(4, u.y, 8));
    // Every control has its window, class and id.
    EXPECT_EQ(win::GetClassName(form->GetDlgItemHandle(10)), kEditClass);
    EXPECT_EQ(win::GetClassName(form->GetDlgItemHandle(12)), kListBoxClass);
    EXPECT_EQ(win::GetClassName(form->GetDlgItemHandle(30)), kButtonClass);
    EXPECT_EQ(win::GetParent(form->GetDlgItemHandle(10)), form->Handle());
    // An id that no control has gives null rather than some default object.
    EXPECT_EQ(form->GetDlgItem(99), nullptr);
}

TEST_F(UiLayer, DataExchangeRoundTripOnAnOffscreenForm) {
    MakeFrame();
    auto* list = form->Item<ListBox>(12);
    auto* drop = form->Item<ComboBox>(13);
    auto* combo = form->Item<ComboBox>(14);
    list->AddString("555-1234 x12  Main office");
    list->AddString("555-9876  Home");
    // Control 13 has no sort flag, so the entries keep this order and index 1 is Date. Control 14
    // has kSort and holds alpha, mid, zeta.
    for (const char* s : {"Name", "Date", "Phone"}) drop->AddString(s);
    for (const char* s : {"zeta", "alpha", "mid"}) combo->AddString(s);
    EXPECT_EQ(combo->GetLBText(0), "alpha") << "a sorted combo sorts what it is given";
    EXPECT_EQ(drop->GetCurSel(), static_cast<int>(CB_ERR)) << "adding entries selects nothing";

    // Showing: fields to controls.
    form->name = "Ann O'Neil";
    // Matching is by prefix: row 0 begins with 555-1 and fails, row 1 begins with 555-98 and is
    // selected.
    form->line = "555-98";  // the first line that begins with it
    form->pick = 1;
    // Not one of the entries: a drop-down combo shows free text, whereas the drop list above is
    // set by index.
    form->dropText = "typed";
    // Index 2 in the group that starts at 20 is button 22; the others in the group are cleared.
    form->radio = 2;
    form->check = 1;
    ASSERT_TRUE(form->UpdateData(false));
    EXPECT_EQ(static_cast<QLineEdit*>(W(10))->text(), "Ann O'Neil");
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(drop->GetText(), "Date");
    EXPECT_EQ(combo->GetText(), "typed");
    EXPECT_EQ(form->Item<Button>(22)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(form->Item<Button>(20)->GetCheck(), BST_UNCHECKED);

    // A line nothing begins with leaves the selection as it was.
    form->line = "999";
    // Neither row begins with 999, so row 1, selected above, stays selected.
    form->UpdateData(false);
    EXPECT_EQ(list->GetCurSel(), 1);

    // The user changes the controls; reading gives the new values.
    QTest::keyClicks(W(11), "typed by hand");
    // Pressing button 20 releases 22, so the radio index read back is 0.
    form->Item<Button>(20)->Click();
    // The User... calls stand in for what a person does with the list, in contrast to SetCurSel,
    // which is the program's own change.
    list->UserSelect(0);
    drop->UserSelect(2);
    // The box was checked by UpdateData(false) above, so this click clears it and check reads back
    // as 0.
    form->Item<Button>(23)->Click();
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(form->other, "typed by hand");
    EXPECT_EQ(form->radio, 0);
    EXPECT_EQ(form->line, "555-1234 x12  Main office");
    EXPECT_EQ(form->pick, 2);
    EXPECT_EQ(form->check, 0);
    // A field whose control nobody touched must survive the trip to the control and back
    // unchanged.
    EXPECT_EQ(form->name, "Ann O'Neil");

    // No selection reads as an empty line.
    list->SetCurSel(-1);
    form->UpdateData(true);
    EXPECT_EQ(form->line, "");
}

TEST_F(UiLayer, ControlsNotifyTheirParentAndAnswerTheirMessages) {
    MakeFrame();
    HWND list = form->GetDlgItemHandle(12);
    const char* lines[] = {"b\tsecond", "a\tfirst"};
    // Position -1 appends and position 0 inserts in front, so the later line becomes row 0: a,
    // tab, first, which is 7 characters. Row 1 is b, tab, second.
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(lines[0]));
    SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(lines[1]));
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 7);
    // Only rows 0 and 1 exist, so asking for row 5 gives the error value, not a length of 0.
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 5, 0), LB_ERR);

    // Text copied into a caller's buffer never goes past the size it gives;
    // a request without a size (an index alone) is refused.
    HWND drop = form->GetDlgItemHandle(13);
    SendMessage(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Extension 123"));
    HWND name = form->GetDlgItemHandle(10);
    SendMessage(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Ann O'Neil"));
    // One request for text and its expected outcome. An empty text means that a terminator was
    // written; null means that the buffer was left alone.
    struct Get {
        HWND to;
        UINT msg;
        WPARAM wParam;
        LRESULT result;
        const char* text;  // null: nothing written
    };
    // For list and combo requests the low word is the row and the high word the buffer size,
    // terminator included. MAKEWPARAM(1, 4) therefore yields three characters of row 1, and size 1
    // has room for the terminator only. WM_GETTEXT uses the whole wParam as its size: 4 gives Ann.
    const Get gets[] = {
        {list, LB_GETTEXT, MAKEWPARAM(0, 8), 7, "a\tfirst"},
        {list, LB_GETTEXT, MAKEWPARAM(1, 4), 3, "b\ts"},
        {list, LB_GETTEXT, MAKEWPARAM(1, 1), 0, ""},
        {list, LB_GETTEXT, 1, LB_ERR, nullptr},
        {list, LB_GETTEXT, MAKEWPARAM(2, 8), LB_ERR, nullptr},
        {drop, CB_GETLBTEXT, MAKEWPARAM(0, 8), 7, "Extensi"},
        {drop, CB_GETLBTEXT, 0, CB_ERR, nullptr},
        {drop, CB_GETLBTEXT, MAKEWPARAM(1, 8), CB_ERR, nullptr},
        {name, WM_GETTEXT, 4, 3, "Ann"},
        {name, WM_GETTEXT, 0, 0, nullptr},
        {drop, WM_GETTEXT, 8, 0, ""},  // a drop list with nothing selected
    };
    for (const Get& g : gets) {
        char buffer[16];
        // Filled with a marker that occurs in none of the expected texts, so a stray write
        // anywhere in the 16 bytes shows.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(SendMessage(g.to, g.msg, g.wParam, reinterpret_cast<LPARAM>(buffer)), g.result)
            << std::hex << g.msg << " " << g.wParam;
        if (g.text) {
            EXPECT_STREQ(buffer, g.text) << std::hex << g.msg << " " << g.wParam;
        }
        // First byte that must still hold the marker. For MAKEWPARAM(1, 4) bytes 4 to 15 are
        // checked; where nothing may be written the check starts at 0 and covers the whole buffer.
        std::size_t size = g.text ? (g.msg == WM_GETTEXT ? g.wParam : HIWORD(g.wParam)) : 0;
        for (std::size_t i = size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "written past the buffer: " << std::hex << g.msg << " " << g.wParam;
    }
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, MAKEWPARAM(0, 8), 0), LB_ERR) << "no buffer";
    const int stops[] = {120, 190, 270};
    // The wParam is the number of stops. They are given in dialog units and kept as pixels: with
    // u.x = 6, a stop at 120 becomes 180.
    SendMessage(list, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
    BaseUnits u = form->Units();
    EXPECT_EQ(form->Item<ListBox>(12)->TabStopPixels(),
              (std::vector<int>{MulDiv(120, u.x, 4), MulDiv(190, u.x, 4), MulDiv(270, u.x, 4)}));

    // Programmatic changes do not notify; the user's do.
    form->notifications.clear();
    SendMessage(list, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(form->notifications.empty());
    // Row 1 was selected by message just before, so a double click on row 0 changes the selection
    // first and is then reported as a double click. Both notifications are expected, in that
    // order.
    form->Item<ListBox>(12)->UserDoubleClick(0);
    form->Item<Button>(30)->Click();
    // Each wParam packs the control id in the low word and the notification code in the high word.
    EXPECT_EQ(form->notifications, (std::vector<WPARAM>{MAKEWPARAM(12, LBN_SELCHANGE), MAKEWPARAM(12, LBN_DBLCLK),
                                                        MAKEWPARAM(30, BN_CLICKED)}));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Emptying the list drops its selection too; row 0 was selected until then.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

    // Edits: selection and replacement by message; the focus notifications.
    HWND edit = form->GetDlgItemHandle(10);
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12345"));
    // The end of the range is exclusive: 1 to 3 covers the characters 2 and 3 of 12345, and
    // replacing them with x gives 1x45.
    SendMessage(edit, EM_SETSEL, 1, 3);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(win::GetWindowText(edit), "1x45");
    // From 0 to -1 selects the whole text, so the replacement leaves only the 5.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("5"));
    EXPECT_EQ(form->GetDlgItemText(10), "5");
    // Focus is parked on the button before the record is cleared, so that edit 10 really gains the
    // focus in the next step and has a notification to send.
    W(30)->setFocus();
    form->notifications.clear();
    W(10)->setFocus();
    W(11)->setFocus();
    // Only the focus codes are kept, so that other notifications from the controls cannot disturb
    // the comparison.
    std::vector<WPARAM> focus;
    for (WPARAM n : form->notifications)
        if (HIWORD(n) == EN_SETFOCUS || HIWORD(n) == EN_KILLFOCUS) focus.push_back(n);
    // Losing the focus is reported before the next edit gains it. There is no loss for 11, which
    // still has the focus at the end.
    EXPECT_EQ(focus, (std::vector<WPARAM>{MAKEWPARAM(10, EN_SETFOCUS), MAKEWPARAM(10, EN_KILLFOCUS),
                                          MAKEWPARAM(11, EN_SETFOCUS)}));
}

TEST_F(UiLayer, ManyLinesGoInAtOnceAndAnEditTakesNoMoreThanItsLimit) {
    MakeFrame();
    auto* list = form->Item<ListBox>(12);
    list->AddString("first");
    form->notifications.clear();
    // The result is the number of lines afterwards, one already there plus three added, not the
    // index of the last line.
    EXPECT_EQ(list->AddStrings({"b\tx", "a\ty", "c\tz"}), 4);
    EXPECT_EQ(list->GetText(1), "b\tx");
    EXPECT_EQ(list->GetText(3), "c\tz");  // in the order given: the list does not sort
    // Adding many lines is the program's change, so the parent hears nothing.
    EXPECT_TRUE(form->notifications.empty());

    auto* edit = form->Item<Edit>(10);
    edit->SetText("123456789");
    // The limit applies in each way text can arrive: what is already there is cut, typing stops
    // after five characters, and a later SetText is cut to its first five.
    SendMessage(edit->Handle(), EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(edit->GetText(), "12345");  // cut at once
    edit->SetText("");
    QTest::keyClicks(W(10), "abcdefgh");
    EXPECT_EQ(edit->GetText(), "abcde");
    edit->SetText("vwxyz+more");
    EXPECT_EQ(edit->GetText(), "vwxyz");
    // Zero does not mean that no text is allowed; it restores the default limit, which is read
    // back below.
    edit->LimitText(0);
    EXPECT_EQ(edit->GetLimitText(), 32767);
}

TEST_F(UiLayer, FocusFollowsQtAndEditCommandsReachTheFocusedEdit) {
    MakeFrame();
    auto* name = form->Item<Edit>(10);
    auto* other = form->Item<Edit>(11);
    name->SetText("0123456789");
    W(11)->setFocus();
    EXPECT_EQ(win::GetFocus(), other->Handle());
    W(30)->setFocus();
    // GetFocus follows Qt's own focus changes: setFocus was called on the widget, and the window
    // layer names the button.
    EXPECT_EQ(win::GetClassName(win::GetFocus()), kButtonClass);
    // GetMenuState applies TestFrame's update rule, which looks at the class of the focus window
    // at this moment.
    EXPECT_FALSE(frame->GetMenuState(kCmdCopy).enabled) << "no edit has the focus";

    win::SetFocus(name->Handle());  // the window layer moves Qt's focus too
    EXPECT_TRUE(W(10)->hasFocus());
    EXPECT_TRUE(frame->GetMenuState(kCmdCopy).enabled);
    // Characters 2, 3 and 4 are selected, the end being exclusive. Copying leaves the selection in
    // place, so the cut below removes the same 234.
    name->SetSel(2, 5);
    SendMessage(win::GetFocus(), win::WM_COPY, 0, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "234");
    SendMessage(win::GetFocus(), win::WM_CUT, 0, 0);
    EXPECT_EQ(name->GetText(), "0156789");
    // The second edit is still empty, so after the paste it holds just what was cut.
    win::SetFocus(other->Handle());
    SendMessage(win::GetFocus(), win::WM_PASTE, 0, 0);
    EXPECT_EQ(other->GetText(), "234");
}

TEST_F(UiLayer, KeypadDigitsAndEnterAreAcceleratorsMainKeyboardDigitsAreTyped) {
    MakeFrame();
    QWidget* edit = W(10);
    edit->setFocus();
    // The keypad modifier is what separates this key from the next one. With it the 5 matches the
    // accelerator and is not typed; without it the 5 goes into the edit.
    QTest::keyClick(edit, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_5);
    QTest::keyClick(edit, Qt::Key_7, Qt::KeypadModifier);  // no accelerator: typed
    // Keypad Enter and the main Return key both match the single VK_RETURN entry, which is why
    // kCmdEnter is expected twice in a row.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(form->commands, (std::vector<UINT>{kCmdPad5, kCmdEnter, kCmdEnter, kCmdClear}));
    // The 5 comes from the main keyboard and the 7 from the keypad; the keys that became commands
    // left no text behind.
    EXPECT_EQ(static_cast<QLineEdit*>(edit)->text(), "57");

    // Ctrl+C goes through the frame's command, not the edit's own copy; a
    // disabled command's key is swallowed.
    form->Item<Edit>(10)->SetSel(0, -1);
    // Emptied first, so that the text found afterwards can only come from this key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    // The counter shows that the key went through TestFrame::OnCmdMsg, which sends WM_COPY to the
    // edit in focus.
    EXPECT_EQ(frame->copies, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "57");
    // With a button in focus the update rule disables Copy. The same key then no longer reaches
    // OnCmdMsg, and the counter stays at 1.
    W(30)->setFocus();
    QTest::keyClick(W(30), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(frame->copies, 1);
}

TEST_F(UiLayer, MenuUpdateRulesRunBeforeTheMenuShowsAndCommandsAreRouted) {
    MakeFrame();
    EXPECT_EQ(frame->MenuTitles(), (std::vector<std::string>{"&File", "&Edit"}));
    // The state follows the frame's flag, read when it is asked for: changing the flag is enough,
    // with no separate refresh.
    EXPECT_FALSE(frame->GetMenuState(kCmdEnabled).enabled);
    frame->enabled = true;
    EXPECT_TRUE(frame->GetMenuState(kCmdEnabled).enabled);
    EXPECT_FALSE(frame->GetMenuState(kCmdToggle).checked);
    // TestFrame refuses this command and TestForm accepts it and flips its flag. The check mark
    // seen next comes from the form's own update rule.
    EXPECT_TRUE(frame->ChooseMenuItem(kCmdToggle));  // routed to the view
    EXPECT_TRUE(frame->GetMenuState(kCmdToggle).checked);
    frame->enabled = false;
    EXPECT_FALSE(frame->ChooseMenuItem(kCmdEnabled)) << "a disabled item cannot be chosen";
    // An id that is in no menu is reported as absent, which is not the same as disabled.
    EXPECT_FALSE(frame->GetMenuState(4242).exists);

    // Opening the menu runs the pass on the actions themselves.
    auto* mw = static_cast<QMainWindow*>(frame->Widget());
    QMenu* file = mw->menuBar()->actions().at(0)->menu();
    frame->enabled = true;
    // Qt emits this signal before a menu opens, so sending it by hand runs the update pass without
    // showing a popup.
    emit file->aboutToShow();
    // Index 2 is Enabled, because the separator holds index 1. Toggle at index 0 is still checked
    // from the ChooseMenuItem call above.
    EXPECT_TRUE(file->actions().at(2)->isEnabled());
    EXPECT_TRUE(file->actions().at(0)->isChecked());
}

TEST_F(UiLayer, TheFormSizesItsFrameWhoseClientAreaLeavesOutTheMenu) {
    MakeFrame();
    // With false the frame is fitted to the form whatever its size. With true, used at the end, it
    // takes back the 50 pixels by which it was made wider.
    form->ResizeParentToFit(false);
    Rect formRect = form->FormRect();
    EXPECT_EQ(frame->GetClientRect(), (Rect{0, 0, formRect.Width(), formRect.Height()}));
    Rect w = frame->GetWindowRect();
    EXPECT_GT(w.Height(), formRect.Height()) << "the menu bar is outside the client area";
    // Moving the frame: the rectangle given is the rectangle it gets.
    Rect wider = w;
    // The rectangle is shifted by 5 and 7 and then widened at its right edge only, so a frame that
    // changed its place or size wrongly would fail the comparison.
    wider.Offset(5, 7);
    wider.right += 50;
    frame->MoveWindow(wider);
    // The new geometry reaches the frame and its view through Qt events, so these are processed
    // before measuring.
    qdtest::ProcessEvents();
    EXPECT_EQ(frame->GetWindowRect(), wider);
    // Caption, borders and menu keep their size, so the 50 pixels added outside all go to the
    // client area.
    EXPECT_EQ(frame->GetClientRect().Width(), formRect.Width() + 50);
    EXPECT_EQ(form->GetClientRect().Width(), formRect.Width() + 50) << "the view fills the client area";
    form->ResizeParentToFit(true);
    EXPECT_EQ(frame->GetClientRect().Width(), formRect.Width()) << "shrinking back to the form";
}

// A modal dialog with one text field.
class AskDialog : public Dialog {
public:
    AskDialog() : Dialog(kAsk) {}
    // The starting text lets the tests tell three things apart: the field being shown, being read
    // back after OK, and being left alone after Cancel.
    std::string answer = "before";
    void DoDataExchange(DataExchange& dx) override { dx.Text(10, answer); }
};

TEST_F(UiLayer, ModalDialogsAreAnsweredFromTheScript) {
    // Answers are laid down before DoModal is called, because that call returns only when the
    // dialog is over. The function runs while the dialog is open; the button given here then ends
    // it.
    dialogs->Expect(kAsk, win::IDOK, [](Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Ask");
        EXPECT_EQ(d.GetDlgItemText(10), "before") << "fields shown at initialisation";
        d.SetDlgItemText(10, "typed");
    });
    // This entry is matched by caption instead of template id, and is for the second dialog.
    dialogs->ExpectTitle("Ask", win::IDCANCEL, [](Dialog& d) { d.SetDlgItemText(10, "thrown away"); });
    AskDialog ok;
    EXPECT_EQ(ok.DoModal(), win::IDOK);
    // OK reads the controls back into the fields, so the text set by the script arrives here.
    EXPECT_EQ(ok.answer, "typed");
    EXPECT_EQ(ok.Handle(), 0u) << "the window is gone after DoModal";
    AskDialog cancel;
    EXPECT_EQ(cancel.DoModal(), win::IDCANCEL);
    // The text was changed in the control, but Cancel ends the dialog without reading the controls
    // back.
    EXPECT_EQ(cancel.answer, "before");
    EXPECT_EQ(dialogs->Shown(), (std::vector<int>{kAsk, kAsk}));
}

// Dialogs open centred over their owner while it is on the screen, else
// centred on the screen; modeless ones too.
TEST_F(UiLayer, DialogsOpenCentredOverAVisibleOwnerElseOnTheScreen) {
    MakeFrame();
    // Moved and resized so that the owner's centre and the screen's centre are different points to
    // aim for.
    frame->Widget()->move(30, 20);
    frame->Widget()->resize(500, 400);
    qdtest::ProcessEvents();
    const QPoint owner = frame->Widget()->frameGeometry().center();
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Makes a check for one target point. The point is captured by value, since the check runs
    // later, inside DoModal, and the last step of the test calls it directly on a modeless dialog.
    auto centredOn = [](const QPoint& where) {
        return [where](Dialog& d) {
            const QPoint c = d.Widget()->frameGeometry().center();
            // Within the window frame's margins, which a shown window gains.
            EXPECT_LE((c - where).manhattanLength(), 6)
                << c.x() << "," << c.y() << " not at " << where.x() << "," << where.y();
        };
    };
    struct Case {
        const char* name;
        bool ownerShown;
        bool hasOwner;
        QPoint where;
    } cases[] = {
        {"over the owner", true, true, owner},
        {"owner hidden: the screen", false, true, screen},
        {"no owner: the screen", false, false, screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, because the frame keeps the visibility that the case before
        // left it with.
        frame->ShowWindow(c.ownerShown ? win::SW_SHOWNORMAL : win::SW_HIDE);
        dialogs->Expect(kAsk, win::IDCANCEL, centredOn(c.where));
        // The base class is enough here: without a DoDataExchange of its own the template is
        // simply shown.
        Dialog d(kAsk, c.hasOwner ? frame.get() : nullptr);
        EXPECT_EQ(d.DoModal(), win::IDCANCEL);
    }
    // The last case hid the frame. It has to be visible again, or the modeless dialog would be
    // centred on the screen.
    frame->ShowWindow(win::SW_SHOWNORMAL);
    qdtest::ProcessEvents();
    Dialog modeless(kAsk, frame.get());
    ASSERT_TRUE(modeless.Create(frame.get(), true));
    // The owner's centre is measured again instead of using the earlier value, as the frame has
    // been hidden and shown since.
    centredOn(frame->Widget()->frameGeometry().center())(modeless);
}

TEST_F(UiLayer, AnUnexpectedModalDialogFailsTheTestAndIsCancelled) {
    AskDialog d;
    int result = 0;
    // The macro expects exactly one non-fatal failure containing this text and keeps it from
    // failing the test. 901 is the value of kAsk. Without an entry in the script the dialog is
    // cancelled rather than left waiting.
    EXPECT_NONFATAL_FAILURE(result = d.DoModal(), "unexpected modal dialog 901");
    EXPECT_EQ(result, win::IDCANCEL);
    // No template has this id, so the result is -1 and differs from a cancelled dialog.
    Dialog missing(4711);
    EXPECT_EQ(missing.DoModal(), -1) << "no template, no dialog";
}

// A modeless dialog that owns itself.
class SelfDeleting : public Dialog {
public:
    // The flag belongs to the caller and must outlive the dialog, whose destructor writes to it.
    explicit SelfDeleting(bool* gone) : Dialog(kAsk), gone_(gone) {}
    ~SelfDeleting() override { *gone_ = true; }

protected:
    // Called once the window is gone. The object must have been made with new, and nobody may use
    // it after this returns.
    void PostNcDestroy() override { delete this; }

private:
    bool* gone_;
};

TEST_F(UiLayer, ModelessDialogsLiveUntilClosedAndDeleteThemselves) {
    bool gone = false;
    // There is no matching delete in the test: the object frees itself when its window is
    // destroyed.
    auto* d = new SelfDeleting(&gone);
    ASSERT_TRUE(d->Create(nullptr, true));
    // A null class name matches every class, so the window is found by the template's caption
    // alone. The handle is kept because the object cannot be asked once it is closed.
    HWND h = win::FindWindow(nullptr, "Ask");
    EXPECT_EQ(h, d->Handle());
    EXPECT_TRUE(d->Widget()->isVisible());
    QTest::keyClick(d->Widget(), Qt::Key_Escape);  // Esc is the cancel command
    // From here on d dangles; only the flag and the saved handle may be used.
    EXPECT_TRUE(gone);
    EXPECT_FALSE(win::IsWindow(h));
    EXPECT_EQ(win::FindWindow(nullptr, "Ask"), 0u);
}

TEST_F(UiLayer, ChildButtonsAreMadeAndDestroyedAtRunTime) {
    MakeFrame();
    // An image is registered as a function that makes it, under the id by which LoadBitmaps asks
    // for it.
    AddImage(7001, [] {
        QImage i(37, 37, QImage::Format_RGB32);
        i.fill(Qt::white);
        return i;
    });
    AddImage(7002, [] {
        QImage i(37, 37, QImage::Format_RGB32);
        i.fill(Qt::black);
        return i;
    });
    BitmapButton key;
    // The rectangle is 37 pixels wide and high, from 10 to 47, the same as the images.
    ASSERT_TRUE(key.CreateOwnerDrawn(Rect{10, 10, 47, 47}, form, 3000));
    // The order is up, pressed, focused, disabled, and StateBitmap returns the place in this
    // order: 0 at rest, 1 while pressed, 3 once disabled.
    EXPECT_TRUE(key.LoadBitmaps(7001, 7002, 7001, 7001));
    EXPECT_EQ(form->GetDlgItem(3000), &key);
    EXPECT_TRUE(key.Widget()->isVisible());
    EXPECT_EQ(key.StateBitmap(), 0);
    SendMessage(key.Handle(), BM_SETSTATE, 1, 0);
    EXPECT_EQ(key.StateBitmap(), 1);
    // The state word can carry other bits, so only the pushed bit is compared.
    EXPECT_EQ(SendMessage(key.Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    SendMessage(key.Handle(), BM_SETSTATE, 0, 0);
    key.EnableWindow(false);
    EXPECT_EQ(key.StateBitmap(), 3);

    Button speed;
    ASSERT_TRUE(speed.Create("Unused", 0, Rect{100, 10, 160, 30}, form, 2000));
    speed.Click();
    EXPECT_EQ(form->notifications.back(), MAKEWPARAM(2000, BN_CLICKED));
    // Only the window is destroyed; the Button object stays and can be given a new window under
    // the same id, as the second Create shows.
    win::DestroyWindow(speed.Handle());
    EXPECT_EQ(form->GetDlgItem(2000), nullptr);
    ASSERT_TRUE(speed.Create("Again", 0, Rect{100, 10, 160, 30}, form, 2000)) << "the object makes a new window";
    EXPECT_EQ(form->GetDlgItemText(2000), "Again");
}

TEST_F(UiLayer, TheWindowLayerIsMirroredOntoTheWidgets) {
    MakeFrame();
    // The handle is saved because the last check asks about the window after it has been
    // destroyed.
    HWND h = frame->Handle();
    win::SetWindowText(h, "A caption");
    EXPECT_EQ(frame->Widget()->windowTitle(), "A caption");
    // The calls go to the window layer and the checks to the Qt widget, which must have followed
    // without any call of its own.
    win::ShowWindow(h, win::SW_HIDE);
    EXPECT_FALSE(frame->Widget()->isVisible());
    win::ShowWindow(h, win::SW_SHOW);
    EXPECT_TRUE(frame->Widget()->isVisible());
    // Posted work runs from Qt's event loop, never inline.
    int ran = 0;
    // The task holds a reference to a local counter, so it has to run before the test ends;
    // ProcessEvents sees to that.
    win::PostTask([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    qdtest::ProcessEvents();
    EXPECT_EQ(ran, 1);
    // Closing the window is the window's WM_CLOSE; the default destroys it.
    frame->Widget()->close();
    EXPECT_FALSE(win::IsWindow(h));
}

// Labels, frames, icons and group boxes are drawn over fields in the
// templates (a frame round a group of fields, say): a click there reaches
// the field, as on the platform the templates were written for.
TEST_F(UiLayer, StaticControlsLetAClickThroughToTheFieldUnderThem) {
    constexpr int kOverlays = 903;
    AddImage(7003, [] {
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(Qt::blue);
        return i;
    });
    // The decorations come after the edits and share their area. The black frame, from 5, 5 to 75,
    // 25, encloses edit 40; the label has exactly the place of edit 41; the icon lies on the left
    // end of 42; the group box surrounds 43.
    AddDialogTemplate(DialogTemplate{kOverlays,
                                     "Overlays",
                                     200,
                                     100,
                                     "MS Sans Serif",
                                     8,
                                     kDlgModal,
                                     {
                                         {Kind::Edit, 40, "", 10, 10, 60, 12, 0},
                                         {Kind::Edit, 41, "", 10, 30, 60, 12, 0},
                                         {Kind::Edit, 42, "", 10, 50, 60, 12, 0},
                                         {Kind::Edit, 43, "", 100, 10, 60, 12, 0},
                                         {Kind::BlackFrame, -1, "", 5, 5, 70, 20, 0},
                                         {Kind::Static, -1, "Over the field", 10, 30, 60, 12, 0},
                                         {Kind::Icon, -1, "", 10, 50, 20, 20, 0, 7003},
                                         {Kind::GroupBox, -1, "Group", 95, 2, 80, 30, 0},
                                     }});
    dialogs->Expect(kOverlays, win::IDCANCEL, [](Dialog& d) {
        // Shown and activated by the script itself, since the clicks below are judged by focus,
        // which needs an active window.
        d.ShowWindow(win::SW_SHOW);
        d.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.Widget()));
        for (int id : {40, 41, 42, 43}) {
            QWidget* edit = d.GetDlgItem(id)->Widget();
            // Close to the left end on purpose: that is the part of edit 42 that the icon covers.
            const QPoint at = edit->mapTo(d.Widget(), QPoint(4, edit->height() / 2));
            // childAt passes over widgets that are transparent to the mouse, so it finds what a
            // real click would reach.
            QWidget* hit = d.Widget()->childAt(at);
            EXPECT_EQ(hit, edit) << "edit " << id;
            // The failure has been recorded by then; skipping keeps the click from being sent to a
            // null widget.
            if (hit == nullptr) continue;
            QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(d.Widget(), at));
            EXPECT_TRUE(edit->hasFocus()) << "edit " << id;
            EXPECT_EQ(win::GetFocus(), d.GetDlgItemHandle(id));
        }
    });
    EXPECT_EQ(Dialog(kOverlays).DoModal(), win::IDCANCEL);
}

// A selection the owner makes when a field gets the focus survives the
// click that gave it; a list line is selected by the time its parent hears.
TEST_F(UiLayer, ClicksKeepTheFocusSelectionAndReportSelectedLines) {
    MakeFrame();
    auto* edit = form->Item<Edit>(11);
    edit->SetText("5550123");
    // Selecting happens inside the focus notification, before the click that caused it is
    // finished. A click that placed the caret afterwards would undo the selection.
    form->onNotify = [edit](WPARAM w) {
        if (w == MAKEWPARAM(11, EN_SETFOCUS)) edit->SetSel(0, -1);
    };
    QTest::mouseClick(W(11), Qt::LeftButton, Qt::NoModifier, QPoint(6, W(11)->height() / 2));
    // Removed before going on, so that a later focus change does not select the text again.
    form->onNotify = nullptr;
    EXPECT_TRUE(W(11)->hasFocus());
    EXPECT_EQ(edit->SelectedText(), "5550123");
    // Typing replaces a selection, so a text of just 9 shows that the selection was live and not
    // merely reported.
    QTest::keyClicks(W(11), "9");
    EXPECT_EQ(edit->GetText(), "9");

    auto* list = form->Item<ListBox>(12);
    list->AddString("first");
    list->AddString("second");
    // The click needs the Qt list itself: an item view takes mouse events on its viewport, and the
    // place of a row is asked from the view.
    auto* view = qobject_cast<QListWidget*>(W(12));
    // Cleared after the lines were added, so what follows was caused by the click.
    form->notifications.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(view->item(1)).center());
    ASSERT_FALSE(form->notifications.empty());
    EXPECT_EQ(form->notifications.back(), MAKEWPARAM(12, LBN_SELCHANGE));
    EXPECT_EQ(list->GetCurSel(), 1);
    // The exchange reads the selected line, which confirms that the list and the form agree on row
    // 1.
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(form->line, "second");
}

// What a screen reader is told of a template's controls, read from the
// interfaces Qt hands the AT-SPI bridge.
TEST_F(UiLayer, ControlsAreNamedForAScreenReaderAndDecorationsAreLeftOut) {
    constexpr int kNamed = 904;
    AddImage(7004, [] {
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(Qt::blue);
        return i;
    });
    // An edit or combo has no text of its own and is named by the label just before it. The list
    // is different: its own text, Calls, wins over the label Duration. Ampersands are dropped from
    // names, both of them in the Clear button.
    AddDialogTemplate(DialogTemplate{kNamed,
                                     "Named",
                                     200,
                                     120,
                                     "MS Sans Serif",
                                     8,
                                     kDlgModal,
                                     {
                                         {Kind::GroupBox, -1, "Where", 2, 2, 190, 60, 0},
                                         {Kind::Static, -1, "Area &Code:", 4, 10, 40, 8, 0},
                                         {Kind::Edit, 50, "", 50, 8, 60, 12, 0},
                                         {Kind::Static, -1, "Number:", 4, 24, 40, 8, 0},
                                         {Kind::Edit, 51, "", 50, 22, 60, 12, 0},
                                         {Kind::Static, -1, "&Order By", 4, 38, 40, 8, 0},
                                         {Kind::ComboDropList, 52, "", 50, 36, 60, 40, 0},
                                         {Kind::Static, -1, "Duration", 4, 64, 40, 8, 0},
                                         {Kind::ListBox, 53, "Calls", 4, 74, 100, 30, 0},
                                         {Kind::BlackFrame, -1, "", 1, 1, 198, 118, 0},
                                         {Kind::Icon, -1, "", 120, 8, 20, 20, 0, 7004},
                                         {Kind::Button, 54, "&Clea&r", 120, 40, 40, 14, 0},
                                         {Kind::BitmapButton, 55, "2 ABC", 120, 60, 20, 20, 0},
                                     }});
    dialogs->Expect(kNamed, win::IDCANCEL, [](Dialog& d) {
        SendMessage(d.GetDlgItemHandle(53), LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("Ann Smith"));
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(d.Widget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Named"));
        // Every child but the frame and the icon, in the template's order.
        std::vector<std::pair<int, std::string>> children;
        for (int i = 0; i < dialog->childCount(); ++i) {
            QAccessibleInterface* c = dialog->child(i);
            ASSERT_NE(c, nullptr);
            // The position must agree in both directions, by index and by object.
            EXPECT_EQ(dialog->indexOfChild(c), i);
            // The combo box's name is its value on this platform; its label
            // is its labelled-by relation, below.
            children.emplace_back(c->role(), c->role() == QAccessible::ComboBox
                                                 ? std::string()
                                                 : c->text(QAccessible::Name).toStdString());
        }
        // Eleven entries for thirteen controls: the black frame and the icon are only decoration
        // and have no entry.
        const std::vector<std::pair<int, std::string>> expected = {
            {QAccessible::Grouping, "Where"},
            {QAccessible::StaticText, "Area Code:"},
            {QAccessible::EditableText, "Area Code:"},
            {QAccessible::StaticText, "Number:"},
            {QAccessible::EditableText, "Number:"},
            {QAccessible::StaticText, "Order By"},
            {QAccessible::ComboBox, ""},
            {QAccessible::StaticText, "Duration"},
            {QAccessible::List, "Calls"},
            {QAccessible::Button, "Clear"},
            {QAccessible::Button, "2 ABC"},
        };
        EXPECT_EQ(children, expected);
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(d.GetDlgItem(52)->Widget());
        // Asks for the objects that label the combo; each result pairs an interface with its
        // relation, hence first below.
        const auto labels = combo->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Order By"));
        // The list's lines are its children.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(d.GetDlgItem(53)->Widget());
        ASSERT_GE(list->childCount(), 1);
        EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Ann Smith"));
        // The owner-drawn button is pressed through its action; a new window
        // text names it again.
        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(d.GetDlgItem(55)->Widget());
        ASSERT_NE(key->actionInterface(), nullptr);
        EXPECT_TRUE(key->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The interface was fetched before the text changed, so the new name must be looked up on
        // each request and not remembered.
        d.GetDlgItem(55)->SetWindowText("#");
        EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("#"));
    });
    EXPECT_EQ(Dialog(kNamed).DoModal(), win::IDCANCEL);
}

// A no-data list's lines, numbered from 0, as its owner gives them.
class NumberedLines : public LineSource {
public:
    // The padding and the tab are there to be cleaned up: the name a reader gets for row 3 is
    // Caller 3, 5553, with a comma where the gap was.
    std::string Line(int row) override {
        return "Caller " + std::to_string(row) + "       \t555" + std::to_string(row);
    }
    // Each line can be made on the spot, so none is ever reported as not ready.
    bool LineAtHand(int row, std::string* line) override {
        *line = Line(row);
        return true;
    }
};

// A screen reader finds a list that holds only its count as a list whose
// children are the lines in view and as a table of the whole count, its
// selection among the rows; lines that leave the view, or a new count,
// take their objects with them.
TEST_F(UiLayer, ANoDataListShowsAScreenReaderTheLinesInViewOfAllItsRows) {
    constexpr int kDrawn = 905;
    AddDialogTemplate(DialogTemplate{kDrawn,
                                     "Drawn",
                                     120,
                                     80,
                                     "MS Sans Serif",
                                     8,
                                     kDlgModal,
                                     {{Kind::ListBox, 60, "Calls", 4, 4, 100, 40, kNoData | kVScroll | kNotify}}});
    dialogs->Expect(kDrawn, win::IDCANCEL, [](Dialog& d) {
        // Local to this function while the list holds a pointer to it, so it has to be detached
        // before the function ends.
        NumberedLines source;
        auto* box = d.Item<ListBox>(60);
        box->SetLineSource(&source);
        box->SetCount(1000);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->Widget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Calls"));
        QAccessibleTableInterface* table = list->tableInterface();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 1000);
        EXPECT_EQ(table->columnCount(), 1);
        const int inView = list->childCount();
        // At least two lines are needed by the checks below, and the upper bound shows that the
        // reader is not handed all 1000 rows as children.
        ASSERT_GE(inView, 2);
        ASSERT_LT(inView, 20);
        for (int i = 0; i < inView; ++i) {
            QAccessibleInterface* line = list->child(i);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->role(), QAccessible::ListItem);
            EXPECT_EQ(line->text(QAccessible::Name).toStdString(),
                      "Caller " + std::to_string(i) + ", 555" + std::to_string(i));
            EXPECT_EQ(line->parent(), list);
            EXPECT_EQ(list->indexOfChild(line), i);
            // The list view and the table view must hand out the same object, or a reader would
            // meet the line twice.
            EXPECT_EQ(table->cellAt(i, 0), line) << "one object a line";
            // Accessible rectangles are in screen coordinates and are mapped back into the list
            // before the comparison.
            EXPECT_TRUE(box->Widget()->rect().contains(box->Widget()->mapFromGlobal(line->rect().center())));
        }
        EXPECT_EQ(table->cellAt(999, 0), nullptr) << "a line out of view has no object";
        EXPECT_TRUE(table->selectedRows().isEmpty());

        // Selected far down: the line is in view, selected, and a child.
        const QAccessible::Id top = QAccessible::uniqueId(list->child(0));
        // Row 500 is far outside the first lines, so selecting it has to scroll; the first line
        // leaves the view and its object goes.
        box->SetCurSel(500);
        EXPECT_EQ(table->selectedRows(), QList<int>{500});
        QAccessibleInterface* chosen = table->cellAt(500, 0);
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->state().selected);
        EXPECT_EQ(chosen->tableCellInterface()->rowIndex(), 500);
        EXPECT_GE(list->indexOfChild(chosen), 0);
        EXPECT_EQ(QAccessible::accessibleInterface(top), nullptr) << "the line that left the view is gone";

        // A reader selects a row as a user's click does.
        ASSERT_TRUE(table->selectRow(501));
        EXPECT_EQ(box->GetCurSel(), 501);
        // The list holds a single selection, so choosing 501 releases 500.
        EXPECT_FALSE(table->isRowSelected(500));
        ASSERT_NE(table->cellAt(501, 0), nullptr);
        EXPECT_TRUE(table->cellAt(501, 0)->state().selected);

        // A new count: every line is another.
        const QAccessible::Id before = QAccessible::uniqueId(list->child(0));
        // Even though the new rows also start at 0, objects made under the old count are not
        // reused, and the selection is dropped.
        box->SetCount(2);
        EXPECT_EQ(QAccessible::accessibleInterface(before), nullptr);
        EXPECT_EQ(table->rowCount(), 2);
        EXPECT_EQ(list->childCount(), 2);
        EXPECT_TRUE(table->selectedRows().isEmpty());
        EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("Caller 1, 5551"));
        // Taken back before source goes out of scope, while the dialog and its list are still
        // there.
        box->SetLineSource(nullptr);
    });
    EXPECT_EQ(Dialog(kDrawn).DoModal(), win::IDCANCEL);
}

TEST_F(UiLayer, AMenuItemIsNamedWithoutItsShortcutWhichIsItsKeyBinding) {
    MakeFrame();
    QMenu* edit = nullptr;
    // The menu is found by its text with the ampersand still in it; the action keeps the
    // template's form.
    for (QAction* top : static_cast<QMainWindow*>(frame->Widget())->menuBar()->actions())
        if (top->text() == QStringLiteral("&Edit")) edit = top->menu();
    ASSERT_NE(edit, nullptr);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(edit)->child(0);
    ASSERT_NE(item, nullptr);
    // The template's text is &Copy, a tab and Ctrl+C. The part after the tab becomes the shortcut,
    // and the ampersand is dropped from the name.
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Copy"));
    // The screen reader reads the shortcut as the item's key binding.
    EXPECT_EQ(edit->actions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    // The accelerator table still carries the key out, once.
    frame->copies = 0;
    // The key is now known both to the menu item and to the accelerator table. A count of 2 would
    // mean that both had acted on it.
    QTest::keyClick(form->GetDlgItem(10)->Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(frame->copies, 1);
}

}  // namespace
