// SPDX-License-Identifier: GPL-3.0-or-later
// The console keypad's artwork: four bitmaps for each of the twelve keys.
#pragma once

// Registers the 48 keypad bitmaps (ids IDC_KEYPAD_FIRST + 5i + 1 to + 4):
// drawn when first used, at the device pixel ratio of the primary screen,
// so that they are sharp on a high-density display.
void AddKeypadBitmaps();
