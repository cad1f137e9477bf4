// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: window handles, synchronous messages, global atoms,
// message boxes, the trace sink, the clock and COM start/stop.
//
// The dialer's own code talks to windows the way the desktop it was designed
// for does: by 32-bit handle, with messages that are delivered synchronously
// and answered with a result. This layer keeps a registry of the windows of
// this process and hands everything that names another process's window to a
// pluggable Remote (the session-bus bridge), so every operation takes any
// handle.
//
// A handle is (process tag << 16) | local index. Tag 0 is never given out,
// which keeps 0 ("no window") and HWND_BROADCAST (0xFFFF) apart from every
// real handle.
//
// The layer's contract, one concern a header:
//   win_types.h    handle and message types, message and message-box numbers
//   win_window.h   windows and window classes
//   win_message.h  synchronous messages, other processes' windows (Remote)
//   win_atom.h     global atoms
//   win_box.h      message boxes
//   win_trace.h    the trace sink
//   win_clock.h    the clock
//   win_task.h     COM start/stop, work posted to the UI thread
//   win_module.h   the program's own folder
// Test hooks are in win_testing.h. The implementation keeps each concern's
// state in a file of its own (win_windows.cpp, win_messages.cpp, ...); what
// those files share is in the private win_internal.h.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_atom.h"
#include "platform/win/win_box.h"
#include "platform/win/win_clock.h"
#include "platform/win/win_message.h"
#include "platform/win/win_module.h"
#include "platform/win/win_task.h"
#include "platform/win/win_trace.h"
#include "platform/win/win_types.h"
#include "platform/win/win_window.h"
