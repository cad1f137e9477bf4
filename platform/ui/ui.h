// The UI layer: application object, single-document frame, views, dialogs
// built from templates, controls and dialog data exchange, on Qt 6 Widgets.
//
// How the dialer's code uses it
// -----------------------------
// * Resources are data. A resources library registers them once at start-up:
//     ui::AddString(57344, "Quillmont Dialer");
//     ui::AddMenu({2, {{"Set&up", 0, {{"&Log In", 32771}, {}, ...}}}});
//     ui::AddAccelerators({2, {{ui::FCONTROL, 'C', 57634}, {ui::FKEYPAD, ui::VK_NUMPAD5, 4005}}});
//     ui::AddDialogTemplate({100, "About ...", 217, 55, "MS Sans Serif", 8, ui::kDlgModal,
//                            {{ui::Kind::Icon, 158, "", 11, 17, 20, 20, 0, 158}, ...}});
//     ui::AddImage(158, ":/qd/icon158.png");
//   Positions are dialog units; they are turned into pixels by the dialog
//   font's base units (average width of the 52 letters, font height), with
//   the application's font family at the template's point size.
// * The application derives from ui::App (InitApplication, InitInstance,
//   ExitInstance, OnCmdMsg as its command map) and main() calls Run(). Run
//   creates the Qt application, calls InitApplication (0: exit code -1) and
//   InitInstance, runs Qt's event loop until the main frame window is
//   destroyed, then ExitInstance. Tests call Start() and Shutdown() instead.
// * A ui::SingleDocTemplate makes the document, the frame and the view. The
//   frame (ui::FrameWnd) builds its menu and accelerators from the resource
//   set, asks PreCreateWindow for class name and style, sends WM_CREATE
//   (OnCreate creates the view), and is shown with the application's
//   cmdShow at the initial update.
// * Every window and control is a win::Window: it has an HWND, messages go
//   through win::SendMessage, and show/hide/raise/activate/focus/flash/title
//   done through the window layer are mirrored onto the widget. Controls
//   understand the usual messages (EM_SETSEL, LB_ADDSTRING, CB_SETCURSEL,
//   BM_SETSTATE, WM_CUT/WM_COPY/WM_PASTE...) and notify their parent with
//   WM_COMMAND (id, notification code, control handle). Qt's keyboard focus
//   is kept in win::GetFocus. Every message that writes text into a
//   caller's buffer is told the buffer's size and cuts the text to fit
//   (see LB_GETTEXT below); GetText(i) and GetLBText(i) give whole entries.
// * Menu and accelerator commands arrive at the frame as WM_COMMAND with
//   lParam 0 and are routed: active view, document, frame, application
//   (each one's OnCmdMsg). Before a menu shows, and before an accelerator
//   fires, each item's update rule runs along the same chain
//   (OnUpdateCmdUI); an item without a rule is enabled. A disabled
//   command's accelerator is swallowed. A window's own WM_COMMAND (from its
//   controls, or sent to it) reaches its OnCommand; routing uses only
//   OnCmdMsg, so a view's OnCommand never swallows the frame's commands.
// * Dialogs (ui::Dialog) and form views (ui::FormView) take their controls
//   from a template; Item<T>(id) finds a control, DoDataExchange lists the
//   fields, UpdateData(true) reads them from the controls, UpdateData(false)
//   shows them. DoModal runs a modal dialog; Create makes a modeless one.
// * Modal dialogs go through a ModalHook when one is set (tests answer them
//   from a script, see tests/support/ui_fixtures.h); message boxes go through
//   win::MessageBox. On the offscreen platform with no hook, a modal dialog
//   is cancelled (and said so on standard error) instead of blocking.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win.h"

class QWidget;
class QImage;
class QPixmap;

namespace ui {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// ---------------------------------------------------------------- constants

// Window styles the frame works with.
inline constexpr UINT WS_MAXIMIZEBOX = 0x00010000;
inline constexpr UINT WS_MINIMIZEBOX = 0x00020000;
inline constexpr UINT WS_THICKFRAME = 0x00040000;
inline constexpr UINT WS_SYSMENU = 0x00080000;
inline constexpr UINT WS_CAPTION = 0x00C00000;
inline constexpr UINT WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr UINT FWS_ADDTOTITLE = 0x00008000;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr int COLOR_WINDOW = 5;

// Control messages.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
// LB_GETTEXT and CB_GETLBTEXT: wParam = MAKEWPARAM(index, buffer size in
// characters, terminator included), lParam = the buffer. At most size - 1
// characters and a terminator are copied; the result is the count copied,
// or LB_ERR / CB_ERR for a bad index, no buffer or a size of 0 (so a
// caller that gives only an index gets an error, never an overrun).
// WM_GETTEXT: wParam = buffer size, lParam = buffer, the same cut.
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_SETTABSTOPS = 0x0192;
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_PUSHED = 4;

// Notification codes (high word of WM_COMMAND's wParam).
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
// High word of a command that came from an accelerator (a menu gives 0).
inline constexpr UINT kFromAccelerator = 1;

// Standard command ids of the framework.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr int AFX_IDS_APP_TITLE = 57344;

// Window class names of the controls.
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kDialogClass = "#32770";

// ---------------------------------------------------------------- geometry

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void Offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const Rect&) const = default;
};

// Dialog base units of a font: horizontal = average width of the 52 letters
// (rounded), vertical = the font's height, both in pixels.
struct BaseUnits {
    int x = 0;
    int y = 0;
};
// The font family used for every template (the application's family) at
// the template's point size.
BaseUnits DialogBaseUnits(int pointSize);
// Dialog units to pixels: x * base.x / 4, y * base.y / 8, rounded.
Rect DialogToPixels(const Rect& dialogUnits, BaseUnits base);
int MulDiv(int number, int numerator, int denominator);

// ---------------------------------------------------------------- resources

// A menu: popups of items; an item with empty text and id 0 is a separator.
struct MenuItem {
    std::string text;
    UINT id = 0;
    std::vector<MenuItem> items;   // non-empty: a popup
    bool IsSeparator() const { return text.empty() && id == 0 && items.empty(); }
};
struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> popups;
};

// Accelerators by virtual key. Keypad digits are VK_NUMPAD0..9 (Num Lock
// on); a main-keyboard digit is '0'..'9'. FKEYPAD / FMAINKEYS restrict a key
// that both keyboards have (Enter) to one of them.
inline constexpr unsigned FSHIFT = 0x04;
inline constexpr unsigned FCONTROL = 0x08;
inline constexpr unsigned FALT = 0x10;
inline constexpr unsigned FKEYPAD = 0x100;
inline constexpr unsigned FMAINKEYS = 0x200;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_F6 = 0x75;
struct Accel {
    unsigned flags = 0;
    unsigned key = 0;
    UINT cmd = 0;
};
struct AccelTable {
    int id = 0;
    std::vector<Accel> entries;
};

// Control kinds of a template.
enum class Kind {
    Static,
    Edit,
    Button,
    DefButton,
    BitmapButton,   // owner-drawn, four state bitmaps
    CheckBox,
    Radio,
    GroupBox,
    ListBox,
    ComboDropDown,   // editable text and a list
    ComboDropList,   // list only
    BlackFrame,
    WhiteFrame,
    GrayFrame,
    EtchedFrame,
    Icon,            // image = icon resource id
};

// Control flags of a template.
inline constexpr unsigned kTabStop = 0x0001;
inline constexpr unsigned kGroup = 0x0002;
inline constexpr unsigned kDisabled = 0x0004;
inline constexpr unsigned kHidden = 0x0008;
inline constexpr unsigned kRight = 0x0010;
inline constexpr unsigned kCenter = 0x0020;
inline constexpr unsigned kAutoHScroll = 0x0040;
inline constexpr unsigned kPassword = 0x0080;
inline constexpr unsigned kSort = 0x0100;
inline constexpr unsigned kVScroll = 0x0200;
inline constexpr unsigned kUseTabStops = 0x0400;
inline constexpr unsigned kNotify = 0x0800;
inline constexpr unsigned kNoIntegralHeight = 0x1000;
inline constexpr unsigned kBorder = 0x2000;
inline constexpr unsigned kMultiline = 0x4000;
inline constexpr unsigned kReadOnly = 0x8000;

struct ControlTemplate {
    Kind kind = Kind::Static;
    int id = -1;            // -1: no id (labels, frames)
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    unsigned flags = 0;
    int image = 0;          // Icon: icon id
};

// Dialog template flags.
inline constexpr unsigned kDlgCaption = 0x01;
inline constexpr unsigned kDlgSysMenu = 0x02;
inline constexpr unsigned kDlgModalFrame = 0x04;
inline constexpr unsigned kDlgChild = 0x08;    // a form view's template
inline constexpr unsigned kDlgBorder = 0x10;
inline constexpr unsigned kDlgVisible = 0x20;  // a modeless dialog shows itself
inline constexpr unsigned kDlgModal = kDlgCaption | kDlgSysMenu | kDlgModalFrame;

struct DialogTemplate {
    int id = 0;
    std::string title;
    int cx = 0, cy = 0;   // dialog units
    std::string font = "MS Sans Serif";   // only the point size is used
    int pointSize = 8;
    unsigned flags = kDlgModal;
    std::vector<ControlTemplate> controls;
};

// The resource registry (replaces an earlier entry of the same id).
void AddString(int id, const std::string& text);
std::string LoadString(int id);   // empty when unknown
void AddMenu(const MenuTemplate& menu);
const MenuTemplate* FindMenu(int id);
void AddAccelerators(const AccelTable& table);
const AccelTable* FindAccelerators(int id);
void AddDialogTemplate(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogTemplate(int id);
// Images (icons, bitmaps) by id: a Qt resource or file path, or a function
// that draws the image.
void AddImage(int id, const std::string& path);
void AddImage(int id, std::function<QImage()> draw);
bool HasImage(int id);
QPixmap LoadImage(int id);   // null pixmap when unknown
int LoadIcon(int id);        // the id when the icon exists, else 0

// ---------------------------------------------------------------- commands

// One command's state during an update pass.
class CmdUI {
public:
    explicit CmdUI(UINT id) : id_(id) {}
    UINT Id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int check = 1) { checked_ = check != 0; checkSet_ = true; }
    bool Enabled() const { return enabled_; }
    bool Checked() const { return checked_; }
    bool CheckSet() const { return checkSet_; }

private:
    UINT id_;
    bool enabled_ = true;
    bool checked_ = false;
    bool checkSet_ = false;
};

// Something that takes part in command routing: the command map.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;
    // Runs the handler of command id; true when this target has one.
    virtual bool OnCmdMsg(UINT /*id*/) { return false; }
    // Applies the update rule of cmd.Id(); true when this target has one.
    virtual bool OnUpdateCmdUI(CmdUI& /*cmd*/) { return false; }
};

// ---------------------------------------------------------------- windows

class DataExchange;
class Document;
class FrameWnd;
class View;

// A window object with a widget. Subclasses that handle WM_DESTROY must
// call DestroyFromDestructor() in their own destructor (by the time ~Wnd
// runs, the derived part is gone); Destroy() there would also run
// PostNcDestroy, which deletes a self-owned object a second time.
class Wnd : public win::Window, public win::WindowHost, public CmdTarget {
public:
    Wnd();
    ~Wnd() override;

    QWidget* Widget() const { return widget_; }
    static Wnd* FromHandle(HWND hwnd);   // null for no window or not a Wnd
    static Wnd* FromWidget(const QWidget* widget);   // the widget or its nearest owner

    int GetDlgCtrlID() const { return ctrlId_; }
    Wnd* GetDlgItem(int id) const;
    HWND GetDlgItemHandle(int id) const;
    template <class T>
    T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const;

    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    bool ShowWindow(int cmd);
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    bool IsWindowVisible() const;

    // Pixels. The window rectangle is in screen coordinates (in the parent's
    // client coordinates for MoveWindow of a child); the client rectangle
    // starts at 0, 0 and leaves out a frame's menu bar.
    Rect GetWindowRect() const;
    Rect GetClientRect() const;
    void ScreenToClient(Rect* rect) const;
    void ScreenToClient(Point* point) const;
    void MoveWindow(const Rect& rect, bool repaint = true);
    void RedrawWindow();

    // Dialog data exchange: DoDataExchange lists the fields; UpdateData(true)
    // reads them from the controls, UpdateData(false) shows them.
    virtual void DoDataExchange(DataExchange& dx);
    bool UpdateData(bool saveAndValidate = true);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Control objects the window owns (those made from its template).
    void Adopt(std::unique_ptr<Wnd> child);
    const std::vector<std::unique_ptr<Wnd>>& Owned() const { return owned_; }

    // WindowHost: mirrors the window layer's state onto the widget.
    void HostShow(int cmd) override;
    void HostSetTitle(const std::string& title) override;
    void HostRaise() override;
    void HostActivate() override;
    void HostFocus() override;
    void HostFlash(bool invert) override;
    void HostDestroy() override;

protected:
    // Message-map entries; the defaults do what the platform does.
    virtual int OnCreate() { return 0; }        // WM_CREATE: 0 or -1
    virtual void OnDestroy() {}                 // WM_DESTROY
    virtual void OnClose();                     // WM_CLOSE: destroys the window
    // WM_COMMAND: true when handled. The default routes a menu or
    // accelerator command (lParam 0) to OnCmdMsg.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

    // Gives the object its widget (which is deleted with the window) and
    // creates the window. parent 0: top-level.
    HWND CreateWithWidget(QWidget* widget, const std::string& className, const std::string& title,
                          HWND parent, HWND owner = 0, int ctrlId = 0);
    void SetCtrlId(int id) { ctrlId_ = id; }

private:
    friend class Dialog;
    void DropWidget();
    QWidget* widget_ = nullptr;
    int ctrlId_ = 0;
    std::vector<std::unique_ptr<Wnd>> owned_;
};

// ---------------------------------------------------------------- controls

class Static : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    void HostSetTitle(const std::string& title) override;
};

class Edit : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetSel(int start, int end);   // end -1: to the end; start -1: no selection
    void GetSel(int* start, int* end) const;
    void ReplaceSel(const std::string& text);
    void ScrollCaret();
    void Cut();
    void Copy();
    void Paste();
    std::string SelectedText() const;
    // A hint shown greyed while the field is empty; it is never the text.
    void SetCueBanner(const std::string& hint);
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class Button : public Wnd {
public:
    // From a template, or at run time (a child button of parent).
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    bool Create(const std::string& text, unsigned flags, const Rect& pixels, Wnd* parent, int id);
    void SetState(bool pushed);   // shown pressed, repainted at once
    bool GetState() const;
    void SetCheck(int check);
    int GetCheck() const;
    // What a user's click does: the button's parent gets BN_CLICKED.
    void Click();
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual QWidget* MakeWidget(Kind kind, const std::string& text, QWidget* parent);
    Kind kind_ = Kind::Button;
};

// An owner-drawn button that draws one of four bitmaps by its state.
class BitmapButton : public Button {
public:
    bool LoadBitmaps(int normal, int pressed, int focused, int disabled);
    // 0 normal, 1 pressed, 2 focused, 3 disabled: the bitmap it draws now.
    int StateBitmap() const;
    int BitmapFor(int state) const;   // the bitmap id drawn in that state
    bool CreateOwnerDrawn(const Rect& pixels, Wnd* parent, int id, unsigned flags = 0);

protected:
    QWidget* MakeWidget(Kind kind, const std::string& text, QWidget* parent) override;

private:
    int bitmaps_[4] = {0, 0, 0, 0};
};

class ListBox : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    int AddString(const std::string& text);      // sorted when the list sorts
    int InsertString(int index, const std::string& text);   // -1: at the end
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    int FindString(int startAfter, const std::string& prefix) const;   // case-insensitive prefix
    int SelectString(int startAfter, const std::string& prefix);      // LB_ERR and no change when none
    // Tab stops in dialog units; none: every 32 units.
    void SetTabStops(const std::vector<int>& dialogUnits);
    std::vector<int> TabStopPixels() const;
    // What a user's click / double-click on a line does (notifies the parent).
    void UserSelect(int index);
    void UserDoubleClick(int index);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool sorted_ = false;
    bool quiet_ = false;
    std::vector<int> tabStops_;
};

class ComboBox : public Wnd {
public:
    bool Create(const ControlTemplate& t, Wnd* parent, const Rect& pixels);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& prefix);
    std::string GetText() const;   // the edit text (drop-down) or the selected entry
    void SetText(const std::string& text);
    bool IsEditable() const;
    void UserSelect(int index);   // as a user picking an entry: CBN_SELCHANGE
    void HostSetTitle(const std::string& title) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool sorted_ = false;
    bool quiet_ = false;
};

// ---------------------------------------------------------------- data exchange

class DataExchange {
public:
    DataExchange(Wnd& wnd, bool saveAndValidate) : wnd_(wnd), save_(saveAndValidate) {}
    bool Saving() const { return save_; }
    bool Failed() const { return failed_; }
    Wnd& Window() const { return wnd_; }

    void Text(int id, std::string& value);         // edit, static, combo text
    void Check(int id, int& value);                // check box: 0 / 1
    // Radio group starting at firstId: index of the checked button, -1 none.
    void Radio(int firstId, int& value);
    void ComboIndex(int id, int& value);           // selected index, -1 none
    void ComboText(int id, std::string& value);    // reading: the text; showing: select by prefix, else set the edit text
    // List box: reading gives the selected line (empty when none); showing
    // selects the first line that begins with the value, else leaves the
    // selection as it was.
    void ListText(int id, std::string& value);
    void ListIndex(int id, int& value);

private:
    Wnd* Need(int id);
    Wnd& wnd_;
    bool save_;
    bool failed_ = false;
};

// ---------------------------------------------------------------- dialogs

class Dialog : public Wnd {
public:
    explicit Dialog(int templateId, Wnd* parent = nullptr);
    ~Dialog() override;

    // Modal: builds the dialog, initialises it, then lets the user (or the
    // modal hook) answer; the result is what EndDialog was given.
    int DoModal();
    // Modeless: builds and initialises the dialog and shows it when the
    // template says visible (or show is set). False when no window was made.
    bool Create(Wnd* parent = nullptr, bool show = false);
    void EndDialog(int result);

    int TemplateId() const { return templateId_; }
    const DialogTemplate* Template() const;
    bool IsModal() const { return modal_; }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    BaseUnits Units() const { return units_; }
    Rect MapDialogRect(const Rect& dialogUnits) const { return DialogToPixels(dialogUnits, units_); }

    // As a user clicking the button with this id (BN_CLICKED to the dialog).
    void PressButton(int id);
    // Centres the dialog over its owner while the owner is on the screen,
    // else on the screen, kept inside the screen's work area. Every dialog
    // is placed so before it first shows.
    void CenterWindow();

protected:
    virtual bool OnInitDialog();   // default: shows the fields
    virtual void OnOK();           // default: reads the fields, then ends with IDOK
    virtual void OnCancel();       // default: ends with IDCANCEL (modeless: destroys)
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    Wnd* ParentWnd() const { return parent_; }

private:
    friend class DialogWidget;
    bool Build(Wnd* parent);
    int templateId_;
    Wnd* parent_;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = win::IDCANCEL;
    BaseUnits units_;
};

// Builds a template's controls as children of wnd (used by dialogs and form
// views); returns false when the template is unknown.
bool CreateControlsFromTemplate(Wnd& wnd, const DialogTemplate& tmpl, BaseUnits units);

// Who answers modal dialogs instead of a user (tests). RunModal is called
// after OnInitDialog; it sets controls, presses buttons (PressButton) and
// returns; a dialog it leaves open is ended with IDCANCEL.
class ModalHook {
public:
    virtual ~ModalHook() = default;
    virtual void RunModal(Dialog& dialog) = 0;
};
void SetModalHook(ModalHook* hook);
ModalHook* GetModalHook();

// ---------------------------------------------------------------- document, views, frame

class Document : public CmdTarget {
public:
    ~Document() override = default;
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title);   // the frame's caption follows
    virtual bool OnNewDocument() { return true; }
    FrameWnd* Frame() const { return frame_; }

private:
    friend class SingleDocTemplate;
    std::string title_;
    FrameWnd* frame_ = nullptr;
};

class View : public Wnd {
public:
    Document* GetDocument() const { return document_; }
    FrameWnd* GetParentFrame() const { return frame_; }
    // Makes the view's window as the frame's client area.
    virtual bool CreateView(FrameWnd* frame, Document* document);
    virtual void OnInitialUpdate() {}

protected:
    Document* document_ = nullptr;
    FrameWnd* frame_ = nullptr;
};

// A view whose controls come from a child dialog template.
class FormView : public View {
public:
    explicit FormView(int templateId) : templateId_(templateId) {}
    bool CreateView(FrameWnd* frame, Document* document) override;
    void OnInitialUpdate() override;   // shows the fields
    // Sizes the frame so its client area fits the form: both ways, or only
    // shrinking.
    void ResizeParentToFit(bool shrinkOnly = true);
    Rect FormRect() const;   // the template's size in pixels
    BaseUnits Units() const { return units_; }
    Rect MapDialogRect(const Rect& dialogUnits) const { return DialogToPixels(dialogUnits, units_); }
    int TemplateId() const { return templateId_; }

private:
    int templateId_;
    BaseUnits units_;
};

struct CreateStruct {
    std::string className;
    std::string title;
    UINT style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    HWND owner = 0;
};

struct MenuState {
    bool exists = false;
    bool enabled = false;
    bool checked = false;
};

class FrameWnd : public Wnd {
public:
    FrameWnd();
    ~FrameWnd() override;

    virtual bool PreCreateWindow(CreateStruct& cs);
    // Builds menu and accelerators of the resource set, creates the window
    // (WM_CREATE: OnCreate makes the view with makeView). False on failure.
    bool LoadFrame(int resourceId, Document* document, std::function<std::unique_ptr<View>()> makeView);
    // Sends the initial update to the view, then shows the frame with the
    // application's show state.
    void InitialUpdateFrame(bool makeVisible = true);

    View* GetActiveView() const { return activeView_; }
    void SetActiveView(View* view) { activeView_ = view; }
    Document* GetActiveDocument() const { return document_; }
    UINT Style() const { return style_; }
    int ResourceId() const { return resourceId_; }

    // Command routing: view, document, frame, application.
    bool RouteCommand(UINT id);
    bool RouteUpdate(CmdUI& cmd);
    // The update pass over every menu item (also run before a menu shows).
    void UpdateMenus();
    MenuState GetMenuState(UINT id);   // runs the update rule first
    // As a user choosing a menu item: update rule, then WM_COMMAND if enabled.
    bool ChooseMenuItem(UINT id);
    // As a user pressing an accelerator key: true when it matched a
    // command (which then ran if enabled).
    bool TranslateAccelerator(unsigned vk, unsigned flags);
    std::vector<std::string> MenuTitles() const;

    // The caption: the application title, " - " and the document title.
    virtual void OnUpdateFrameTitle();
    // Frame size for a wanted client size, in pixels.
    void SetClientSize(int width, int height);

protected:
    int OnCreate() override;   // creates the view
    void OnDestroy() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;   // menu and accelerator commands are routed

private:
    friend class AcceleratorFilter;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<View> view_;
    View* activeView_ = nullptr;
    Document* document_ = nullptr;
    std::function<std::unique_ptr<View>()> makeView_;
    UINT style_ = 0;
    int resourceId_ = 0;
};

// ---------------------------------------------------------------- document template

class SingleDocTemplate {
public:
    using DocFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<std::unique_ptr<FrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<View>()>;
    SingleDocTemplate(int resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~SingleDocTemplate();

    // New document (path null): the first call makes document, frame and
    // view; later calls only re-initialise the one document.
    Document* OpenDocumentFile(const char* path, bool makeVisible = true);
    Document* GetDocument() const { return document_.get(); }
    FrameWnd* GetFrame() const { return frame_.get(); }
    // Field n of the template string (resource string resourceId, "\n"-separated).
    std::string GetDocString(int n) const;
    void CloseAll();   // destroys frame and document

private:
    int resourceId_;
    DocFactory makeDoc_;
    FrameFactory makeFrame_;
    ViewFactory makeView_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<FrameWnd> frame_;
};

// ---------------------------------------------------------------- application

class App : public CmdTarget {
public:
    App();
    ~App() override;

    virtual bool InitApplication() { return true; }
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return exitCode_; }

    // The whole life: Qt application, Start, event loop, Shutdown.
    int Run(int argc, char** argv);
    // InitApplication and InitInstance; -1 when InitApplication failed, 1
    // when InitInstance failed or made no main window, 0 to run the loop.
    // Leaves the message-box prompter alone (Run installs the on-screen one).
    int Start(const std::string& commandLine);
    // Frame and document are destroyed (the loop has ended), then
    // ExitInstance runs; its result is the exit code.
    int Shutdown();

    void AddDocTemplate(SingleDocTemplate* tmpl);   // takes ownership
    SingleDocTemplate* DocTemplate() const { return template_.get(); }
    void OnFileNew();
    void OnFileOpen();
    bool OnCmdMsg(UINT id) override;   // 57600, 57601

    const std::string& CommandLine() const { return commandLine_; }
    const std::string& AppName() const { return appName_; }
    FrameWnd* MainWnd() const { return mainWnd_; }
    void SetMainWnd(FrameWnd* frame) { mainWnd_ = frame; }
    void MainWindowDestroyed(FrameWnd* frame);

    int cmdShow = win::SW_SHOWNORMAL;   // initial show state of the main window

protected:
    std::string appName_;   // empty: resource string 57344

private:
    std::string commandLine_;
    std::unique_ptr<SingleDocTemplate> template_;
    FrameWnd* mainWnd_ = nullptr;
    int exitCode_ = 0;
};

App* GetApp();

// Registers a window class unless one of that name exists; false on failure.
bool RegisterWindowClass(const win::WindowClass& cls);
void InitCommonControls();

// Installs what the layer needs in a running Qt application: the task
// poster feeding Qt's event loop, the message-box prompter, the focus
// tracker and the accelerator filter. Safe to call again (after
// win::ResetForTests); prompter false, or a prompter already set, leaves
// the current prompter alone.
void InstallHooks(bool prompter = true);
// Runs deferred widget deletions (windows destroyed inside their own events).
void FlushDeletes();
// Sets the application font family to DejaVu Sans when it is installed, so
// dialog units do not depend on the machine's default font.
void UseStableFont();

// The wait cursor, counted.
void BeginWaitCursor();
void EndWaitCursor();
int WaitCursorDepth();
class WaitCursor {
public:
    WaitCursor() { BeginWaitCursor(); }
    ~WaitCursor() { EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Enables or disables a window of this process by handle.
void EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);

}  // namespace ui
