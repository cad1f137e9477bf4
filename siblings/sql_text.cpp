#include "siblings/sql_text.h"

#include <cstring>

namespace siblings {

bool AppendLiteral(std::string& statement, const char* text, std::size_t maxLength) {
    if (text == nullptr) return false;
    // strnlen stops one past the limit, so an unterminated or huge text is
    // never read further than needed to refuse it.
    const std::size_t length = strnlen(text, maxLength + 1);
    if (length > maxLength) return false;
    std::string literal;
    literal.reserve(length + 2);
    literal += '\'';
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\'') literal += '\'';
        literal += text[i];
    }
    literal += '\'';
    statement += literal;
    return true;
}

}  // namespace siblings
