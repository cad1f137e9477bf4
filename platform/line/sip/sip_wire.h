// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialer and its SIP stack process say to each other: one packet
// of a sequenced-packet socket per message, a list of fields, each written
// as its length in decimal, ":" and its bytes (so any byte may be in a
// field). The first field names the message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace line::sip {

// The largest packet either side sends or takes.
inline constexpr std::size_t kMaxPacket = 128 * 1024;

std::string Pack(const std::vector<std::string>& fields);
// False for a packet that is not a list of fields.
bool Unpack(std::string_view packet, std::vector<std::string>* fields);

// One packet sent whole on the socket; false when the peer is gone.
bool SendPacket(int fd, const std::vector<std::string>& fields);

// A number field; false for anything but decimal digits that fit.
bool ParseNumber(const std::string& field, unsigned long* value);

}  // namespace line::sip
