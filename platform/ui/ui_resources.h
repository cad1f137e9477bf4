// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's resource registry: strings, menus, accelerators, dialog
// templates and images, registered once at start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

namespace ui {

// A menu: popups of items; an item with empty text and id 0 is a separator.
struct MenuItem {
    std::string text;
    UINT id = 0;
    std::vector<MenuItem> items;  // non-empty: a popup
    bool IsSeparator() const { return text.empty() && id == 0 && items.empty(); }
};
struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> popups;
};

// Accelerators by virtual key. Keypad digits are VK_NUMPAD0..9 (Num Lock
// on); a main-keyboard digit is '0'..'9'. FKEYPAD / FMAINKEYS restrict a key
// that both keyboards have (Enter) to one of them.
// FCHAR makes the key a character instead (as the old platform's ASCII
// accelerators): whichever key types it, with Shift or not as the keyboard
// layout has it; Ctrl and Alt must match. Since such a character is also
// text for the control with the focus, it is taken only while its command
// is enabled, and typed as usual otherwise.
inline constexpr unsigned FSHIFT = 0x04;
inline constexpr unsigned FCONTROL = 0x08;
inline constexpr unsigned FALT = 0x10;
inline constexpr unsigned FKEYPAD = 0x100;
inline constexpr unsigned FMAINKEYS = 0x200;
inline constexpr unsigned FCHAR = 0x400;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_MULTIPLY = 0x6A;  // the numeric keypad's *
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
    BitmapButton,  // owner-drawn, four state bitmaps
    CheckBox,
    Radio,
    GroupBox,
    ListBox,
    ComboDropDown,  // editable text and a list
    ComboDropList,  // list only
    BlackFrame,
    WhiteFrame,
    GrayFrame,
    EtchedFrame,
    Icon,  // image = icon resource id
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
// A list box that holds no lines itself: its owner gives the count and each
// line as the list shows it (ListBox::SetLineSource, LB_SETCOUNT).
inline constexpr unsigned kNoData = 0x10000;

struct ControlTemplate {
    Kind kind = Kind::Static;
    int id = -1;  // -1: no id (labels, frames)
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned flags = 0;
    int image = 0;  // Icon: icon id
};

// Dialog template flags.
inline constexpr unsigned kDlgCaption = 0x01;
inline constexpr unsigned kDlgSysMenu = 0x02;
inline constexpr unsigned kDlgModalFrame = 0x04;
inline constexpr unsigned kDlgChild = 0x08;  // a form view's template
inline constexpr unsigned kDlgBorder = 0x10;
inline constexpr unsigned kDlgVisible = 0x20;  // a modeless dialog shows itself
inline constexpr unsigned kDlgModal = kDlgCaption | kDlgSysMenu | kDlgModalFrame;

struct DialogTemplate {
    int id = 0;
    std::string title;
    int cx = 0, cy = 0;                  // dialog units
    std::string font = "MS Sans Serif";  // only the point size is used
    int pointSize = 8;
    unsigned flags = kDlgModal;
    std::vector<ControlTemplate> controls;
};

// The resource registry (replaces an earlier entry of the same id).
void AddString(int id, const std::string& text);
std::string LoadString(int id);  // empty when unknown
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
QPixmap LoadImage(int id);  // null pixmap when unknown
int LoadIcon(int id);       // the id when the icon exists, else 0

}  // namespace ui
