// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the line layer. Only tests include this.
#pragma once

#include "platform/line/line.h"

namespace line {

// Forgets every usage handle, line, call, pending event and the provider in
// use (between tests). Call it before win::ResetForTests.
void ResetForTests();

}  // namespace line
