// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/control_ids.h"
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The Device Selection dialog: the line devices, the provider's
// configuration dialog, OK and Cancel.
ui::DialogTemplate DeviceSelectTemplate() {
    // The drop list's height of 60 counts its opened list, not the closed box: 7 + 60 = 67 is
    // already more than the dialog's 50. The list and Cancel both end at 172, 7 short of the width
    // of 179, so a change of width has to move both to keep the right margin.
    return ui::DialogTemplate{IDD_DEVICE_SELECT,
                              "Device Selection",
                              179,
                              50,
                              "MS Sans Serif",
                              8,
                              ui::kDlgModal,
                              {
                                  {Kind::Static, -1, "&Device", 7, 9, 26, 8, 0},
                                  {Kind::ComboDropList, IDC_DEVICE, "", 35, 7, 137, 60, ui::kTabStop | ui::kVScroll},
                                  {Kind::Button, IDC_PROPERTIES, "&Properties...", 7, 29, 60, 14, ui::kTabStop},
                                  {Kind::DefButton, win::IDOK, "OK", 76, 29, 46, 14, ui::kTabStop},
                                  {Kind::Button, win::IDCANCEL, "Cancel", 126, 29, 46, 14, ui::kTabStop},
                              }};
}
