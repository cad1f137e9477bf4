// SPDX-License-Identifier: GPL-3.0-or-later
// Control ids of the Call Log window (template 104) and its Query dialog
// (template 109).
#pragma once

// Call Log.
inline constexpr int IDC_CALL_LIST = 1023;
inline constexpr int IDC_ORDER_BY = 1022;
inline constexpr int IDC_QUERY = 3;
inline constexpr int IDC_REFRESH = 5;
inline constexpr int IDC_CLOSE = 2;  // the cancel command

// Query.
inline constexpr int IDC_QUERY_NAME = 1016;
inline constexpr int IDC_QUERY_PHONE = 1018;
inline constexpr int IDC_QUERY_DATE_FROM = 1036;
inline constexpr int IDC_QUERY_DATE_TO = 1037;
