// SPDX-License-Identifier: GPL-3.0-or-later
// The reset between tests: every concern of the layer forgets its state.
#include "win_testing.h"
#include "win_internal.h"

namespace win {

void ResetForTests() {
    // The windows go first, while what their handlers use is still there.
    detail::ResetWindowsForTests();
    detail::ResetAtomsForTests();
    detail::ResetRemoteForTests();
    detail::ResetBoxesForTests();
    detail::ResetTraceForTests();
    detail::ResetClockForTests();
    detail::ResetComForTests();
    detail::ResetTasksForTests();
}

}  // namespace win
