// SPDX-License-Identifier: GPL-3.0-or-later
// COM start and stop: nothing to start here, but the order of the calls
// stays visible to tests.
#include <string>
#include <vector>

#include "win_internal.h"
#include "win_task.h"
#include "win_testing.h"

namespace win {

namespace {

std::vector<std::string>& ComCallsMade() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace

long CoInitialize(void*) {
    ComCallsMade().push_back("init");
    return 0;
}
void CoUninitialize() { ComCallsMade().push_back("uninit"); }
const std::vector<std::string>& ComCalls() { return ComCallsMade(); }
void ClearComCalls() { ComCallsMade().clear(); }

void detail::ResetComForTests() { ClearComCalls(); }

}  // namespace win
