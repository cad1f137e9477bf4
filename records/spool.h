// SPDX-License-Identifier: GPL-3.0-or-later
// The spool of call-log rows waiting to be written: a file of the user's
// own (0600) in the user's data folder, one row a line, fields separated
// by tabs with tab, line break and backslash escaped. Two dialers of the
// same user (a second instance on the machine) share it: every operation
// takes the spool's lock file, and a Spool::Hold keeps it across a whole
// series of them.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace records {

class Spool {
public:
    struct Entry {
        std::string id;
        CallLogRow row;
    };
    Spool();

    // Holds the spool's lock while it lives, so that a series of operations
    // and what is done between them (a row appended, inserted and taken
    // out) is one step for every other dialer of the user. The spool's
    // operations in this thread use the lock held here rather than take it
    // again; holders nest. When the lock file cannot be had the operations
    // go on with their own locks, as without a holder.
    class Hold {
    public:
        explicit Hold(const Spool& spool);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        bool holding_ = false;
    };

    // Appends the row and flushes it to the disk; its id, or empty when the
    // file could not be written (traced).
    std::string Append(const CallLogRow& row);
    // The waiting rows, oldest first. Lines that cannot be read (a write cut
    // short) and rows marked as written are skipped.
    std::vector<Entry> Read();
    // Takes the row with this id out: the file is rewritten without it and
    // without the lines Read skips. When that fails (a full disk: no room
    // for the new file) the row's line is marked as written in place, which
    // needs no new space. True when the row is out or marked.
    bool Remove(const std::string& id);
    // Moves the row to the file of rows the database refused for what they
    // hold: kept, but never tried again.
    bool Reject(const Entry& entry);

private:
    std::string directory_;
    std::string path_;
};

}  // namespace records
