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
inline constexpr int IDC_CLEAR = static_cast<int>(ID_CLEAR);   // the button sends the Clear command
inline constexpr int IDC_KEYPAD_AREA = 1053;   // the frame the keypad is laid out in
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
