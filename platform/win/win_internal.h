// SPDX-License-Identifier: GPL-3.0-or-later
// Shared inside the window layer only: what the file of one concern needs
// of another's state, and each concern's part of ResetForTests.
#pragma once

namespace win::detail {

void ResetAtomsForTests();  // an empty local table in use
void ResetBoxesForTests();  // no prompter, the product's title
void ResetTraceForTests();  // no observer, no trace file
void ResetClockForTests();  // the system clock
void ResetComForTests();    // no COM calls seen
void ResetTasksForTests();  // no queued work, no poster (the modal loops' work stays)

}  // namespace win::detail
