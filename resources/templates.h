// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog templates, one function per template (see resources.h).
#pragma once

#include "platform/ui/ui.h"

// The number after each function is its template's id, the IDD_ constant in resource_ids.h. A
// function declared here takes effect once LoadDialerResources lists it and registers its result.
ui::DialogTemplate AboutBoxTemplate();        // 100
ui::DialogTemplate CallLogTemplate();         // 104
ui::DialogTemplate LoginTemplate();           // 106
ui::DialogTemplate QueryTemplate();           // 109
ui::DialogTemplate DialerConfigTemplate();    // 110
ui::DialogTemplate SpeedDialSetupTemplate();  // 111
ui::DialogTemplate ConsoleFormTemplate();     // 113
ui::DialogTemplate DeviceSelectTemplate();    // 160
