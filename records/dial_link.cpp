// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/dial_link.h"

#include <cctype>
#include <vector>

#include "platform/win/win_text.h"

namespace records {

namespace {

constexpr std::string_view kTelScheme = "tel:";
constexpr std::string_view kCalltoScheme = "callto:";
constexpr std::string_view kVisualSeparators = "-.() ";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text with its %XX escapes decoded; false for a broken escape or one
// that decodes to a control character.
bool Unescape(std::string_view text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        const char c = static_cast<char>(high * 16 + low);
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        *out += c;
        i += 2;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool IsVisualSeparator(char c) { return kVisualSeparators.find(c) != std::string_view::npos; }

// The digits of a number made of digits, "*", "#" and visual separators;
// false when anything else is in it or it has no digit.
bool Digits(std::string_view number, std::string* digits) {
    digits->clear();
    for (char c : number) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#')
            *digits += c;
        else if (!IsVisualSeparator(c))
            return false;
    }
    return digits->find_first_of("0123456789") != std::string::npos;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The shown form of a global number: without "+" and the local country
// code when it begins with that code, and without the separators that
// stood between them and the rest.
std::string ShownGlobal(std::string_view number, std::string_view localCountryCode) {
    std::string_view rest = number.substr(1);
    std::size_t matched = 0, at = 0;
    while (at < rest.size() && matched < localCountryCode.size()) {
        if (IsVisualSeparator(rest[at])) {
            ++at;
            continue;
        }
        if (rest[at] != localCountryCode[matched]) break;
        ++matched;
        ++at;
    }
    // Country codes are prefix-free: digits that begin with the local code
    // are a number of the local country, with or without a separator after it.
    if (localCountryCode.empty() || matched < localCountryCode.size()) return std::string(number);
    rest.remove_prefix(at);
    while (!rest.empty() && (rest.front() == '-' || rest.front() == '.' || rest.front() == ' ')) rest.remove_prefix(1);
    return std::string(rest);
}

int Refuse(std::string* why, std::string_view text) {
    if (why) *why = "\"" + std::string(win::FirstChars(text, kDialLinkLimit)) + "\" is not a telephone number.";
    return 0;
}

}  // namespace

int ParseDialLink(std::string_view text, std::string_view localCountryCode, DialLink* link, std::string* why) {
    *link = DialLink{};
    const std::string_view original = Trimmed(text);
    if (original.empty() || win::CharCount(original) > kDialLinkLimit) return Refuse(why, original);
    std::string_view body = original;
    bool isLink = false;
    if (StartsWithNoCase(body, kTelScheme)) {
        body.remove_prefix(kTelScheme.size());
        isLink = true;
    } else if (StartsWithNoCase(body, kCalltoScheme)) {
        body.remove_prefix(kCalltoScheme.size());
        if (body.substr(0, 2) == "//") body.remove_prefix(2);
        isLink = true;
    }
    std::string decoded;
    if (!Unescape(body, &decoded)) return Refuse(why, original);
    // Anything after "?" (a query some programs add) is not the number's.
    if (const std::size_t q = decoded.find('?'); isLink && q != std::string::npos) decoded.resize(q);

    const std::vector<std::string_view> parts = Split(decoded, ';');
    std::string_view number = Trimmed(parts.front());
    std::string extension, context;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view parameter = parts[i];
        const std::size_t equals = parameter.find('=');
        const std::string_view name = parameter.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
        if (StartsWithNoCase(name, "ext") && name.size() == 3) {
            if (!Digits(value, &extension)) return Refuse(why, original);
        } else if (StartsWithNoCase(name, "phone-context") && name.size() == 13) {
            context = std::string(value);
        }
        // isub and the parameters the dialer has no use for are ignored.
    }

    std::string digits;
    const bool global = !number.empty() && number.front() == '+';
    if (!Digits(global ? number.substr(1) : number, &digits)) return Refuse(why, original);
    if (global) {
        link->number = ShownGlobal(number, localCountryCode);
    } else if (!context.empty() && context.front() == '+') {
        // A local number in a numeric context: the context leads it.
        std::string contextDigits;
        if (!Digits(std::string_view(context).substr(1), &contextDigits)) return Refuse(why, original);
        link->number = ShownGlobal(context + "-" + std::string(number), localCountryCode);
    } else {
        link->number = std::string(number);
    }
    link->extension = extension;
    return 1;
}

}  // namespace records
