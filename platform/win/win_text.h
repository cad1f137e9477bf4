// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: texts are UTF-8, and their lengths, positions and cuts
// count characters (code points), never bytes; a cut never splits a
// sequence. A byte that belongs to no valid sequence counts as one
// character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// The bytes of the character at the start of the text (0 for an empty text).
std::size_t CharSize(std::string_view text);
// The number of characters.
std::size_t CharCount(std::string_view text);
// Where the character at index n begins (the text's size when it has no
// more than n characters).
std::size_t CharOffset(std::string_view text, std::size_t n);
// The characters at the start of the text that fit whole in that many bytes.
std::string_view WithinBytes(std::string_view text, std::size_t bytes);
// The first n characters, the last n, and n from the character at index from.
std::string_view FirstChars(std::string_view text, std::size_t n);
std::string_view LastChars(std::string_view text, std::size_t n);
std::string_view MidChars(std::string_view text, std::size_t from, std::size_t n);

// The bytes a buffer needs for a text of that many characters and its
// terminator.
constexpr std::size_t BufferSizeFor(std::size_t characters) { return characters * 4 + 1; }
// The text in a buffer filled by a reader that cuts at the buffer's size
// (zero-terminated, or full): a sequence the reader cut short is left out,
// and the text is at most limit characters.
std::string BufferText(const char* buffer, std::size_t size, std::size_t limit);

}  // namespace win
