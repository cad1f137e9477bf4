// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: message boxes and the prompter that answers them.
#pragma once

#include <string>

#include "platform/win/win_types.h"

namespace win {

// Shows a message box; an empty caption means the application title.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

// Who answers message boxes: the UI layer installs a real one, tests a
// script. Without one, the box is written to the trace sink and answered
// with its first button (OK or Yes).
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int Ask(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};
void SetPrompter(Prompter* prompter);  // null restores the default
Prompter* GetPrompter();               // null: the default

}  // namespace win
