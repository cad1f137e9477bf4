// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer's basic types and the message, show and message-box
// numbers the system uses.
//
// A window handle is (process tag << 16) | local index. Tag 0 is never
// given out, which keeps 0 ("no window") and HWND_BROADCAST (0xFFFF) apart
// from every real handle.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace win {

// Writes a handle's number as eight upper-case hex digits, as the traces do.
std::ostream& PrintHandle(std::ostream& out, std::uint32_t value);

// A handle of one kind (windows, lines, calls, line usages): a 32-bit number
// with a type of its own, so that a handle of one kind is never taken for
// another or for a plain number. As on the old platform, 0 is "no handle": a
// literal 0 (or nullptr) converts, and a handle tests true when it is not 0.
// Any other number becomes a handle only explicitly (HWND{n}), and a handle
// a number only explicitly (Value(), static_cast), as an enum's value
// would. Handles are compared, with each other or with a number (0, or the
// number a peer or a test has been given), never computed with.
template <class Tag>
class Handle {
public:
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}  // a literal 0: no handle
    template <std::integral T>
    constexpr explicit Handle(T value) : value_(static_cast<std::uint32_t>(value)) {}

    constexpr std::uint32_t Value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    template <std::integral T>
    constexpr explicit operator T() const {
        return static_cast<T>(value_);
    }

    friend constexpr bool operator==(Handle, Handle) = default;
    friend constexpr bool operator==(Handle h, std::uint32_t value) { return h.value_ == value; }
    friend constexpr auto operator<=>(Handle, Handle) = default;
    friend std::ostream& operator<<(std::ostream& out, Handle h) { return PrintHandle(out, h.value_); }

private:
    std::uint32_t value_ = 0;
};

using HWND = Handle<struct WindowHandleTag>;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;

inline constexpr HWND HWND_BROADCAST{0xFFFFu};

// Messages the system uses.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_USER = 0x0400;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Message box button sets, icons and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

constexpr std::uint16_t LOWORD(WPARAM v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HIWORD(WPARAM v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }

}  // namespace win
