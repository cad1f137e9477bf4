// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: COM start and stop, and work posted to the
// user-interface thread.
#pragma once

#include <functional>

namespace win {

// COM start and stop do nothing here but keep their order visible.
long CoInitialize(void* reserved);
void CoUninitialize();

// Work to run later on the user-interface thread (line events, bus
// requests). The UI layer installs a poster that feeds Qt's event loop;
// without one, posted work waits until RunPending.
using Task = std::function<void()>;
void PostTask(Task task);
void SetTaskPoster(std::function<void(Task)> poster);  // empty restores the queue
int RunPending();                                      // runs queued work (and work it queues) until none is left

// A modal loop: a message box or a modal dialog, open until the user
// answers it. Work posted to the user-interface thread goes on running
// inside it, as the old platform's modal loops dispatched posted messages;
// code that holds its own work back while one of its callbacks runs asks
// ModalDepth whether that callback has opened a loop since, and may then
// go on. Every start of a loop posts the work given to AtModalLoop, so
// what was held back before the loop began moves on inside it.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
};
int ModalDepth();  // modal loops open now, innermost counted last
// Registers work posted at the start of every modal loop; kept for the
// program's life (a reset between tests leaves it).
void AtModalLoop(Task task);

}  // namespace win
