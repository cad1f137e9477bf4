// SPDX-License-Identifier: GPL-3.0-or-later
// Test hooks of the database cursor. Only tests include this.
#pragma once

// Back to the placeholders of the remembered log-in, not valid (between
// tests).
void ForgetCursorLoginForTests();
