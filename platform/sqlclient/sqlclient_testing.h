// Test hooks of the database client: fault injection that makes the next
// calls of one operation fail, the count of password checks, and a hold on
// log-ins verified ahead. Only tests include this.
#pragma once

#include <string>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient {

enum class FaultOp { Connect, Execute, Fetch, Commit, Disconnect };
// The next `count` calls of `op` fail with `status` (and `message` as their
// error text) without reaching the backend.
void InjectFault(FaultOp op, DbStatus status, int count = 1, const std::string& message = "");
void ClearFaults();

// The hash checks made so far in this process, on any thread.
int PasswordVerifications();
// While held, a verify ahead (VerifyAhead) waits before checking anything,
// so that a test can connect while it is still running.
void HoldVerifyAhead(bool hold);
// Waits until a verify ahead that is still running has finished.
void FinishVerifyAhead();

}  // namespace sqlclient
