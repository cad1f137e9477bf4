// SPDX-License-Identifier: GPL-3.0-or-later
// How the process ends when no one closes its window: a request to end by
// signal (the desktop session ends, a service manager stops the program,
// its terminal closes), and an exit made from inside the event loop (Qt's
// display plugin exits when the display connection is lost).
#pragma once

#include <functional>

namespace ui {

// Calls `end` in the event loop, once, when SIGTERM or SIGHUP arrives; a
// second such signal while `end` has not ended the loop ends the process
// at once. Needs a running Qt application; installed for the rest of the
// run.
void OnEndRequest(std::function<void()> end);

// Calls `last` when the display connection is lost while App::Run's event
// loop runs (Qt's display plugin would exit the process), with message
// boxes answered without being shown (and traced); the process then ends at
// once with status 1. Any other exit made from inside the loop ends the
// process at once too, without the static destructors, which would
// otherwise run with windows still open.
void OnExitInsideLoop(std::function<void()> last);

}  // namespace ui
