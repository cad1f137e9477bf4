// SPDX-License-Identifier: GPL-3.0-or-later
// The project's check for conditions that cannot happen, used where an index
// or a pointer comes from another layer:
//
//     QD_ASSERT(view != nullptr, return 0);
//
// When the condition is false it traces "ASSERTION FAILED: <condition> at
// <file>:<line>" through the trace sink; in the sanitizer build it then
// aborts, so a test run stops at the fault. Otherwise it does nothing more
// than run the action, the caller's way out (return, break, continue or
// nothing at all), so a release build carries on as it would have without
// the check.
#pragma once

namespace win {

// Traces the failed check; aborts in the sanitizer build.
void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace win

#define QD_ASSERT(cond, action)                            \
    if (cond) {                                            \
    } else {                                               \
        ::win::AssertionFailed(#cond, __FILE__, __LINE__); \
        action;                                            \
    }                                                      \
    do {                                                   \
    } while (0)
