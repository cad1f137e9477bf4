// SPDX-License-Identifier: GPL-3.0-or-later
// The console's document: it holds no data; its title is the logged-in
// user, which the frame shows in its caption.
#pragma once

#include "platform/ui/ui.h"

class COperDoc : public ui::Document {
public:
    bool OnNewDocument() override { return true; }
};
