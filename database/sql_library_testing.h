// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the database client as the dialer calls it: a replaceable
// table of entry points. Only tests include this.
#pragma once

#include "database/sql_library.h"

// Replaces the entry points the calls below use; null restores the real ones.
void SetSqlLibrary(const SqlLibrary* library);
