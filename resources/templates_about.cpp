// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The About box: icon, program name and version, OK.
ui::DialogTemplate AboutBoxTemplate() {
    // The icon entry names IDI_DIALER twice, as the control's id and, at the end, as its image. Id
    // -1 marks the text as a control that no code looks up by id. OK ends at 178 + 32 = 210, which
    // leaves a margin of 7 in the width of 217.
    return ui::DialogTemplate{IDD_ABOUTBOX,
                              "About Quillmont Dialer",
                              217,
                              55,
                              "MS Sans Serif",
                              8,
                              ui::kDlgModal,
                              {
                                  {Kind::Icon, IDI_DIALER, "", 11, 17, 20, 20, 0, IDI_DIALER},
                                  {Kind::Static, -1, "Quillmont Dialer Version 7.2", 40, 10, 119, 8, 0},
                                  {Kind::DefButton, win::IDOK, "OK", 178, 7, 32, 14, ui::kTabStop | ui::kGroup},
                              }};
}
