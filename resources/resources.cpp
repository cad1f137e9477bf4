// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/resources.h"

#include "platform/ui/ui.h"
#include "resources/keypad_bitmaps.h"
#include "resources/templates.h"

namespace {

using ui::Accel;
using ui::FALT;
using ui::FCONTROL;
using ui::FSHIFT;
using ui::MenuItem;

// Top-level items carry id 0 and hold children, while commands carry an id and an empty child
// list. The key named after a tab is only text: the shortcut itself comes from MainAccelerators,
// so change both together.
ui::MenuTemplate MainMenu() {
    return ui::MenuTemplate{IDR_MAINFRAME,
                            {
                                MenuItem{"Set&up",
                                         0,
                                         {
                                             {"&Log In", ID_SETUP_LOGIN, {}},
                                             {"&View Log", ID_SETUP_VIEW_LOG, {}},
                                             {},
                                             {"&SpeedDial", ID_SETUP_SPEED_DIAL, {}},
                                             {"&Config", ID_SETUP_CONFIG, {}},
                                             {"E&xit", ID_SETUP_EXIT, {}},
                                         }},
                                MenuItem{"&Edit",
                                         0,
                                         {
                                             {"Cu&t\tCtrl+X", ID_EDIT_CUT, {}},
                                             {"&Copy\tCtrl+C", ID_EDIT_COPY, {}},
                                             {"&Paste\tCtrl+V", ID_EDIT_PASTE, {}},
                                         }},
                                MenuItem{"&Properties",
                                         0,
                                         {
                                             {"&Audible Alert", ID_PROPERTIES_AUDIBLE_ALERT, {}},
                                             {"&Open on Caller ID", ID_PROPERTIES_OPEN_ON_CALLER_ID, {}},
                                             {"&Show Keypresses", ID_PROPERTIES_SHOW_KEYPRESSES, {}},
                                         }},
                                MenuItem{"&Help", 0, {{"&About The Quillmont Dialer", ID_APP_ABOUT, {}}}},
                            }};
}

// Keys are virtual keys; the numeric keypad's digits are VK_NUMPAD0..9 and
// never match the main keyboard's digits. Enter is the key of either
// keyboard. The keypad's * and # keys: the numeric keypad's *, and the
// character # (the numeric keypad has none), which is the # key only while
// its command is enabled (during a call) and otherwise typed as text.
ui::AccelTable MainAccelerators() {
    ui::AccelTable t{IDR_MAINFRAME, {}};
    auto add = [&](unsigned flags, unsigned key, unsigned cmd) { t.entries.push_back(Accel{flags, key, cmd}); };
    add(FCONTROL, 'C', ID_EDIT_COPY);
    add(FCONTROL, ui::VK_INSERT, ID_EDIT_COPY);
    add(FCONTROL, 'X', ID_EDIT_CUT);
    add(FSHIFT, ui::VK_DELETE, ID_EDIT_CUT);
    add(FCONTROL, 'V', ID_EDIT_PASTE);
    add(FSHIFT, ui::VK_INSERT, ID_EDIT_PASTE);
    add(0, ui::VK_ESCAPE, ID_CLEAR);
    for (unsigned d = 0; d < 10; ++d) add(0, ui::VK_NUMPAD0 + d, ID_KEYPAD_0 + d);
    add(0, ui::VK_RETURN, ID_KEYPAD_ENTER);
    add(ui::FKEYPAD, ui::VK_MULTIPLY, ID_KEYPAD_STAR);
    add(ui::FCHAR, '#', ID_KEYPAD_POUND);
    add(FCONTROL, 'N', ID_FILE_NEW);
    add(FCONTROL, 'O', ID_FILE_OPEN);
    add(FCONTROL, 'S', ID_FILE_SAVE);
    add(FCONTROL, 'Z', ID_EDIT_UNDO);
    add(FALT, ui::VK_BACK, ID_EDIT_UNDO);
    add(0, ui::VK_F6, ID_NEXT_PANE);
    add(FSHIFT, ui::VK_F6, ID_PREV_PANE);
    return t;
}

}  // namespace

void LoadDialerResources() {
    ui::AddString(IDS_APP_TITLE, "Quillmont Dialer");
    // Frame title, document type name, new-document name, no file filter,
    // document type id and name.
    ui::AddString(IDR_MAINFRAME,
                  "Quillmont Dialer\nDOVodido\nDOVodido Document\n\n\nDOVodido.Document\nDOVodido Document");
    // Status texts of menu commands, shown while the item is highlighted.
    ui::AddString(static_cast<int>(ID_SETUP_LOGIN), "Log into Database");
    ui::AddMenu(MainMenu());
    ui::AddAccelerators(MainAccelerators());
    ui::AddImage(IDI_PROGRAM, ":/qd/icon2.png");
    ui::AddImage(IDI_DIALER, ":/qd/icon158.png");
    AddKeypadBitmaps();
    for (const ui::DialogTemplate& t :
         {AboutBoxTemplate(), CallLogTemplate(), LoginTemplate(), QueryTemplate(), DialerConfigTemplate(),
          SpeedDialSetupTemplate(), ConsoleFormTemplate(), DeviceSelectTemplate()})
        ui::AddDialogTemplate(t);
}
