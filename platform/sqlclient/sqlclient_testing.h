// Test hooks of the database client: fault injection that makes the next
// calls of one operation fail. Only tests include this.
#pragma once

#include <string>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient {

enum class FaultOp { Connect, Execute, Fetch, Commit, Disconnect };
// The next `count` calls of `op` fail with `status` (and `message` as their
// error text) without reaching the backend.
void InjectFault(FaultOp op, DbStatus status, int count = 1, const std::string& message = "");
void ClearFaults();

}  // namespace sqlclient
