// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers the desktop hands the dialer: a tel: or callto: link (RFC 3966),
// or a number given on the command line of a second start. The link's
// number goes into the console's Number field and its extension into Ext,
// as an operator would type them, and the Dial button dials them.
#pragma once

#include <string>
#include <string_view>

namespace records {

// A link or number longer than this is refused (an atom's worth of text).
inline constexpr std::size_t kDialLinkLimit = 254;

struct DialLink {
    std::string number;     // for the Number field: visual separators kept
    std::string extension;  // for the Ext field: digits only
};

// 1 with *link filled; 0 (with *why, a sentence for the operator) when the
// text is not a telephone number. A global number ("+" and the country
// code) whose country code is the local one is shown without it, as the
// operator would dial it at home; any other keeps its "+", so it is dialed
// as an international number. A local number with a numeric phone-context
// gets the context's digits in front; a domain context is only a name.
int ParseDialLink(std::string_view text, std::string_view localCountryCode, DialLink* link, std::string* why);

}  // namespace records
