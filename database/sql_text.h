// SPDX-License-Identifier: GPL-3.0-or-later
// The text literal rule: a text value goes into a statement in single
// quotes, every single quote inside it doubled.
//
// Nothing inside a value may end the literal it stands in: quotes are
// doubled, and NUL characters are dropped (a NUL would end the statement
// text in the middle of the literal). Backslashes are ordinary characters in
// a standard SQL literal; the client library keeps PostgreSQL connections in
// that mode, so they are left as they are.
#pragma once

#include <string>
#include <string_view>

// The inside of the literal: quotes doubled, NULs dropped.
std::string SqlEscapeText(std::string_view text);

// The whole literal, quotes included: 'O''Brien'.
std::string SqlQuoteText(std::string_view text);
