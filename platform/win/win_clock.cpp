// SPDX-License-Identifier: GPL-3.0-or-later
// The clock: the system's, or the one a test has set.
#include <chrono>
#include <ctime>

#include "win_clock.h"
#include "win_internal.h"
#include "win_testing.h"

namespace win {

namespace {

class SystemClock : public Clock {
public:
    std::time_t Now() override { return std::time(nullptr); }
    std::uint32_t TickCount() override {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

// The clock every reading of the time goes to.
struct ClockInUse {
    SystemClock system;
    Clock* set = nullptr;  // a test's; null: the system clock
    Clock& Get() { return set ? *set : system; }
};

ClockInUse& TheClock() {
    static ClockInUse clock;
    return clock;
}

}  // namespace

void SetClock(Clock* clock) { TheClock().set = clock; }
std::time_t Now() { return TheClock().Get().Now(); }
std::uint32_t GetTickCount() { return TheClock().Get().TickCount(); }

void detail::ResetClockForTests() { TheClock().set = nullptr; }

}  // namespace win
