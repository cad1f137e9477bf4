// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronous messages: delivered at once to a window of this process, or
// handed to the Remote for another process's, and answered early with
// ReplyMessage.
#include <functional>
#include <utility>
#include <vector>

#include "win_internal.h"
#include "win_message.h"
#include "win_window.h"

namespace win {

namespace {

// One sent message being handled.
struct SendFrame {
    bool replied = false;
    LRESULT reply = 0;
    // A sender in another process is released by its bridge.
    std::function<void(LRESULT)> release;
};

// The sent messages being handled now, innermost last.
std::vector<SendFrame*>& SendsInProgress() {
    static std::vector<SendFrame*> sends;
    return sends;
}

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> release = nullptr) {
    Window* window = FromHandle(hwnd);
    if (!window) return 0;
    SendFrame frame;
    frame.release = std::move(release);
    std::vector<SendFrame*>& sends = SendsInProgress();
    sends.push_back(&frame);
    LRESULT result = window->WindowProc(msg, wParam, lParam);
    sends.pop_back();
    return frame.replied ? frame.reply : result;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Windows may come and go while the message travels: deliver to the
        // ones alive at the start that are still alive when their turn comes.
        for (HWND h : TopLevelWindows())
            if (IsLocalWindow(h)) Deliver(h, msg, wParam, lParam);
        if (Remote* remote = detail::InstalledRemote()) remote->Broadcast(msg, wParam, lParam);
        return 0;
    }
    if (IsLocalWindow(hwnd)) return Deliver(hwnd, msg, wParam, lParam);
    if (Remote* remote = detail::RemoteFor(hwnd)) {
        LRESULT result = 0;
        if (remote->Send(hwnd, msg, wParam, lParam, &result)) return result;
    }
    return 0;
}

bool ReplyMessage(LRESULT result) {
    std::vector<SendFrame*>& sends = SendsInProgress();
    if (sends.empty()) return false;
    SendFrame* f = sends.back();
    if (f->replied) return false;
    f->replied = true;
    f->reply = result;
    if (f->release) f->release(result);
    return true;
}

bool InSendMessage() { return !SendsInProgress().empty(); }
std::size_t SendDepth() { return SendsInProgress().size(); }

LRESULT DeliverFromRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> release) {
    return Deliver(hwnd, msg, wParam, lParam, std::move(release));
}

}  // namespace win
