// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/control_ids.h"
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The console's form: the Name, Number and Ext fields, the number list, the
// keypad area and the call buttons. The keypad's buttons are made at run
// time inside the white frame, the speed-dial panel to the right of the form.
ui::DialogTemplate ConsoleFormTemplate() {
    constexpr unsigned kEditFlags = ui::kTabStop | ui::kAutoHScroll | ui::kBorder;
    return ui::DialogTemplate{
        IDD_CONSOLE,
        "",
        238,
        122,
        "MS Sans Serif",
        8,
        ui::kDlgChild | ui::kDlgBorder,
        {
            {Kind::Static, -1, "Name:", 94, 17, 28, 8, ui::kRight},
            {Kind::Edit, IDC_NAME, "", 124, 13, 108, 12, kEditFlags},
            {Kind::Static, -1, "Number:", 95, 30, 28, 8, ui::kRight},
            {Kind::Edit, IDC_NUMBER, "", 124, 28, 62, 12, kEditFlags},
            {Kind::Static, -1, "Ext:", 191, 30, 13, 8, ui::kRight},
            {Kind::Edit, IDC_EXT, "", 205, 28, 27, 12, kEditFlags},
            {Kind::ListBox, IDC_NUMBER_LIST, "Numbers", 124, 44, 108, 32,
             ui::kTabStop | ui::kNotify | ui::kUseTabStops | ui::kVScroll | ui::kNoIntegralHeight | ui::kBorder},
            {Kind::Icon, IDI_DIALER, "", 100, 48, 20, 20, 0, IDI_DIALER},
            {Kind::BlackFrame, -1, "", 92, 9, 145, 72, 0},
            {Kind::WhiteFrame, IDC_KEYPAD_AREA, "", 7, 10, 77, 106, 0},
            {Kind::DefButton, IDC_DIAL, "&Dial", 96, 84, 39, 14, ui::kTabStop},
            {Kind::Button, IDC_CLEAR, "Clea&r", 144, 84, 39, 14, ui::kTabStop},
            {Kind::Button, IDC_LOG, "&Log", 192, 84, 39, 14, ui::kTabStop},
            {Kind::Button, IDC_ANSWER, "A&nswer", 96, 102, 39, 14, ui::kTabStop},
            {Kind::Button, IDC_HANG_UP, "&Hang Up", 144, 102, 39, 14, ui::kTabStop},
            {Kind::Button, IDC_EXIT, "E&xit", 192, 102, 39, 14, ui::kTabStop},
        }};
}
