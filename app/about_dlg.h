// SPDX-License-Identifier: GPL-3.0-or-later
// The About box (template 100): icon, program name and version, OK.
#pragma once

#include "platform/ui/ui.h"
#include "resources/resource_ids.h"

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg() : ui::Dialog(IDD_ABOUTBOX) {}
};
