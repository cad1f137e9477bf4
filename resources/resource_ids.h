// SPDX-License-Identifier: GPL-3.0-or-later
// Resource and command ids shared by the resources and the code that uses
// them. The numbers are part of the program's interface (the main
// application and the accelerator table send some of them).
#pragma once

// Resource set 2: menu, accelerators, program icon, document template string.
inline constexpr int IDR_MAINFRAME = 2;
inline constexpr int IDS_APP_TITLE = 57344;

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_CALL_LOG = 104;
inline constexpr int IDD_LOGIN = 106;
inline constexpr int IDD_QUERY = 109;
inline constexpr int IDD_DIALER_CONFIG = 110;
inline constexpr int IDD_SPEED_DIAL_SETUP = 111;
inline constexpr int IDD_CONSOLE = 113;
inline constexpr int IDD_DEVICE_SELECT = 160;

// Icons.
inline constexpr int IDI_PROGRAM = 2;
inline constexpr int IDI_DIALER = 158;

// Menu commands.
inline constexpr unsigned ID_SETUP_LOGIN = 32771;
inline constexpr unsigned ID_SETUP_VIEW_LOG = 32772;
inline constexpr unsigned ID_SETUP_CONFIG = 32773;
inline constexpr unsigned ID_SETUP_EXIT = 32774;
inline constexpr unsigned ID_PROPERTIES_AUDIBLE_ALERT = 32775;
inline constexpr unsigned ID_PROPERTIES_OPEN_ON_CALLER_ID = 32776;
inline constexpr unsigned ID_SETUP_SPEED_DIAL = 32777;
inline constexpr unsigned ID_PROPERTIES_SHOW_KEYPRESSES = 32820;
inline constexpr unsigned ID_EDIT_COPY = 57634;
inline constexpr unsigned ID_EDIT_CUT = 57635;
inline constexpr unsigned ID_EDIT_PASTE = 57637;
inline constexpr unsigned ID_APP_ABOUT = 57664;

// Accelerator-only commands.
inline constexpr unsigned ID_CLEAR = 1022;     // the console's Clear button
inline constexpr unsigned ID_KEYPAD_0 = 4000;  // 4000..4009: numeric keypad 0..9
inline constexpr unsigned ID_KEYPAD_ENTER = 4010;
inline constexpr unsigned ID_KEYPAD_STAR = 4011;   // the numeric keypad's *
inline constexpr unsigned ID_KEYPAD_POUND = 4012;  // the main keyboard's #, during a call
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_SAVE = 57603;
inline constexpr unsigned ID_EDIT_UNDO = 57643;
inline constexpr unsigned ID_NEXT_PANE = 57680;
inline constexpr unsigned ID_PREV_PANE = 57681;
