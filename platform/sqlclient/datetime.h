// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and times as the product writes them ("3/5/2007", "9:5") and as
// servers print them ("2007-03-05", "09:05:00"): parsing, ordering and the
// pictures of DbFormatDate. Plain C++ so the SQLite extension can share it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient::detail {

// Reads a date ("m/d/y" with a two- or four-digit year, or "y-m-d"), a time
// ("h:m" or "h:m:s", optional fraction), or a date then a time separated by
// a blank or "T". Surrounding blanks are allowed. False (and parts 0) for
// anything else, including impossible days and hours.
bool ParseDateTime(const char* text, std::size_t length, DbDateTime* value);

// Orderings of the collations: values that read as a date (or a time) come
// first, in chronological order; the rest follow in byte order. -1, 0, 1.
int CompareDates(const char* a, std::size_t aLength, const char* b, std::size_t bLength);
int CompareTimes(const char* a, std::size_t aLength, const char* b, std::size_t bLength);

// Writes value by picture into area (with its NUL); false when the picture
// is empty or the text does not fit.
bool FormatDateTime(const DbDateTime& value, const char* picture, char* area, std::size_t areaSize);

}  // namespace sqlclient::detail
