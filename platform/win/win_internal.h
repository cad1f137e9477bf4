// SPDX-License-Identifier: GPL-3.0-or-later
// Shared inside the window layer only: what the file of one concern needs
// of another's state, and each concern's part of ResetForTests.
#pragma once

#include "platform/win/win_message.h"
#include "platform/win/win_types.h"

namespace win::detail {

// The bridge that reaches a window of another process, or null for a
// handle of this process (HWND_BROADCAST's tag is 0) or without one.
Remote* RemoteFor(HWND hwnd);
Remote* InstalledRemote();  // null when none is installed

void ResetAtomsForTests();    // an empty local table in use
void ResetBoxesForTests();    // no prompter, the product's title
void ResetRemoteForTests();   // no Remote, nothing held
void ResetTraceForTests();    // no observer, no trace file
void ResetClockForTests();    // the system clock
void ResetComForTests();      // no COM calls seen
void ResetTasksForTests();    // no queued work, no poster (the modal loops' work stays)
void ResetWindowsForTests();  // every window destroyed; no class, focus or beep

}  // namespace win::detail
