// SPDX-License-Identifier: GPL-3.0-or-later
// The private window messages between the dialer, its own windows and the
// main Quillmont application. The main application sends and receives them
// by number, so the numbers never change. No dependencies: the dialogs use
// them as well as the frame and the tools.
#pragma once

// Between the dialer and the main application.
inline constexpr unsigned int UWM_REGISTER_WINDOW = 16587;    // 0x40CB; wParam: window to register
inline constexpr unsigned int UWM_UNREGISTER_WINDOW = 16588;  // 0x40CC; wParam: window to remove
inline constexpr unsigned int UWM_DIAL_REQUEST = 16600;       // 0x40D8; wParam: dial request atom
inline constexpr unsigned int UWM_CALLER_ID_NOTIFY = 16601;   // 0x40D9; to the main application
inline constexpr unsigned int UWM_SHOW_DIALER = 16606;        // 0x40DE
inline constexpr unsigned int UWM_OPEN_CALL_LOG = 16607;      // 0x40DF
inline constexpr unsigned int UWM_OPEN_CONFIG = 16608;        // 0x40E0
inline constexpr unsigned int UWM_EXIT_DIALER = 16609;        // 0x40E1
inline constexpr unsigned int UWM_HIDE_DIALER = 16611;        // 0x40E3
inline constexpr unsigned int UWM_DIALER_WINDOW = 16615;      // 0x40E7; wParam: the dialer's frame window
inline constexpr unsigned int UWM_DIALER_CLOSING = 16617;     // 0x40E9; to all top-level windows
inline constexpr unsigned int UWM_QUERY_CALL_ACTIVE = 16671;  // 0x411F
inline constexpr unsigned int UWM_SWITCH_LOGIN = 16675;       // 0x4123; wParam: log-in atom

// What the main application sends the dialer: the only messages the dialer
// takes from another program. The engine's call-state messages and the
// window messages of its own windows come only from inside the dialer.
inline constexpr unsigned int kMainApplicationMessages[] = {
    UWM_REGISTER_WINDOW, UWM_UNREGISTER_WINDOW, UWM_DIAL_REQUEST, UWM_SHOW_DIALER,       UWM_OPEN_CALL_LOG,
    UWM_OPEN_CONFIG,     UWM_EXIT_DIALER,       UWM_HIDE_DIALER,  UWM_QUERY_CALL_ACTIVE, UWM_SWITCH_LOGIN,
};

// The window class other programs find the dialer by.
inline constexpr const char* kDialerClassName = "DOVODIDO";
