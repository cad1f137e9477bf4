// Resource and command ids shared by the resources and the code that uses
// them. The numbers are part of the program's interface (the main
// application and the accelerator table send some of them).
#pragma once

// Resource set 2: menu, accelerators, program icon, document template string.
inline constexpr int IDR_MAINFRAME = 2;
inline constexpr int IDS_APP_TITLE = 57344;

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_LOGIN = 106;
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
inline constexpr unsigned ID_CLEAR = 1022;            // the console's Clear button
inline constexpr unsigned ID_KEYPAD_0 = 4000;         // 4000..4009: numeric keypad 0..9
inline constexpr unsigned ID_KEYPAD_ENTER = 4010;
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_SAVE = 57603;
inline constexpr unsigned ID_EDIT_UNDO = 57643;
inline constexpr unsigned ID_NEXT_PANE = 57680;
inline constexpr unsigned ID_PREV_PANE = 57681;

// Controls of the console's form (template 113).
inline constexpr int IDC_CONSOLE_DIAL = 1000;
inline constexpr int IDC_CONSOLE_EXIT = 1001;
inline constexpr int IDC_CONSOLE_LOG = 1003;
inline constexpr int IDC_CONSOLE_NAME = 1016;
inline constexpr int IDC_CONSOLE_HANG_UP = 1017;
inline constexpr int IDC_CONSOLE_NUMBER = 1018;
inline constexpr int IDC_CONSOLE_EXT = 1019;
inline constexpr int IDC_CONSOLE_ANSWER = 1020;
inline constexpr int IDC_CONSOLE_CLEAR = 1022;   // also the Esc accelerator's command, ID_CLEAR
inline constexpr int IDC_CONSOLE_KEYPAD_FRAME = 1053;
inline constexpr int IDC_CONSOLE_NUMBER_LIST = 1066;

// The console's keypad: key k (1 to 12: "1" to "9", "*", "0", "#") is the
// button with id IDC_KEYPAD_FIRST + IDC_KEYPAD_STEP * (k - 1); its four
// bitmaps (normal, pressed, focused, disabled) are the next four ids.
inline constexpr int kKeypadKeys = 12;
inline constexpr int IDC_KEYPAD_FIRST = 3000;
inline constexpr int IDC_KEYPAD_STEP = 5;
inline constexpr int IDB_KEYPAD_NORMAL = 1;     // offsets from the key's button id
inline constexpr int IDB_KEYPAD_PRESSED = 2;
inline constexpr int IDB_KEYPAD_FOCUSED = 3;
inline constexpr int IDB_KEYPAD_DISABLED = 4;
inline constexpr int kKeypadBitmapSize = 37;    // pixels, square
inline constexpr char kKeypadCharacters[] = "123456789*0#";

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
