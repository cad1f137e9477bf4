// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_wire.h"

#include <sys/socket.h>

#include <cerrno>
#include <limits>

namespace line::sip {

std::string Pack(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) {
        out += std::to_string(f.size());
        out += ':';
        out += f;
    }
    return out;
}

bool ParseNumber(const std::string& field, unsigned long* value) {
    if (field.empty() || field.size() > std::numeric_limits<unsigned long>::digits10) return false;
    unsigned long n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    *value = n;
    return true;
}

bool Unpack(std::string_view packet, std::vector<std::string>* fields) {
    fields->clear();
    std::size_t at = 0;
    while (at < packet.size()) {
        std::size_t colon = packet.find(':', at);
        if (colon == std::string_view::npos) return false;
        unsigned long size = 0;
        if (!ParseNumber(std::string(packet.substr(at, colon - at)), &size)) return false;
        if (size > packet.size() - colon - 1) return false;
        fields->emplace_back(packet.substr(colon + 1, size));
        at = colon + 1 + size;
    }
    return !fields->empty();
}

bool SendPacket(int fd, const std::vector<std::string>& fields) {
    std::string p = Pack(fields);
    if (p.size() > kMaxPacket) return false;
    for (;;) {
        ssize_t n = ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        if (n >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace line::sip
