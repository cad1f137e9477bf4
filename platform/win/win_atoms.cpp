// SPDX-License-Identifier: GPL-3.0-or-later
// Global atoms: the local atom table, or the one installed in its place
// (the bus bridge's, which shares atoms between processes).
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "win_atom.h"
#include "win_internal.h"
#include "win_testing.h"
#include "win_text.h"

namespace win {

namespace {

// Adding a text that is already held raises its count and gives the same number again, so each Add
// needs its own Delete before the entry goes.
class LocalAtomTable : public AtomTable {
public:
    ATOM Add(std::string_view text) override {
        for (auto& [atom, e] : entries_) {
            if (e.text == text) {
                ++e.refs;
                return atom;
            }
        }
        // The search starts at next_ and wraps within the 16383 numbers: with next_ at 16382 it
        // tries 0xFFFE first, then 0xC000.
        for (unsigned i = 0; i < kAtomCount; ++i) {
            ATOM candidate = static_cast<ATOM>(kFirstAtom + (next_ + i) % kAtomCount);
            if (!entries_.count(candidate)) {
                // Moving past the number just given keeps a deleted atom's number out of use until
                // the rotation comes round to it again.
                next_ = (next_ + i + 1) % kAtomCount;
                entries_[candidate] = Entry{std::string(text), 1};
                return candidate;
            }
        }
        // Every number is taken; callers see the same 0 as for a refused text.
        return 0;
    }
    bool Get(ATOM atom, std::string* text) override {
        auto it = entries_.find(atom);
        if (it == entries_.end()) return false;
        *text = it->second.text;
        return true;
    }
    bool Delete(ATOM atom) override {
        auto it = entries_.find(atom);
        if (it == entries_.end()) return false;
        if (--it->second.refs == 0) entries_.erase(it);
        return true;
    }
    std::size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::string text;
        int refs = 0;
    };
    std::map<ATOM, Entry> entries_;
    unsigned next_ = 0;
};

struct AtomTables {
    LocalAtomTable local;
    AtomTable* installed = nullptr;  // null: the local table
    // Chosen afresh on each call, so atoms added to one table are not found after a switch to the
    // other.
    AtomTable& InUse() { return installed ? *installed : local; }
};

AtomTables& Tables() {
    static AtomTables tables;
    return tables;
}

}  // namespace

ATOM GlobalAddAtom(const char* text) {
    if (!text) return 0;
    const std::string_view t(text);
    if (t.empty() || CharCount(t) > kMaxAtomText) return 0;
    return Tables().InUse().Add(t);
}

UINT GlobalGetAtomName(ATOM atom, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string text;
    // The range check comes first, so an installed table is never asked for the name of a number
    // outside the atom range.
    if (!IsAtom(atom) || !Tables().InUse().Get(atom, &text)) {
        buffer[0] = '\0';
        return 0;
    }
    // Cut at a character: the last one that fits whole.
    const std::size_t n = WithinBytes(text, static_cast<std::size_t>(size - 1)).size();
    // At most size-1 bytes are copied, which leaves room for the terminator; a size of 1 yields
    // just the terminator.
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

ATOM GlobalDeleteAtom(ATOM atom) { return Tables().InUse().Delete(atom) ? 0 : atom; }

std::unique_ptr<AtomTable> MakeLocalAtomTable() { return std::make_unique<LocalAtomTable>(); }
// The pointer is kept without ownership: the table must outlive its use here.
void SetAtomTable(AtomTable* table) { Tables().installed = table; }
// Counts distinct texts, not references, and looks at the local table even while another is
// installed.
std::size_t LiveAtomCount() { return Tables().local.Count(); }

void detail::ResetAtomsForTests() {
    AtomTables& tables = Tables();
    // A fresh table also puts next_ back to 0, so numbering restarts at 0xC000.
    tables.local = LocalAtomTable();
    tables.installed = nullptr;
}

}  // namespace win
