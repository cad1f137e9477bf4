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

}  // namespace win
