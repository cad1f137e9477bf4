// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/oper_view.h"

#include "console/console_host.h"
#include "telephony/call_messages.h"

namespace {

// The size of a keypad key, and the three and four keys the keypad frame
// holds across and down.
constexpr int kKey = kKeypadBitmapSize;
constexpr int kKeysAcross = 3;
constexpr int kKeysDown = 4;

constexpr const char* kUnusedSlot = "Unused";
constexpr const char* kNameUnavailable = "Name Unavailable";
constexpr const char* kUnknownUser = "Unknown";

// The number-list line's pieces: " x" before the extension, two spaces
// before the description.
constexpr const char* kExtensionMark = " x";
constexpr const char* kDescriptionMark = "  ";

}  // namespace

// The constructor only names the form's dialog template. Work that needs live controls or the
// parent frame waits for OnInitialUpdate.
COperView::COperView() : ui::FormView(IDD_CONSOLE) {}

// The panel's and the keypad's windows go before the form's.
COperView::~COperView() = default;

// The cast goes sideways, from the frame's window class to the interface it also implements. It
// gives null when there is no parent frame or the frame is no ConsoleHost, so callers test the
// result before using it.
ConsoleHost* COperView::Frame() const { return dynamic_cast<ConsoleHost*>(GetParentFrame()); }

// This table drives UpdateData in both directions: true copies the controls into the fields, false
// writes the fields to the controls. Methods therefore read before they use a field and write
// after they change one.
void COperView::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_EXT, extText);
    dx.Text(IDC_NAME, nameText);
    dx.Text(IDC_NUMBER, numberText);
    dx.ListText(IDC_NUMBER_LIST, selectedLine);
}

// The order matters. The frame is fitted to the form before its size is recorded, and
// LayoutSpeedDial comes last because it does nothing while the recorded frame rectangle has no
// width.
void COperView::OnInitialUpdate() {
    ui::FormView::OnInitialUpdate();
    CreateKeypad();
    ShowUser();
    ResizeParentToFit(false);
    ResizeParentToFit(true);
    if (ui::FrameWnd* frame = GetParentFrame()) {
        // Both rectangles describe the frame without the speed-dial panel. Each later layout
        // starts from them.
        initialFrameRect = frame->GetWindowRect();
        initialClientRect = frame->GetClientRect();
    }
    LayoutSpeedDial();
}

// ---------------------------------------------------------------- keypad

ui::Rect COperView::KeypadFrameRect() const {
    ui::Wnd* frame = GetDlgItem(IDC_KEYPAD_AREA);
    if (frame == nullptr) return ui::Rect{};
    ui::Rect k = frame->GetWindowRect();
    // GetWindowRect gives screen coordinates, while the keys are created as children of the view
    // and need its client coordinates.
    ScreenToClient(&k);
    return k;
}

// Spare width is cut into six gaps: two left of the keys, one between each pair of columns, two on
// the right. Spare height makes seven, as there are three spaces between four rows. With 60 spare
// pixels across, hgap is 10 and the first key starts 20 in. Key i = 10 lands in column 1, row 3.
ui::Rect COperView::KeypadKeyRect(const ui::Rect& k, int i) {
    const int hgap = (k.Width() - kKeysAcross * kKey) / 6;
    const int vgap = (k.Height() - kKeysDown * kKey) / 7;
    const int column = i % kKeysAcross;
    const int row = i / kKeysAcross;
    const int x = k.left + 2 * hgap + column * (kKey + hgap);
    const int y = k.top + 2 * vgap + row * (kKey + vgap);
    return ui::Rect{x, y, x + kKey, y + kKey};
}

void COperView::CreateKeypad() {
    const ui::Rect k = KeypadFrameRect();
    for (int i = 0; i < kKeypadKeys; ++i) {
        ui::BitmapButton& key = KeypadButton(i);
        // Control ids are IDC_KEYPAD_STEP apart, and a key's four bitmap ids are fixed offsets
        // from its control id. OnCommand reverses this formula to find the key, so the two must
        // change together.
        const int id = IDC_KEYPAD_FIRST + IDC_KEYPAD_STEP * i;
        if (!key.CreateOwnerDrawn(KeypadKeyRect(k, i), this, id, 0, kKeypadKeyNames[i])) continue;
        key.LoadBitmaps(id + IDB_KEYPAD_NORMAL, id + IDB_KEYPAD_PRESSED, id + IDB_KEYPAD_FOCUSED,
                        id + IDB_KEYPAD_DISABLED);
    }
}

// Puts one character where the caret is, or in place of the selected text, as if it had been
// typed.
void COperView::ReplaceSelection(int editId, std::string& field, char character) {
    ui::Edit* edit = Item<ui::Edit>(editId);
    if (edit == nullptr) return;
    const char text[2] = {character, '\0'};
    win::SendMessage(edit->Handle(), ui::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(text));
    // The field is read back at once, so that the UpdateData(false) ending PressKey writes the new
    // text and not the one from before the insertion.
    field = edit->GetText();
}

void COperView::PressKey(int k) {
    if (k < 1 || k > kKeypadKeys) return;
    const char character = kKeypadCharacters[k - 1];
    // Picks up what the user has typed in all the fields. Without it, the closing
    // UpdateData(false) would put older text back over it.
    UpdateData(true);
    if (extHasFocus) {
        ReplaceSelection(IDC_EXT, extText, character);
    } else {
        ReplaceSelection(IDC_NUMBER, numberText, character);
    }
    // The digit is handed over whether or not a call is up; that decision belongs to the frame.
    if (ConsoleHost* frame = Frame()) frame->SendKeypadDigit(std::string(1, character));
    UpdateData(false);
}

// The wait is busy on purpose: the pressed look must show for the whole
// time, and no other message may be handled meanwhile.
void COperView::FlashButton(ui::Button& button) {
    ConsoleHost* frame = Frame();
    // With no frame the delay counts as 0, and the button is not flashed.
    const int delay = frame != nullptr ? frame->KeyPressDelay() : 0;
    if (delay <= 0) return;
    const std::uint32_t start = win::GetTickCount();
    win::SendMessage(button.Handle(), ui::BM_SETSTATE, 1, 0);
    // Unsigned subtraction keeps the wait right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x10 it gives 32 milliseconds.
    while (win::GetTickCount() - start < static_cast<std::uint32_t>(delay)) {}
    win::SendMessage(button.Handle(), ui::BM_SETSTATE, 0, 0);
}

// ---------------------------------------------------------------- fields

void COperView::SelectAllOnFocus(int editId) {
    UpdateData(true);
    // The range 0 to -1 selects the whole text, so the next character entered replaces the old
    // content.
    SendDlgItemMessage(editId, ui::EM_SETSEL, 0, -1);
    SendDlgItemMessage(editId, ui::EM_SCROLLCARET, 0, 0);
    UpdateData(false);
}

// A line reads: the number, optionally " x" and the extension, two spaces
// and a description. A " x" inside the description marks no extension.
void COperView::ParseNumberLine() {
    UpdateData(true);
    const std::string& line = selectedLine;
    const std::size_t a = line.find(kDescriptionMark);
    std::size_t b = line.find(kExtensionMark);
    // In "5551234 x12  Home" the extension mark is at 7 and the two spaces at 11, giving 5551234
    // and 12. In "5551234  Fax x2" the spaces are at 7 and the mark at 12, so the mark belongs to
    // the description and is dropped.
    if (b != std::string::npos && a != std::string::npos && b > a) b = std::string::npos;
    if (b == std::string::npos) {
        numberText = a == std::string::npos ? std::string() : line.substr(0, a);
        extText.clear();
    } else {
        numberText = line.substr(0, b);
        const std::size_t from = b + 2;
        const std::size_t end = a == std::string::npos ? from : a;
        extText = end > from ? line.substr(from, end - from) : std::string();
    }
    UpdateData(false);
}

// No UpdateData(true) is needed first, since all three edits are overwritten.
bool COperView::ClearCallFields() {
    nameText.clear();
    numberText.clear();
    extText.clear();
    UpdateData(false);
    return true;
}

bool COperView::ClearNumberList() {
    SendDlgItemMessage(IDC_NUMBER_LIST, ui::LB_RESETCONTENT, 0, 0);
    return true;
}

bool COperView::AddNumberLine(const std::string& text) {
    // Index -1 appends the line at the end. LB_INSERTSTRING never sorts, so the lines keep the
    // order in which they were added.
    SendDlgItemMessage(IDC_NUMBER_LIST, ui::LB_INSERTSTRING, static_cast<win::WPARAM>(-1),
                       reinterpret_cast<win::LPARAM>(text.c_str()));
    return true;
}

bool COperView::ShowCallParty(const std::string& name, const std::string& number, const std::string& extension) {
    nameText = name;
    numberText = number;
    extText = extension;
    UpdateData(false);
    return true;
}

// Reads the edit itself, so a name the operator has corrected by hand is the one returned.
std::string COperView::GetLogName() {
    UpdateData(true);
    return nameText.empty() ? std::string(kNameUnavailable) : nameText;
}

std::string COperView::GetLogNumber() {
    UpdateData(true);
    // Number 5551234 with extension 12 gives "5551234x12", without the space a number-list line
    // has before the x.
    return extText.empty() ? numberText : numberText + "x" + extText;
}

void COperView::ShowUser() {
    ConsoleHost* frame = Frame();
    // A missing frame is treated like no logged-in user: the log button is disabled and the title
    // is the unknown-user text.
    const std::string user = frame ? frame->GetCurrentUser() : std::string();
    if (ui::Wnd* log = GetDlgItem(IDC_LOG)) log->EnableWindow(!user.empty());
    if (GetDocument()) GetDocument()->SetTitle(user.empty() ? std::string(kUnknownUser) : user);
}

// ---------------------------------------------------------------- buttons

void COperView::OnDial() {
    UpdateData(true);
    // Only the Number field is passed on; the extension is not part of what is dialed.
    if (ConsoleHost* frame = Frame()) frame->DialNumber(numberText);
}

void COperView::OnClear() {
    // The flash comes first, while the old text is still displayed. It also gives Esc, which
    // arrives through OnCmdMsg, the look of a pressed button.
    if (auto* clear = Item<ui::Button>(IDC_CLEAR)) FlashButton(*clear);
    ClearCallFields();
    ClearNumberList();
}

void COperView::OnLog() {
    if (ConsoleHost* frame = Frame()) frame->ShowCallLog();
}

void COperView::OnAnswer() {
    if (ConsoleHost* frame = Frame()) frame->AnswerCurrentCall();
}

// The frame's end-of-call handling runs at once, call or no call: it logs
// the call and clears the fields.
void COperView::OnHangUp() {
    ConsoleHost* frame = Frame();
    if (frame == nullptr) return;
    // The call must be hung up before the frame forgets which call it follows. The result is not
    // examined, so the two steps after it run in either case.
    frame->HangUpCurrentCall();
    frame->ForgetCurrentCall();
    if (ui::FrameWnd* window = GetParentFrame()) win::SendMessage(window->Handle(), UWM_CALL_IDLE, 0, 0);
}

// Sending WM_CLOSE lets the parent window run its own close handling instead of being destroyed
// from here.
void COperView::OnExit() { win::SendMessage(win::GetParent(Handle()), win::WM_CLOSE, 0, 0); }

// ---------------------------------------------------------------- speed-dial panel

int COperView::SpeedDialColumnCount(const std::array<bool, kSpeedDialSlotCount>& labelled) {
    // Slots run down each column, then on to the next. Empty columns before the last labelled one
    // are counted: a single label in column index 2 gives 3.
    int columns = 0;
    for (int c = 0; c < kSpeedDialColumns; ++c)
        for (int r = 0; r < kSpeedDialRows; ++r)
            if (labelled[static_cast<std::size_t>(kSpeedDialRows * c + r)]) columns = c + 1;
    return columns;
}

void COperView::LayoutSpeedDial() {
    // Old buttons go before the early return below, so a call made too soon leaves no panel.
    // Buttons that were never created have handle 0 and are passed over.
    for (ui::Button& button : speedDialButtons)
        if (button.Handle() != 0) button.Destroy();
    ConsoleHost* host = Frame();
    ui::FrameWnd* frame = GetParentFrame();
    // The panel's place and the frame's size are known from the initial update on.
    if (host == nullptr || frame == nullptr || initialFrameRect.Width() == 0) return;

    std::array<std::string, kSpeedDialSlotCount> labels;
    std::array<bool, kSpeedDialSlotCount> labelled{};
    for (int s = 0; s < kSpeedDialSlotCount; ++s) {
        labels[static_cast<std::size_t>(s)] = host->SpeedDialLabel(s);
        labelled[static_cast<std::size_t>(s)] = !labels[static_cast<std::size_t>(s)].empty();
    }
    const int n = SpeedDialColumnCount(labelled);

    // The frame's size at initial update, at its current place. A window
    // manager may have framed the window since then: its frame is added.
    const ui::Rect now = frame->GetWindowRect();
    const ui::Rect client = frame->GetClientRect();
    // If the window was 400 wide with a 400 client at first, and is now 408 with a 400 client, 8
    // pixels of decoration are added.
    const int decorationWidth = (now.Width() - client.Width()) - (initialFrameRect.Width() - initialClientRect.Width());
    const int decorationHeight =
        (now.Height() - client.Height()) - (initialFrameRect.Height() - initialClientRect.Height());
    // Starting from the recorded size, not the present one, keeps repeated layouts from widening
    // the frame further each time.
    ui::Rect target{now.left, now.top, now.left + initialFrameRect.Width() + decorationWidth,
                    now.top + initialFrameRect.Height() + decorationHeight};

    int w = 0, h = 0;
    // The log button serves as the pattern for the size of the panel's buttons.
    if (ui::Wnd* log = GetDlgItem(IDC_LOG)) {
        const ui::Rect r = log->GetWindowRect();
        w = r.Width();
        h = r.Height();
    }
    const ui::Rect k = KeypadFrameRect();
    const ui::Rect& c = initialClientRect;
    // Spreads the rows so that the margin above the first equals the one below the last, apart
    // from rounding. Ten rows of height 20 in a client height of 310 with k.top 10 would give (310
    // - 200 - 20) / 9 = 10.
    const int gap = (c.Height() - kSpeedDialRows * h - 2 * k.top) / (kSpeedDialRows - 1);

    for (int col = 0; col < n; ++col) {
        for (int row = 0; row < kSpeedDialRows; ++row) {
            const int s = kSpeedDialRows * col + row;
            const std::string& label = labels[static_cast<std::size_t>(s)];
            const int x = c.right + k.left + col * (w + k.left);
            const int y = k.top + row * (h + gap);
            ui::Button& button = SpeedDialButton(s);
            // The control id carries the slot number, which OnCommand recovers by subtracting
            // IDC_SPEED_DIAL_FIRST.
            if (!button.Create(label, ui::kTabStop, ui::Rect{x, y, x + w, y + h}, this, IDC_SPEED_DIAL_FIRST + s))
                continue;
            // A free slot in a used column still gets a button, so the others keep their places,
            // but it is disabled and cannot be clicked.
            if (label.empty()) {
                button.SetWindowText(kUnusedSlot);
                button.EnableWindow(false);
            }
        }
    }
    // There is one margin before each column and one after the last. Two columns of width 80 with
    // k.left 10 add 160 + 30 = 190; the last button ends 180 past the old client edge, leaving 10.
    target.right += n * w + (n + 1) * k.left;
    frame->MoveWindow(target, true);
}

// ---------------------------------------------------------------- commands

bool COperView::OnControlEvent(int id, unsigned code) {
    // A listed control counts as handled whatever its notification code. False means only that the
    // id is not listed, and OnCommand then goes on to its own comparisons, which cover the keypad
    // and panel buttons.
    switch (id) {
    case IDC_DIAL:
        if (code == ui::BN_CLICKED) OnDial();
        return true;
    case IDC_CLEAR:
        if (code == ui::BN_CLICKED) OnClear();
        return true;
    case IDC_LOG:
        if (code == ui::BN_CLICKED) OnLog();
        return true;
    case IDC_ANSWER:
        if (code == ui::BN_CLICKED) OnAnswer();
        return true;
    case IDC_HANG_UP:
        if (code == ui::BN_CLICKED) OnHangUp();
        return true;
    case IDC_EXIT:
        if (code == ui::BN_CLICKED) OnExit();
        return true;
    case IDC_NUMBER:
    case IDC_NAME:
        if (code == ui::EN_SETFOCUS) SelectAllOnFocus(id);
        return true;
    case IDC_EXT:
        if (code == ui::EN_SETFOCUS) {
            // PressKey consults this flag to choose between the Ext and Number fields.
            extHasFocus = true;
            SelectAllOnFocus(id);
        } else if (code == ui::EN_KILLFOCUS) {
            extHasFocus = false;
        }
        return true;
    case IDC_NUMBER_LIST:
        if (code == ui::LBN_SELCHANGE) {
            ParseNumberLine();
        } else if (code == ui::LBN_DBLCLK) {
            // The line is parsed again so that the number dialed comes from the line now selected.
            ParseNumberLine();
            if (ConsoleHost* frame = Frame()) frame->DialNumber(numberText);
        }
        return true;
    default: return false;
    }
}

// Commands compare their whole value: the frame's Enter, numeric-keypad
// and # keys (the keys' virtual-key codes, the character for #), the
// panel's and the keypad's buttons.
bool COperView::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const unsigned id = win::LOWORD(wParam);
    const unsigned code = win::HIWORD(wParam);
    // A nonzero lParam is the handle of the control that sent the notification; commands without
    // one skip this step. BN_CLICKED is 0, so a click's wParam equals the bare control id and
    // passes the whole-value tests below, while other notifications from those buttons do not.
    if (lParam != 0 && OnControlEvent(static_cast<int>(id), code)) return true;
    const win::WPARAM first = IDC_KEYPAD_FIRST;
    const win::WPARAM last = IDC_KEYPAD_FIRST + IDC_KEYPAD_STEP * (kKeypadKeys - 1);
    if (wParam == ui::VK_RETURN) {
        if (auto* dial = Item<ui::Button>(IDC_DIAL)) FlashButton(*dial);
        OnDial();
    } else if ((wParam >= ui::VK_NUMPAD0 && wParam <= ui::VK_NUMPAD0 + 9) || wParam == ui::VK_MULTIPLY ||
               wParam == kConsolePoundCommand) {
        // Keypad 0 is key 11; 1 to 9 are keys 1 to 9.
        int k = kKeypadPoundKey;
        // The three sources share one path: # keeps the initial value, the multiply key becomes
        // star, and the rest are digits.
        if (wParam == ui::VK_MULTIPLY) {
            k = kKeypadStarKey;
        } else if (wParam != kConsolePoundCommand) {
            const int digit = static_cast<int>(wParam - ui::VK_NUMPAD0);
            k = digit == 0 ? kKeypadZeroKey : digit;
        }
        // KeypadButton counts from 0 and PressKey from 1. The flash is needed here because the key
        // came from the keyboard; a mouse click shows the button pressed by itself.
        FlashButton(KeypadButton(k - 1));
        PressKey(k);
    } else if (wParam >= IDC_SPEED_DIAL_FIRST && wParam < IDC_SPEED_DIAL_FIRST + kSpeedDialSlotCount) {
        if (ConsoleHost* frame = Frame()) frame->SpeedDialSlot(static_cast<int>(wParam) - IDC_SPEED_DIAL_FIRST);
    } else if (wParam >= first && wParam <= last && (wParam - first) % IDC_KEYPAD_STEP == 0) {
        // Reverses the id formula in CreateKeypad: the id first + 2 * IDC_KEYPAD_STEP gives key 3.
        // The remainder test above keeps out ids lying between two keys.
        PressKey(static_cast<int>(wParam - first) / IDC_KEYPAD_STEP + 1);
    } else {
        ui::FormView::OnCommand(wParam, lParam);
    }
    return true;
}

// Routed from the frame: the Esc accelerator's Clear.
bool COperView::OnCmdMsg(win::UINT id) {
    if (id == ID_CLEAR) {
        OnClear();
        return true;
    }
    return false;
}
