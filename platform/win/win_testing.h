// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the window layer: fault injection, counters, the trace
// observer, a replaceable clock and a reset between tests. Only tests and
// test support include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win.h"

namespace win {

// RegisterClass fails once, as if the desktop had refused the class.
void FailNextRegisterClass();

// How many times FlashWindow / MessageBeep reached this process.
int FlashCount(HWND hwnd);
int BeepCount();

std::size_t LiveAtomCount();  // of the local atom table

// Every trace text also goes to the observer.
void SetTraceObserver(std::function<void(std::string_view)> observer);

void SetClock(Clock* clock);  // null restores the system clock

// A clock that only moves when told.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::time_t start = 0) : now_(start) {}
    std::time_t Now() override { return now_; }
    std::uint32_t TickCount() override { return ticks_; }
    void Set(std::time_t t) { now_ = t; }
    void Advance(std::uint32_t ms) {
        ticks_ += ms;
        now_ += ms / 1000;
    }

private:
    std::time_t now_;
    std::uint32_t ticks_ = 0;
};

// The order COM start and stop were called in: "init" / "uninit".
const std::vector<std::string>& ComCalls();
void ClearComCalls();

// True in the sanitizer build, where a failed QD_ASSERT aborts.
bool AssertionsAbort();

// Forgets every window, atom, hook and counter.
void ResetForTests();

}  // namespace win
