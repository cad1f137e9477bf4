// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/win_text.h"

#include <cstring>

namespace win {

namespace {

// Splits UTF-8 text into characters for counting, cutting and reading buffers. CharSize decides
// how many bytes the character at the front takes, and the counting and cutting functions step
// through the text with it, so they agree on where a character begins. The cuts return views into
// the caller's bytes, which must outlive them, while BufferText returns a string of its own.
unsigned char Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length a lead byte announces: 0 for a byte that leads no sequence.
std::size_t Announced(unsigned char c) {
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so they announce nothing.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::size_t CharSize(std::string_view s) {
    if (s.empty()) return 0;
    const unsigned char c = Byte(s, 0);
    const std::size_t n = Announced(c);
    // Giving 1 here, never 0, keeps the walks below moving: E2 82 at the end of a text counts as
    // two characters.
    if (n <= 1 || s.size() < n) return 1;
    // The second byte's range leaves out overlong forms, surrogates and
    // values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (Byte(s, 1) < lo || Byte(s, 1) > hi) return 1;
    for (std::size_t i = 2; i < n; ++i)
        if (!Continuation(Byte(s, i))) return 1;
    return n;
}

std::size_t CharCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < s.size(); at += CharSize(s.substr(at))) ++count;
    return count;
}

std::size_t CharOffset(std::string_view s, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at < s.size(); ++i) at += CharSize(s.substr(at));
    return at;
}

std::string_view WithinBytes(std::string_view s, std::size_t bytes) {
    std::size_t at = 0;
    while (at < s.size() && at + CharSize(s.substr(at)) <= bytes) at += CharSize(s.substr(at));
    return s.substr(0, at);
}

std::string_view FirstChars(std::string_view s, std::size_t n) { return s.substr(0, CharOffset(s, n)); }

std::string_view LastChars(std::string_view s, std::size_t n) {
    const std::size_t count = CharCount(s);
    // With 5 characters and n = 2 the cut starts at index 3; the comparison keeps the unsigned
    // subtraction from wrapping.
    return s.substr(CharOffset(s, count > n ? count - n : 0));
}

std::string_view MidChars(std::string_view s, std::size_t from, std::size_t n) {
    const std::string_view rest = s.substr(CharOffset(s, from));
    return FirstChars(rest, n);
}

std::string BufferText(const char* buffer, std::size_t size, std::size_t limit) {
    if (buffer == nullptr || size == 0) return {};
    std::size_t length = strnlen(buffer, size);
    const std::string_view full(buffer, length);
    // A lead byte near the end whose sequence runs past it was cut there.
    for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char b = Byte(full, length - back);
        if (Continuation(b)) continue;
        // For a buffer ending in E2 82, the lead byte is found at back = 2 and announces 3, so
        // both bytes are dropped.
        if (Announced(b) > back) length -= back;
        break;
    }
    return std::string(FirstChars(full.substr(0, length), limit));
}

}  // namespace win
