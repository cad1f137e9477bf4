// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: the clock (wall time and tick count). Tests replace it
// (win_testing.h).
#pragma once

#include <cstdint>
#include <ctime>

namespace win {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() = 0;          // seconds since the epoch
    virtual std::uint32_t TickCount() = 0;  // milliseconds, wrapping
};
std::time_t Now();
std::uint32_t GetTickCount();

}  // namespace win
