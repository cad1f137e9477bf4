// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialer_config_ids.h"
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The Dialer Config dialog: the line device on top; the location values and
// direct-dial prefixes on the left; calling-card use and information on the
// right; the dialing sequence across the bottom; OK and Cancel.
ui::DialogTemplate DialerConfigTemplate() {
    // Shared by the edit fields for location, prefixes and calling card, so a flag changed here
    // changes all nine. Long numbers scroll sideways in the 60 or 66 wide boxes.
    constexpr unsigned kField = ui::kTabStop | ui::kBorder | ui::kAutoHScroll;
    // For the three drop lists. Their heights count the opened list: the sequence lists reach 157
    // + 50 = 207, past the dialog's height of 206.
    constexpr unsigned kList = ui::kTabStop | ui::kVScroll;
    // The two columns span 7 to 153 and 160 to 303, and the device row and the sequence group run
    // the full 7 to 303, which keeps a margin of 7 on both sides of 310. The radio buttons stand
    // in the order of the card-use values, not of their ids (1032, 1031, 1033); only the first
    // carries the group and tab-stop flags, so the three act as one group and a new choice belongs
    // after it. The underlined letters and digits are all different, so a new control needs one
    // not yet taken. The card labels, unlike the location labels, have ids of their own, by which
    // code can reach them.
    return ui::DialogTemplate{
        IDD_DIALER_CONFIG,
        "Dialer Config",
        310,
        206,
        "MS Sans Serif",
        8,
        ui::kDlgCaption | ui::kDlgSysMenu | ui::kDlgModalFrame | ui::kDlgVisible,
        {
            {Kind::Static, -1, "&Device", 7, 9, 26, 8, 0},
            {Kind::ComboDropList, IDC_CONFIG_DEVICE, "", 35, 7, 198, 60, kList},
            {Kind::Button, IDC_CONFIG_PROPERTIES, "&Properties...", 243, 6, 60, 14, ui::kTabStop},

            {Kind::GroupBox, -1, "Current Location", 7, 26, 146, 62, 0},
            {Kind::Static, -1, "Countr&y Code:", 13, 40, 70, 8, 0},
            {Kind::Edit, IDC_COUNTRY_CODE, "", 86, 38, 60, 12, kField},
            {Kind::Static, -1, "&Area Code:", 13, 55, 70, 8, 0},
            {Kind::Edit, IDC_AREA_CODE, "", 86, 53, 60, 12, kField},
            {Kind::Static, -1, "O&utside Line:", 13, 70, 70, 8, 0},
            {Kind::Edit, IDC_OUTSIDE_LINE, "", 86, 68, 60, 12, kField},

            {Kind::GroupBox, -1, "Direct Dial Prefixes", 7, 92, 146, 48, 0},
            {Kind::Static, -1, "&Long Distance Call:", 13, 106, 70, 8, 0},
            {Kind::Edit, IDC_LONG_DISTANCE, "", 86, 104, 60, 12, kField},
            {Kind::Static, -1, "&International Call:", 13, 121, 70, 8, 0},
            {Kind::Edit, IDC_INTERNATIONAL, "", 86, 119, 60, 12, kField},

            {Kind::GroupBox, IDC_GROUP_CARD_USE, "Calling Card Use", 160, 26, 143, 28, 0},
            {Kind::Radio, IDC_CARD_NEVER, "&Never", 166, 38, 40, 10, ui::kTabStop | ui::kGroup},
            {Kind::Radio, IDC_CARD_ALWAYS, "Al&ways", 209, 38, 42, 10, 0},
            {Kind::Radio, IDC_CARD_PROMPT, "Pro&mpt", 254, 38, 44, 10, 0},

            {Kind::GroupBox, IDC_GROUP_CARD_INFO, "Calling Card Information", 160, 58, 143, 82, 0},
            {Kind::Static, IDC_LABEL_ACCESS_NUMBER, "Acc&ess Number:", 166, 72, 62, 8, 0},
            {Kind::Edit, IDC_CARD_ACCESS_NUMBER, "", 231, 70, 66, 12, kField},
            {Kind::Static, IDC_LABEL_CARD_NUMBER, "Ca&rd Number:", 166, 88, 62, 8, 0},
            {Kind::Edit, IDC_CARD_NUMBER, "", 231, 86, 66, 12, kField},
            {Kind::Static, IDC_LABEL_LD_PREFIX, "Lon&g Dist. Prefix:", 166, 104, 62, 8, 0},
            {Kind::Edit, IDC_CARD_LD_PREFIX, "", 231, 102, 66, 12, kField},
            {Kind::Static, IDC_LABEL_INTL_PREFIX, "In&tl. Prefix:", 166, 120, 62, 8, 0},
            {Kind::Edit, IDC_CARD_INTL_PREFIX, "", 231, 118, 66, 12, kField},

            {Kind::GroupBox, IDC_GROUP_SEQUENCE, "Dialing Sequence", 7, 144, 296, 32, 0},
            {Kind::Static, IDC_SEQUENCE_STEP_1, "1.  Card Access Number", 13, 159, 84, 8, 0},
            {Kind::Static, IDC_LABEL_SEQUENCE_2, "&2.", 100, 159, 10, 8, 0},
            {Kind::ComboDropList, IDC_SEQUENCE_2, "", 111, 157, 64, 50, kList},
            {Kind::Static, IDC_LABEL_SEQUENCE_3, "&3.", 179, 159, 10, 8, 0},
            {Kind::ComboDropList, IDC_SEQUENCE_3, "", 190, 157, 64, 50, kList},
            {Kind::Static, IDC_SEQUENCE_STEP_4, "4.  Extension", 258, 159, 44, 8, 0},

            {Kind::DefButton, win::IDOK, "&OK", 196, 184, 50, 14, ui::kTabStop},
            {Kind::Button, win::IDCANCEL, "&Cancel", 253, 184, 50, 14, ui::kTabStop},
        }};
}
