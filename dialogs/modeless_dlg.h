// SPDX-License-Identifier: GPL-3.0-or-later
// A modeless dialog that lives as long as its window: once its window is
// made, the object deletes itself when the window is destroyed (Close, Esc,
// the close box, OK), and clears its owner's pointer to it first.
#pragma once

#include "platform/ui/ui.h"

class CModelessDlg : public ui::Dialog {
public:
    // From now on the object owns itself; *slot (may be null) is set to null
    // when the window goes, so the owner never holds a dangling pointer.
    void OwnSelf(ui::Wnd** slot) {
        slot_ = slot;
        ownsSelf_ = true;
    }

protected:
    using ui::Dialog::Dialog;
    void PostNcDestroy() override {
        if (slot_ != nullptr && *slot_ == this) *slot_ = nullptr;
        if (ownsSelf_) delete this;
    }

private:
    ui::Wnd** slot_ = nullptr;
    bool ownsSelf_ = false;
};
