// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: global atoms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/win_types.h"

namespace win {

// A global atom holds a text of 1 to 255 characters (UTF-8 characters, not
// bytes), reference counted. Add gives 0 for an empty or over-long text.
// GetAtomName copies the characters that fit whole in size-1 bytes and a
// terminator and returns the bytes copied.
ATOM GlobalAddAtom(const char* text);
UINT GlobalGetAtomName(ATOM atom, char* buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom);  // 0 on success, the atom when unknown
inline constexpr std::size_t kMaxAtomText = 255;

// Atom numbers run from 0xC000 to 0xFFFE. A message parameter outside them
// names no atom, whatever its low 16 bits hold: it is never looked up.
inline constexpr ATOM kFirstAtom = 0xC000;
inline constexpr ATOM kLastAtom = 0xFFFE;
inline constexpr unsigned kAtomCount = kLastAtom - kFirstAtom + 1u;
constexpr bool IsAtom(std::uint64_t value) { return value >= kFirstAtom && value <= kLastAtom; }

// The atom table, replaceable so that atoms can be shared between processes.
class AtomTable {
public:
    virtual ~AtomTable() = default;
    virtual ATOM Add(std::string_view text) = 0;
    virtual bool Get(ATOM atom, std::string* text) = 0;
    virtual bool Delete(ATOM atom) = 0;
};
std::unique_ptr<AtomTable> MakeLocalAtomTable();
void SetAtomTable(AtomTable* table);  // null restores the local table

}  // namespace win
