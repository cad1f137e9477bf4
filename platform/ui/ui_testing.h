// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the UI layer: who answers modal dialogs instead of a user,
// and the wait cursor's depth. Only the layer itself, tests and test
// support include this.
#pragma once

#include "platform/ui/ui.h"
#include "platform/win/win_testing.h"

namespace ui {

// Who answers modal dialogs instead of a user (tests). RunModal is called
// after OnInitDialog; it sets controls, presses buttons (PressButton) and
// returns; a dialog it leaves open is ended with IDCANCEL.
class ModalHook {
public:
    virtual ~ModalHook() = default;
    virtual void RunModal(Dialog& dialog) = 0;
};
void SetModalHook(ModalHook* hook);
ModalHook* GetModalHook();

int WaitCursorDepth();  // how many wait cursors are up

}  // namespace ui
