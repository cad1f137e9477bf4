// SPDX-License-Identifier: GPL-3.0-or-later
// The handle types: one 32-bit number each, distinct from each other and
// from plain numbers, printed as eight upper-case hex digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <type_traits>

#include "platform/line/line.h"
#include "platform/win/win.h"

namespace {

using line::HCALL;
using line::HLINE;
using line::HLINEAPP;
using win::HWND;

// Each handle keeps the layout of the 32-bit number it was, so structures
// that hold one (LINECALLINFO::hLine) keep theirs.
template <class H>
constexpr bool kSameLayout =
    sizeof(H) == sizeof(std::uint32_t) &&
    alignof(H) == alignof(std::uint32_t) && std::is_standard_layout_v<H>&& std::is_trivially_copyable_v<H>;
static_assert(kSameLayout<HWND> && kSameLayout<HLINE> && kSameLayout<HCALL> && kSameLayout<HLINEAPP>);
static_assert(sizeof(line::LINECALLINFO) == 23 * sizeof(line::DWORD));

// One kind of handle is never taken for another, neither passed nor made.
template <class From, class To>
constexpr bool kApart = !std::is_convertible_v<From, To> && !std::is_constructible_v<To, From>;
static_assert(kApart<HLINE, HCALL> && kApart<HCALL, HLINE> && kApart<HCALL, HWND> && kApart<HWND, HCALL>);
static_assert(kApart<HLINEAPP, HLINE> && kApart<HLINE, HLINEAPP> && kApart<HLINE, HWND> && kApart<HWND, HLINEAPP>);

// A number becomes a handle, and a handle a number, only when asked to.
static_assert(!std::is_convertible_v<std::uint32_t, HWND> && !std::is_convertible_v<line::DWORD, HCALL>);
static_assert(!std::is_convertible_v<HWND, std::uint32_t> && !std::is_convertible_v<HCALL, win::LPARAM>);
static_assert(std::is_constructible_v<HCALL, line::DWORD> && std::is_constructible_v<win::LPARAM, HCALL>);

// A literal 0 is "no handle"; no other literal converts.
template <class H>
concept TakesLiteral = requires(void (*f)(H)) {
    f(0);
};
template <class H>
concept TakesOne = requires(void (*f)(H)) {
    f(1);
};
static_assert(TakesLiteral<HWND> && TakesLiteral<HCALL> && !TakesOne<HWND> && !TakesOne<HCALL>);

// Handles are compared, never computed with.
template <class H>
concept Arithmetic = requires(H h) {
    h + 1;
};
static_assert(!Arithmetic<HWND> && !Arithmetic<HCALL>);
template <class A, class B>
concept Comparable = requires(A a, B b) {
    a == b;
};
static_assert(Comparable<HWND, HWND> && Comparable<HCALL, std::uint32_t> && !Comparable<HWND, HCALL>);
static_assert(!HWND{} && HWND{} == 0 && HWND{0x12345u} == 0x12345u && win::HWND_BROADCAST.Value() == 0xFFFF);

TEST(HandleTypes, PrintAsEightHexDigits) {
    std::ostringstream out;
    out << HWND{0x1A2Bu} << ' ' << HCALL{0x00C00001u} << ' ' << HLINE{0xFFFFFFFFu} << ' ' << HLINEAPP{};
    EXPECT_EQ(out.str(), "00001A2B 00C00001 FFFFFFFF 00000000");
    EXPECT_EQ(testing::PrintToString(HWND{0x7001'0001u}), "70010001") << "what a failed expectation shows";
}

TEST(HandleTypes, OrderAsTheirNumbers) {
    const std::map<HCALL, int> calls{{HCALL{0xC00002u}, 2}, {HCALL{0xC00001u}, 1}, {HCALL{}, 0}};
    int expected = 0;
    for (const auto& [call, order] : calls) EXPECT_EQ(order, expected++) << call;
}

}  // namespace
