// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the call-log spool and writing: fault injection in the
// spool's rewrites, a pause point in its removals, and what the call log
// knows about the databases' tables. Only tests include this.
#pragma once

#include <functional>
#include <string>

#include "records/records.h"

namespace records {

// One row's line of the spool file, with its line break, and the reading
// of a line (without it) back: false for a line that cannot be read.
std::string SpoolLine(const std::string& id, const CallLogRow& row);
bool ParseSpoolLine(const std::string& line, std::string* id, CallLogRow* row);

// After the next `after` rewrites of the spool file (a new file that
// replaces it, or its removal when nothing is left), the `count` that
// follow fail as if the disk were full. FailSpoolRewrites(0) ends it.
void FailSpoolRewrites(int count, int after = 0);
// The next `count` appends of a row to the spool fail as if the disk were
// full. FailSpoolAppends(0) ends it.
void FailSpoolAppends(int count);
// Called at the start of every removal of a row from the spool, before the
// removal looks at the lock; an empty function ends it.
void SetSpoolRemoveHook(std::function<void()> hook);

// Forgets which databases' calllog has the call id column, for a test that
// makes a database of a name used before.
void ForgetCallIdColumns();

}  // namespace records
