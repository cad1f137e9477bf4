// SPDX-License-Identifier: GPL-3.0-or-later
#include "siblings/sql_text.h"

#include <cstring>
#include <string_view>

#include "database/sql_text.h"

namespace siblings {

bool AppendLiteral(std::string& statement, const char* text, std::size_t maxLength) {
    if (text == nullptr) return false;
    // strnlen stops one past the limit, so an unterminated or huge text is
    // never read further than needed to refuse it.
    const std::size_t length = strnlen(text, maxLength + 1);
    if (length > maxLength) return false;
    statement += SqlQuoteText(std::string_view(text, length));
    return true;
}

}  // namespace siblings
