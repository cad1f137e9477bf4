// SPDX-License-Identifier: GPL-3.0-or-later
// The private window messages the telephony engine sends the frame about
// its call. No dependencies, so every layer above the engine can name them.
// The main Quillmont application knows them by number, so the numbers
// never change.
#pragma once

// From the telephony engine to the frame (lParam: the call handle).
inline constexpr unsigned int UWM_CALL_IDLE = 16534;          // 0x4096; also from the console after Hang Up
inline constexpr unsigned int UWM_CALL_DIALTONE = 16535;      // 0x4097
inline constexpr unsigned int UWM_CALL_OFFERING = 16536;      // 0x4098
inline constexpr unsigned int UWM_CALLER_ID = 16537;          // 0x4099; wParam: the caller-ID atom
inline constexpr unsigned int UWM_CALL_SPARE = 16538;         // 0x409A; not sent
inline constexpr unsigned int UWM_CALL_CONNECTED = 16543;     // 0x409F
inline constexpr unsigned int UWM_CALL_PROCEEDING = 16544;    // 0x40A0
inline constexpr unsigned int UWM_CALL_HOLD = 16545;          // 0x40A1; not sent
inline constexpr unsigned int UWM_CALL_DISCONNECTED = 16549;  // 0x40A5
inline constexpr unsigned int UWM_CALL_ORIGIN = 16564;        // 0x40B4
