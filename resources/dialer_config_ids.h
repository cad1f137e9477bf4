// SPDX-License-Identifier: GPL-3.0-or-later
// Control ids of the Dialer Config dialog (template 110).
#pragma once

// Device.
inline constexpr int IDC_CONFIG_DEVICE = 1003;
inline constexpr int IDC_CONFIG_PROPERTIES = 1004;

// Location values and direct-dial prefixes.
inline constexpr int IDC_COUNTRY_CODE = 1005;
inline constexpr int IDC_AREA_CODE = 1006;
inline constexpr int IDC_OUTSIDE_LINE = 1007;
inline constexpr int IDC_LONG_DISTANCE = 1008;
inline constexpr int IDC_INTERNATIONAL = 1009;

// Calling-card use: a radio group in the order of the card-use values 0, 1, 2.
inline constexpr int IDC_CARD_NEVER = 1032;
inline constexpr int IDC_CARD_ALWAYS = 1031;
inline constexpr int IDC_CARD_PROMPT = 1033;

// Calling-card information and their labels.
inline constexpr int IDC_CARD_ACCESS_NUMBER = 1012;
inline constexpr int IDC_CARD_NUMBER = 1013;
inline constexpr int IDC_CARD_LD_PREFIX = 1010;
inline constexpr int IDC_CARD_INTL_PREFIX = 1011;
inline constexpr int IDC_LABEL_ACCESS_NUMBER = 1060;
inline constexpr int IDC_LABEL_CARD_NUMBER = 1061;
inline constexpr int IDC_LABEL_LD_PREFIX = 1062;
inline constexpr int IDC_LABEL_INTL_PREFIX = 1063;

// Dialing sequence: steps 2 and 3, their labels, the fixed steps 1 and 4.
inline constexpr int IDC_SEQUENCE_2 = 1015;
inline constexpr int IDC_SEQUENCE_3 = 1017;
inline constexpr int IDC_LABEL_SEQUENCE_2 = 1056;
inline constexpr int IDC_LABEL_SEQUENCE_3 = 1057;
inline constexpr int IDC_SEQUENCE_STEP_1 = 1054;
inline constexpr int IDC_SEQUENCE_STEP_4 = 1055;

// Group captions.
inline constexpr int IDC_GROUP_SEQUENCE = 1058;
inline constexpr int IDC_GROUP_CARD_INFO = 1059;
inline constexpr int IDC_GROUP_CARD_USE = 1064;
