// SPDX-License-Identifier: GPL-3.0-or-later
// Control ids of the dialog and form templates, by template. The templates,
// the views and dialogs that find their controls, and the tests all name
// them from here. Ids only have to be unique within one template.
#pragma once

#include "resources/resource_ids.h"

// The console's form (IDD_CONSOLE).
inline constexpr int IDC_DIAL = 1000;
inline constexpr int IDC_EXIT = 1001;
inline constexpr int IDC_LOG = 1003;
inline constexpr int IDC_NAME = 1016;
inline constexpr int IDC_HANG_UP = 1017;
inline constexpr int IDC_NUMBER = 1018;
inline constexpr int IDC_EXT = 1019;
inline constexpr int IDC_ANSWER = 1020;
inline constexpr int IDC_CLEAR = static_cast<int>(ID_CLEAR);  // the button sends the Clear command
inline constexpr int IDC_KEYPAD_AREA = 1053;                  // the frame the keypad is laid out in
inline constexpr int IDC_NUMBER_LIST = 1066;

// The Log In dialog (IDD_LOGIN); Log In and Cancel are IDOK and IDCANCEL.
inline constexpr int IDC_SERVER = 1027;
inline constexpr int IDC_DATABASE = 1028;
inline constexpr int IDC_USERNAME = 1029;
inline constexpr int IDC_PASSWORD = 1030;

// The Device Selection dialog (IDD_DEVICE_SELECT); OK and Cancel are IDOK
// and IDCANCEL.
inline constexpr int IDC_DEVICE = 1003;
inline constexpr int IDC_PROPERTIES = 1004;

// The console's keypad: key k (1 to 12: "1" to "9", "*", "0", "#") is the
// button with id IDC_KEYPAD_FIRST + IDC_KEYPAD_STEP * (k - 1); its four
// bitmaps (normal, pressed, focused, disabled) are the next four ids.
inline constexpr int kKeypadKeys = 12;
inline constexpr int IDC_KEYPAD_FIRST = 3000;
inline constexpr int IDC_KEYPAD_STEP = 5;
inline constexpr int IDB_KEYPAD_NORMAL = 1;  // offsets from the key's button id
inline constexpr int IDB_KEYPAD_PRESSED = 2;
inline constexpr int IDB_KEYPAD_FOCUSED = 3;
inline constexpr int IDB_KEYPAD_DISABLED = 4;
inline constexpr int kKeypadBitmapSize = 37;  // pixels, square
inline constexpr char kKeypadCharacters[] = "123456789*0#";
inline constexpr int kKeypadStarKey = 10;  // key indexes of "*", "0" and "#"
inline constexpr int kKeypadZeroKey = 11;
inline constexpr int kKeypadPoundKey = 12;
// The frame's keys reach the console as commands whose value is the key's
// virtual-key code (numeric keypad 0 to 9 and *, Enter); # has none, and
// its command is the character.
inline constexpr unsigned kConsolePoundCommand = '#';
// What a screen reader calls each key, in the same order: the digit and the
// letters a telephone keypad prints on it.
inline constexpr const char* kKeypadKeyNames[] = {"1",      "2 ABC", "3 DEF",  "4 GHI", "5 JKL", "6 MNO",
                                                  "7 PQRS", "8 TUV", "9 WXYZ", "*",     "0",     "#"};

// Speed dials: slot s (0 to 23) is the console's panel button
// IDC_SPEED_DIAL_FIRST + s and the setup dialog's button IDC_SETUP_SLOT_FIRST + s.
inline constexpr int kSpeedDialSlotCount = 24;
inline constexpr int kSpeedDialRows = 6;
inline constexpr int kSpeedDialColumns = 4;
inline constexpr int IDC_SPEED_DIAL_FIRST = 2000;

// Controls of the Speed Dial Setup dialog (template 111).
inline constexpr int IDC_SETUP_LABEL = 1008;
inline constexpr int IDC_SETUP_NAME = 1016;
inline constexpr int IDC_SETUP_NUMBER = 1018;
inline constexpr int IDC_SETUP_EXT = 1019;
inline constexpr int IDC_SETUP_CLEAR = 1022;
inline constexpr int IDC_SETUP_SLOT_FIRST = 1027;
