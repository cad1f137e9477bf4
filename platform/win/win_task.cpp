// SPDX-License-Identifier: GPL-3.0-or-later
// Work posted to the user-interface thread, and the modal loops it runs in.
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "win_internal.h"
#include "win_task.h"

namespace win {

namespace {

// Work posted to the user-interface thread: handed to the poster the UI
// layer installs, or else queued until RunPending.
struct PostedWork {
    std::function<void(Task)> poster;
    std::deque<Task> queued;
};

PostedWork& Posted() {
    static PostedWork work;
    return work;
}

// The modal loops open now, and the work each new one posts at its start.
struct ModalLoops {
    int depth = 0;
    std::vector<Task> atStart;
};

ModalLoops& Loops() {
    static ModalLoops loops;
    return loops;
}

}  // namespace

void PostTask(Task task) {
    PostedWork& posted = Posted();
    if (posted.poster)
        posted.poster(std::move(task));
    else
        posted.queued.push_back(std::move(task));
}

void SetTaskPoster(std::function<void(Task)> poster) { Posted().poster = std::move(poster); }

int RunPending() {
    std::deque<Task>& queued = Posted().queued;
    int ran = 0;
    while (!queued.empty()) {
        Task t = std::move(queued.front());
        queued.pop_front();
        t();
        ++ran;
    }
    return ran;
}

void detail::ResetTasksForTests() {
    PostedWork& posted = Posted();
    posted.queued.clear();
    posted.poster = nullptr;
}

ModalLoop::ModalLoop() {
    ModalLoops& loops = Loops();
    ++loops.depth;
    for (const Task& task : loops.atStart) PostTask(task);
}

ModalLoop::~ModalLoop() { --Loops().depth; }

int ModalDepth() { return Loops().depth; }

void AtModalLoop(Task task) { Loops().atStart.push_back(std::move(task)); }

}  // namespace win
