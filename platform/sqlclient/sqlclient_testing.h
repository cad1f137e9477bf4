// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the database client: fault injection that makes chosen
// calls fail, the count of password checks, and a hold on log-ins verified
// ahead. Only tests include this.
#pragma once

#include <string>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient {

enum class FaultOp { Connect, Execute, Fetch, Commit, Disconnect };
// After the next `after` calls of `op`, the `count` that follow fail with
// `status` (and `message` as their error text) without reaching the
// backend. A failed statement, and a failed commit other than a locked
// record, end the open transaction without its work, as real ones do.
void InjectFault(FaultOp op, DbStatus status, int count = 1, const std::string& message = "", int after = 0);
// The nth call from now (1: the next one) of any of the operations above
// fails with `status`, as InjectFault's do; with `fromThenOn`, so does
// every call after it, until ClearFaults.
void FailNthCall(int n, DbStatus status, bool fromThenOn = false);
// Whether the call FailNthCall chose has come (and failed).
bool NthCallFailed();
void ClearFaults();

// The hash checks made so far in this process, on any thread.
int PasswordVerifications();
// While held, a verify ahead (VerifyAhead) waits before checking anything,
// so that a test can connect while it is still running.
void HoldVerifyAhead(bool hold);
// Waits until a verify ahead that is still running has finished.
void FinishVerifyAhead();

}  // namespace sqlclient
