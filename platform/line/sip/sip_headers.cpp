// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_headers.h"

#include <cctype>
#include <vector>

namespace line::sip {
namespace {

struct Header {
    std::string_view name;
    std::string value;      // folded lines joined by a blank
    std::string_view line;  // the first line as received
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool TokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos;
}

// The header section's lines, without their line ends; false when the
// message has no end of its headers.
std::vector<std::string_view> HeaderLines(std::string_view message) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < message.size()) {
        std::size_t end = message.find('\n', at);
        if (end == std::string_view::npos) end = message.size();
        std::string_view line = message.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;  // the end of the headers
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool StartLineIsSip(std::string_view line) {
    if (line.rfind("SIP/2.0 ", 0) == 0) {
        std::string_view code = line.substr(8, 3);
        return code.size() == 3 && std::isdigit(static_cast<unsigned char>(code[0])) &&
               std::isdigit(static_cast<unsigned char>(code[1])) && std::isdigit(static_cast<unsigned char>(code[2]));
    }
    std::size_t sp = line.find(' ');
    if (sp == 0 || sp == std::string_view::npos) return false;
    for (char c : line.substr(0, sp))
        if (!TokenChar(c)) return false;
    std::size_t sp2 = line.find(' ', sp + 1);
    return sp2 != std::string_view::npos && sp2 > sp + 1 && line.substr(sp2 + 1) == "SIP/2.0";
}

// The full name of a header given in its compact form.
std::string LongName(std::string_view name) {
    std::string l = Lower(name);
    if (l == "f") return "from";
    if (l == "t") return "to";
    if (l == "m") return "contact";
    if (l == "i") return "call-id";
    if (l == "v") return "via";
    return l;
}

bool IdentityHeader(const std::string& lower) {
    for (const char* h : {"from", "to", "contact", "p-asserted-identity", "p-preferred-identity", "remote-party-id",
                          "reply-to", "referred-by"})
        if (lower == h) return true;
    return false;
}

// The display name and the address of one value of an identity header.
void SplitNameAddr(std::string_view value, std::string_view* name, std::string_view* address) {
    std::string_view v = TrimView(value);
    std::size_t lt = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && quoted) {
            ++i;
            continue;
        }
        if (v[i] == '"') quoted = !quoted;
        if (v[i] == '<' && !quoted) {
            lt = i;
            break;
        }
    }
    if (lt == std::string_view::npos) {
        *name = {};
        *address = v.substr(0, v.find(';'));
        return;
    }
    *name = TrimView(v.substr(0, lt));
    std::size_t gt = v.find('>', lt);
    *address = v.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1);
}

// The headers of a message, or a refusal in *why.
std::vector<Header> Headers(std::string_view message, std::string* why) {
    std::vector<Header> headers;
    std::vector<std::string_view> lines = HeaderLines(message);
    if (lines.empty() || !StartLineIsSip(lines[0])) {
        *why = "not a SIP request or response";
        return {};
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.find('\0') != std::string_view::npos) {
            *why = "a header holds a NUL byte";
            return {};
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (headers.empty()) {
                *why = "a header line is not NAME: VALUE";
                return {};
            }
            headers.back().value += ' ';
            headers.back().value += TrimView(line);
            continue;
        }
        std::size_t colon = line.find(':');
        std::string_view name = colon == std::string_view::npos ? std::string_view() : TrimView(line.substr(0, colon));
        bool token = !name.empty();
        for (char c : name) token = token && TokenChar(c);
        if (!token) {
            *why = "a header line is not NAME: VALUE";
            return {};
        }
        headers.push_back(Header{name, std::string(TrimView(line.substr(colon + 1))), line});
    }
    return headers;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80                 ? 1
                        : b >= 0xC2 && b <= 0xDF ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok && n >= 3) {
            // No overlong forms, surrogates or values past U+10FFFF.
            const auto c = static_cast<unsigned char>(text[i + 1]);
            if (b == 0xE0) ok = c >= 0xA0;
            if (b == 0xED) ok = c < 0xA0;
            if (b == 0xF0) ok = c >= 0x90;
            if (b == 0xF4) ok = c < 0x90;
        }
        if (ok) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string RefusalOf(std::string_view message) {
    if (message.size() > kMaxMessageBytes)
        return "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes";
    // Line ends alone are the keep-alives of a connection (RFC 5626).
    if (!message.empty() && message.find_first_not_of("\r\n") == std::string_view::npos) return {};
    std::string why;
    std::vector<Header> headers = Headers(message, &why);
    if (!why.empty()) return why;
    for (const Header& h : headers) {
        std::string name = LongName(h.name);
        // The header named as the standard writes it, whatever the message did.
        std::string shown = name;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (i == 0 || shown[i - 1] == '-')
                shown[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[i])));
        if (CharCount(h.value) > kMaxHeaderChars)
            return "the " + shown + " header is longer than " + std::to_string(kMaxHeaderChars) + " characters";
        if (!IdentityHeader(name)) continue;
        std::string_view display, address;
        SplitNameAddr(h.value, &display, &address);
        if (display.size() >= 2 && display.front() == '"' && display.back() == '"')
            display = display.substr(1, display.size() - 2);
        if (CharCount(display) > kMaxDisplayNameChars)
            return "the " + shown + " header's display name is longer than " + std::to_string(kMaxDisplayNameChars) +
                   " characters";
        if (CharCount(address) > kMaxAddressChars)
            return "the " + shown + " header's address is longer than " + std::to_string(kMaxAddressChars) +
                   " characters";
    }
    return {};
}

bool AnswerableRequest(std::string_view message) {
    return message.rfind("SIP/2.0 ", 0) != 0 && message.rfind("ACK ", 0) != 0;
}

namespace {

// The answer of the status to a request: its Via, From, To (given a tag),
// Call-ID and CSeq copied, then the extra header lines.
std::string AnswerOf(std::string_view request, std::string_view status, std::string_view extra) {
    std::string why;
    std::vector<Header> headers = Headers(request, &why);
    if (!why.empty()) return {};
    std::string vias, from, to, callId, cseq;
    for (const Header& h : headers) {
        std::string name = LongName(h.name);
        if (name == "via")
            vias += "Via: " + h.value + "\r\n";
        else if (name == "from" && from.empty())
            from = "From: " + h.value + "\r\n";
        else if (name == "to" && to.empty())
            to = "To: " + h.value + (h.value.find(";tag=") == std::string::npos ? ";tag=qd-refused" : "") + "\r\n";
        else if (name == "call-id" && callId.empty())
            callId = "Call-ID: " + h.value + "\r\n";
        else if (name == "cseq" && cseq.empty())
            cseq = "CSeq: " + h.value + "\r\n";
    }
    if (vias.empty() || from.empty() || to.empty() || callId.empty() || cseq.empty()) return {};
    return "SIP/2.0 " + std::string(status) + "\r\n" + vias + from + to + callId + cseq + std::string(extra) +
           "Content-Length: 0\r\n\r\n";
}

}  // namespace

std::string BadRequestAnswer(std::string_view request) { return AnswerOf(request, "400 Bad Request", ""); }

bool IsOptionsRequest(std::string_view message) { return message.rfind("OPTIONS ", 0) == 0; }

std::string OptionsAnswer(std::string_view request) {
    return AnswerOf(request, "200 OK", "Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, INFO\r\nAccept: application/sdp\r\n");
}

}  // namespace line::sip
