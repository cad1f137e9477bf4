// SPDX-License-Identifier: GPL-3.0-or-later
// Text values for statements of the sibling libraries: each goes into its
// statement by the product's text literal rule (database/sql_text.h), so no
// value can end its literal. A value is refused when it is longer than its
// column allows.
#pragma once

#include <cstddef>
#include <string>

namespace siblings {

// Appends 'text' as a quoted literal to 'statement'. Returns false, leaving
// 'statement' unchanged, for a null text or one longer than maxLength.
bool AppendLiteral(std::string& statement, const char* text, std::size_t maxLength);

}  // namespace siblings
