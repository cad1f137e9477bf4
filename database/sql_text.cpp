// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sql_text.h"

// Copies the text byte by byte into its literal form; SqlQuoteText adds the outer quotes.
std::string SqlEscapeText(std::string_view text) {
    std::string out;
    // Room for eight doubled quotes; more just make the string grow.
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\0') continue;
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

std::string SqlQuoteText(std::string_view text) { return "'" + SqlEscapeText(text) + "'"; }
