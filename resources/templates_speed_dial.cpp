// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/control_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The Speed Dial Setup dialog: the 24 slots as buttons in four columns of
// six (as on the console's panel), the selected slot's four texts, Clear,
// Cancel and OK. The rows are not evenly spaced.
ui::DialogTemplate SpeedDialSetupTemplate() {
    constexpr int kColumnX[kSpeedDialColumns] = {6, 41, 76, 111};
    constexpr int kRowY[kSpeedDialRows] = {7, 28, 47, 68, 87, 108};
    constexpr unsigned kEditFlags = ui::kTabStop | ui::kAutoHScroll | ui::kBorder;
    ui::DialogTemplate t{IDD_SPEED_DIAL_SETUP, "Speed Dial Setup", 271, 127, "MS Sans Serif", 8, ui::kDlgModal, {}};
    for (int s = 0; s < kSpeedDialSlotCount; ++s)
        t.controls.push_back({Kind::Button, IDC_SETUP_SLOT_FIRST + s, "Button1", kColumnX[s / kSpeedDialRows],
                              kRowY[s % kSpeedDialRows], 31, 12, ui::kTabStop});
    const std::vector<ui::ControlTemplate> rest = {
        {Kind::Static, -1, "&Label:", 155, 10, 29, 9, ui::kRight},
        {Kind::Edit, IDC_SETUP_LABEL, "", 185, 10, 56, 11, kEditFlags},
        {Kind::Static, -1, "&Name:", 155, 25, 29, 9, ui::kRight},
        {Kind::Edit, IDC_SETUP_NAME, "", 185, 25, 74, 11, kEditFlags},
        {Kind::Static, -1, "N&umber:", 155, 40, 29, 8, ui::kRight},
        {Kind::Edit, IDC_SETUP_NUMBER, "", 185, 40, 74, 11, kEditFlags},
        {Kind::Static, -1, "&Ext:", 155, 55, 29, 9, ui::kRight},
        {Kind::Edit, IDC_SETUP_EXT, "", 185, 55, 37, 11, kEditFlags},
        {Kind::Button, IDC_SETUP_CLEAR, "&Clea&r", 152, 85, 50, 14, ui::kTabStop},
        {Kind::Button, win::IDCANCEL, "&Cancel", 152, 105, 50, 14, ui::kTabStop},
        {Kind::DefButton, win::IDOK, "&OK", 212, 105, 50, 14, ui::kTabStop},
    };
    t.controls.insert(t.controls.end(), rest.begin(), rest.end());
    return t;
}
