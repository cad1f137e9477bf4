// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sqlclient/datetime.h"

#include <cstring>

namespace sqlclient::detail {
namespace {

// Parses date and time text, orders such texts, and writes a parsed value out by a picture.
// ParseDateTime moves one Reader over the text, tries a date before a time, and records in parts
// which of them it found. The comparisons parse both texts, turn the wanted part into a single
// number, and fall back to byte order when neither text has it. FormatDateTime works from an
// already parsed value and shares no state with the rest.
struct Reader {
    const char* p;
    const char* end;
    bool AtEnd() const { return p == end; }
    bool Peek(char c) const { return p != end && *p == c; }
    void SkipBlanks() {
        while (p != end && (*p == ' ' || *p == '\t')) ++p;
    }
    // Reads 1..maxDigits digits; the count read goes to *digits.
    bool Number(int maxDigits, int* value, int* digits = nullptr) {
        int n = 0, v = 0;
        while (p != end && *p >= '0' && *p <= '9' && n < maxDigits) {
            v = v * 10 + (*p - '0');
            ++p;
            ++n;
        }
        // A digit left after maxDigits fails the read instead of splitting the number: with a
        // limit of 2, "123" is refused, not read as 12.
        if (n == 0 || (p != end && *p >= '0' && *p <= '9')) return false;
        *value = v;
        if (digits) *digits = n;
        return true;
    }
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here, before it indexes kDays.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    int last = kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
    return d <= last;
}

bool ReadDate(Reader& r, DbDateTime* v) {
    Reader save = r;
    int a, b, c, digits;
    if (!r.Number(4, &a, &digits)) return false;
    if (digits == 4 && r.Peek('-')) {  // y-m-d
        ++r.p;
        if (!r.Number(2, &b) || !r.Peek('-')) return (r = save, false);
        ++r.p;
        if (!r.Number(2, &c) || !ValidDate(a, b, c)) return (r = save, false);
        v->year = static_cast<std::int16_t>(a);
        v->month = static_cast<std::uint8_t>(b);
        v->day = static_cast<std::uint8_t>(c);
        return true;
    }
    // Going back to the start lets ParseDateTime read the same digits again as an hour, as in
    // "9:5".
    if (digits > 2 || !r.Peek('/')) return (r = save, false);  // m/d/y
    ++r.p;
    if (!r.Number(2, &b) || !r.Peek('/')) return (r = save, false);
    ++r.p;
    if (!r.Number(4, &c, &digits) || (digits != 2 && digits != 4)) return (r = save, false);
    // Two-digit years run from 1970 to 2069: 69 becomes 2069, 70 becomes 1970.
    if (digits == 2) c += c < 70 ? 2000 : 1900;
    if (!ValidDate(c, a, b)) return (r = save, false);
    v->year = static_cast<std::int16_t>(c);
    v->month = static_cast<std::uint8_t>(a);
    v->day = static_cast<std::uint8_t>(b);
    return true;
}

// Stores into v only once the whole time has passed its checks, so a date already read into v
// survives a failed time. The reader may stop midway; ParseDateTime puts it back or gives up.
bool ReadTime(Reader& r, DbDateTime* v) {
    int h, m, s = 0;
    if (!r.Number(2, &h) || !r.Peek(':')) return false;
    ++r.p;
    if (!r.Number(2, &m)) return false;
    if (r.Peek(':')) {
        ++r.p;
        if (!r.Number(2, &s)) return false;
        if (r.Peek('.')) {  // fraction of a second, dropped
            ++r.p;
            int f;
            // Nine digits are the most that surely fit an int; a longer fraction refuses the time.
            if (!r.Number(9, &f)) return false;
        }
    }
    if (h > 23 || m > 59 || s > 59) return false;
    v->hour = static_cast<std::uint8_t>(h);
    v->minute = static_cast<std::uint8_t>(m);
    v->second = static_cast<std::uint8_t>(s);
    return true;
}

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int CompareBytes(const char* a, std::size_t an, const char* b, std::size_t bn) {
    int c = std::memcmp(a, b, an < bn ? an : bn);
    if (c != 0) return c < 0 ? -1 : 1;
    // With equal leading bytes the shorter text comes first: "ab" before "abc".
    return Sign(static_cast<long long>(an) - static_cast<long long>(bn));
}

// Only the requested part counts. Under kHasDate, "3/5/2007" and "2007-03-05 09:05" compare equal,
// though their bytes differ.
template <typename Key>
int CompareBy(const char* a, std::size_t an, const char* b, std::size_t bn, std::uint8_t part, Key key) {
    DbDateTime va, vb;
    bool pa = ParseDateTime(a, an, &va) && (va.parts & part);
    bool pb = ParseDateTime(b, bn, &vb) && (vb.parts & part);
    if (pa && pb) return Sign(key(va) - key(vb));
    // Exactly one text has the part, and it goes first. Keeping the two groups apart keeps the
    // order consistent, since chronological and byte order are never mixed.
    if (pa != pb) return pa ? -1 : 1;
    return CompareBytes(a, an, b, bn);
}

}  // namespace

bool ParseDateTime(const char* text, std::size_t length, DbDateTime* value) {
    // Cleared up front, so each false return leaves parts at 0.
    std::memset(value, 0, sizeof *value);
    DbDateTime v{};
    Reader r{text, text + length};
    r.SkipBlanks();
    if (ReadDate(r, &v)) {
        v.parts = kHasDate;
        Reader save = r;
        if (r.Peek(' ') || r.Peek('T')) {
            ++r.p;
            r.SkipBlanks();
            if (ReadTime(r, &v)) {
                v.parts |= kHasTime;
            } else {
                // Back to just after the date: a trailing blank is then skipped below, while other
                // leftover text fails the end check.
                r = save;
            }
        }
    } else if (ReadTime(r, &v)) {
        v.parts = kHasTime;
    } else {
        return false;
    }
    r.SkipBlanks();
    if (!r.AtEnd()) return false;
    *value = v;
    return true;
}

int CompareDates(const char* a, std::size_t an, const char* b, std::size_t bn) {
    return CompareBy(a, an, b, bn, kHasDate, [](const DbDateTime& v) {
        // Decimal places keep year, month and day in order of weight: 2007-03-05 gives 20070305.
        return (static_cast<long long>(v.year) * 100 + v.month) * 100 + v.day;
    });
}

int CompareTimes(const char* a, std::size_t an, const char* b, std::size_t bn) {
    return CompareBy(a, an, b, bn, kHasTime, [](const DbDateTime& v) {
        // Seconds since midnight: 9:05:00 gives 32700.
        return (static_cast<long long>(v.hour) * 60 + v.minute) * 60 + v.second;
    });
}

bool FormatDateTime(const DbDateTime& value, const char* picture, char* area, std::size_t areaSize) {
    if (areaSize == 0) return false;
    area[0] = '\0';
    if (picture == nullptr || *picture == '\0') return false;
    // A value with neither date nor time formats as empty text, and that counts as success.
    if (value.parts == 0) return true;
    // Written straight into the area, digit by digit: no locale, no format
    // string to read, no allocation. The Call Log formats two values a row.
    std::size_t at = 0;
    auto put = [&](int v, int digits) {
        // The >= keeps a byte for the NUL: "yyyy-mm-dd" makes 10 characters and needs an area of
        // 11.
        if (at + static_cast<std::size_t>(digits) >= areaSize) return false;
        // Filled from the last digit back, which gives leading zeros: 5 in two digits becomes
        // "05".
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            area[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
        at += static_cast<std::size_t>(digits);
        return true;
    };
    for (const char* p = picture; *p;) {
        bool fits;
        // Tested before "yy", which would otherwise match twice and write the short year two
        // times.
        if (p[0] == 'y' && p[1] == 'y' && p[2] == 'y' && p[3] == 'y') {
            fits = put(value.year < 0 ? 0 : value.year % 10000, 4);
            p += 4;
        } else if (p[0] == 'y' && p[1] == 'y') {
            fits = put(value.year < 0 ? 0 : value.year % 100, 2);
            p += 2;
        } else if (p[0] == 'm' && p[1] == 'm') {
            fits = put(value.month % 100, 2);
            p += 2;
        } else if (p[0] == 'd' && p[1] == 'd') {
            fits = put(value.day % 100, 2);
            p += 2;
        } else if (p[0] == 'h' && p[1] == 'h') {
            fits = put(value.hour % 100, 2);
            p += 2;
        } else if (p[0] == 'm' && p[1] == 'i') {
            // Minutes are "mi", because "mm" is always the month.
            fits = put(value.minute % 100, 2);
            p += 2;
        } else if (p[0] == 's' && p[1] == 's') {
            fits = put(value.second % 100, 2);
            p += 2;
        } else {
            // Any other character is copied as it stands, including a lone "y" or "m".
            fits = at + 1 < areaSize;
            if (fits) area[at++] = *p;
            ++p;
        }
        if (!fits) {
            // A text that does not fit leaves an empty string, not a cut-off date.
            area[0] = '\0';
            return false;
        }
    }
    area[at] = '\0';
    return true;
}

}  // namespace sqlclient::detail
