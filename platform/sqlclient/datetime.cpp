#include "platform/sqlclient/datetime.h"

#include <cstdio>
#include <cstring>

namespace sqlclient::detail {
namespace {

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
        if (n == 0 || (p != end && *p >= '0' && *p <= '9')) return false;
        *value = v;
        if (digits) *digits = n;
        return true;
    }
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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
    if (digits > 2 || !r.Peek('/')) return (r = save, false);  // m/d/y
    ++r.p;
    if (!r.Number(2, &b) || !r.Peek('/')) return (r = save, false);
    ++r.p;
    if (!r.Number(4, &c, &digits) || (digits != 2 && digits != 4)) return (r = save, false);
    if (digits == 2) c += c < 70 ? 2000 : 1900;
    if (!ValidDate(c, a, b)) return (r = save, false);
    v->year = static_cast<std::int16_t>(c);
    v->month = static_cast<std::uint8_t>(a);
    v->day = static_cast<std::uint8_t>(b);
    return true;
}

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
    return Sign(static_cast<long long>(an) - static_cast<long long>(bn));
}

template <typename Key>
int CompareBy(const char* a, std::size_t an, const char* b, std::size_t bn, std::uint8_t part, Key key) {
    DbDateTime va, vb;
    bool pa = ParseDateTime(a, an, &va) && (va.parts & part);
    bool pb = ParseDateTime(b, bn, &vb) && (vb.parts & part);
    if (pa && pb) return Sign(key(va) - key(vb));
    if (pa != pb) return pa ? -1 : 1;
    return CompareBytes(a, an, b, bn);
}

}  // namespace

bool ParseDateTime(const char* text, std::size_t length, DbDateTime* value) {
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
        return (static_cast<long long>(v.year) * 100 + v.month) * 100 + v.day;
    });
}

int CompareTimes(const char* a, std::size_t an, const char* b, std::size_t bn) {
    return CompareBy(a, an, b, bn, kHasTime, [](const DbDateTime& v) {
        return (static_cast<long long>(v.hour) * 60 + v.minute) * 60 + v.second;
    });
}

bool FormatDateTime(const DbDateTime& value, const char* picture, char* area, std::size_t areaSize) {
    if (areaSize == 0) return false;
    area[0] = '\0';
    if (picture == nullptr || *picture == '\0') return false;
    if (value.parts == 0) return true;
    std::string out;
    char piece[8];
    for (const char* p = picture; *p;) {
        auto starts = [&](const char* token) { return std::strncmp(p, token, std::strlen(token)) == 0; };
        if (starts("yyyy")) {
            std::snprintf(piece, sizeof piece, "%04d", value.year);
            p += 4;
        } else if (starts("yy")) {
            std::snprintf(piece, sizeof piece, "%02d", value.year % 100);
            p += 2;
        } else if (starts("mm")) {
            std::snprintf(piece, sizeof piece, "%02d", value.month);
            p += 2;
        } else if (starts("dd")) {
            std::snprintf(piece, sizeof piece, "%02d", value.day);
            p += 2;
        } else if (starts("hh")) {
            std::snprintf(piece, sizeof piece, "%02d", value.hour);
            p += 2;
        } else if (starts("mi")) {
            std::snprintf(piece, sizeof piece, "%02d", value.minute);
            p += 2;
        } else if (starts("ss")) {
            std::snprintf(piece, sizeof piece, "%02d", value.second);
            p += 2;
        } else {
            piece[0] = *p++;
            piece[1] = '\0';
        }
        out += piece;
    }
    if (out.size() + 1 > areaSize) return false;
    std::memcpy(area, out.c_str(), out.size() + 1);
    return true;
}

}  // namespace sqlclient::detail
