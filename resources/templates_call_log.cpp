// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/call_log_ids.h"
#include "resources/resource_ids.h"
#include "resources/templates.h"

using ui::Kind;

// The call list: no integral height, and no lines of its own (the window
// gives it those it shows).
constexpr unsigned kCallListStyle = ui::kNoIntegralHeight | ui::kNoData;

// The Call Log window: four column headings over the call list, the sort
// order, Query, Refresh and Close. Modeless and visible, fixed size.
ui::DialogTemplate CallLogTemplate() {
    return ui::DialogTemplate{
        IDD_CALL_LOG,
        "Call Log",
        335,
        167,
        "MS Sans Serif",
        8,
        ui::kDlgCaption | ui::kDlgSysMenu | ui::kDlgModalFrame | ui::kDlgVisible,
        {
            {Kind::Static, -1, "Name", 5, 4, 24, 8, 0},
            {Kind::Static, -1, "Phone Number", 120, 5, 48, 8, 0},
            {Kind::Static, -1, "Date/Time", 189, 4, 38, 8, 0},
            {Kind::Static, -1, "Duration", 265, 5, 30, 8, 0},
            {Kind::ListBox, IDC_CALL_LIST, "Calls", 2, 16, 328, 127,
             ui::kTabStop | ui::kBorder | ui::kNotify | ui::kUseTabStops | ui::kVScroll | kCallListStyle},
            {Kind::Static, -1, "&Order By", 2, 151, 30, 10, 0},
            {Kind::ComboDropList, IDC_ORDER_BY, "", 35, 148, 62, 36, ui::kTabStop | ui::kVScroll},
            {Kind::DefButton, IDC_QUERY, "&Query", 105, 147, 50, 14, ui::kTabStop},
            {Kind::Button, IDC_REFRESH, "&Refresh", 167, 147, 50, 14, ui::kTabStop},
            {Kind::Button, IDC_CLOSE, "&Close", 277, 147, 50, 14, ui::kTabStop},
        }};
}

// The Query dialog of the Call Log: name, number and a date range.
ui::DialogTemplate QueryTemplate() {
    // Horizontal scrolling lets a text grow longer than its box, which matters for the date
    // fields, only 34 units wide.
    constexpr unsigned kField = ui::kTabStop | ui::kBorder | ui::kAutoHScroll;
    // Each label stands directly before its field, because in Windows dialogs a label's mnemonic
    // moves to the control that follows it. The list order is also the Tab order, so Cancel comes
    // before Query, yet Enter still means Query, the default button.
    return ui::DialogTemplate{IDD_QUERY,
                              "Query",
                              154,
                              77,
                              "MS Sans Serif",
                              8,
                              ui::kDlgCaption | ui::kDlgSysMenu | ui::kDlgModalFrame,
                              {
                                  {Kind::Static, -1, "&Name:", 4, 10, 50, 8, ui::kRight},
                                  {Kind::Edit, IDC_QUERY_NAME, "", 59, 8, 88, 12, kField},
                                  {Kind::Static, -1, "&Phone Number:", 4, 25, 50, 8, ui::kRight},
                                  {Kind::Edit, IDC_QUERY_PHONE, "", 59, 24, 88, 12, kField},
                                  {Kind::Static, -1, "&Date between:", 4, 41, 50, 8, ui::kRight},
                                  {Kind::Edit, IDC_QUERY_DATE_FROM, "", 59, 39, 34, 12, kField},
                                  {Kind::Static, -1, "a&nd:", 96, 42, 16, 8, 0},
                                  {Kind::Edit, IDC_QUERY_DATE_TO, "", 114, 39, 34, 12, kField},
                                  {Kind::Button, win::IDCANCEL, "&Cancel", 38, 58, 50, 14, ui::kTabStop},
                                  {Kind::DefButton, win::IDOK, "&Query", 98, 58, 50, 14, ui::kTabStop},
                              }};
}
