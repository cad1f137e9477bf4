// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/control_ids.h"
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The Log In dialog: server, database (typed or picked), user name and
// password, "&Log In" and "&Cancel".
ui::DialogTemplate LoginTemplate() {
    // Each label comes directly before the field it names, and the mnemonics S, D, U, P, L and C
    // are all different, so a new control needs a free letter. The fields end at 48 + 63 = 111,
    // left of the buttons at 127. The combo's height of 45 reaches 24 + 45 = 69, across the two
    // edits below, so it must allow for the dropped list.
    return ui::DialogTemplate{
        IDD_LOGIN,
        "Log In",
        182,
        76,
        "MS Sans Serif",
        8,
        ui::kDlgModal,
        {
            {Kind::Static, -1, "&Server", 4, 7, 26, 8, 0},
            {Kind::Edit, IDC_SERVER, "", 48, 7, 63, 12, ui::kTabStop | ui::kBorder | ui::kAutoHScroll},
            {Kind::Static, -1, "&Database", 4, 24, 34, 10, 0},
            {Kind::ComboDropDown, IDC_DATABASE, "", 48, 24, 63, 45, ui::kTabStop | ui::kSort | ui::kVScroll},
            {Kind::Static, -1, "&UserName", 4, 41, 35, 9, 0},
            {Kind::Edit, IDC_USERNAME, "", 48, 41, 63, 12, ui::kTabStop | ui::kBorder | ui::kAutoHScroll},
            {Kind::Static, -1, "&Password", 4, 57, 34, 8, 0},
            {Kind::Edit, IDC_PASSWORD, "", 48, 57, 63, 12,
             ui::kTabStop | ui::kBorder | ui::kAutoHScroll | ui::kPassword},
            {Kind::DefButton, win::IDOK, "&Log In", 127, 33, 50, 14, ui::kTabStop},
            {Kind::Button, win::IDCANCEL, "&Cancel", 127, 54, 50, 14, ui::kTabStop},
        }};
}
