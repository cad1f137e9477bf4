// SPDX-License-Identifier: GPL-3.0-or-later
// Other processes' windows: this process's tag, the Remote that reaches the
// others, and the messages from them held while the program starts.
#include <unistd.h>

#include <cstdint>

#include "win_internal.h"
#include "win_message.h"

namespace win {

namespace {

struct Processes {
    // The high 16 bits of this process's window handles: made from the
    // process id until the bus bridge finds a free one.
    std::uint16_t tag = static_cast<std::uint16_t>(getpid() % 0xFFFE + 1);
    Remote* remote = nullptr;  // null: every foreign handle is dead
    bool held = false;         // messages from other processes wait
};

Processes& TheProcesses() {
    static Processes processes;
    return processes;
}

bool Foreign(HWND h) {
    const std::uint16_t t = TagOf(h);
    return t != 0 && t != TheProcesses().tag;
}

}  // namespace

Remote* detail::RemoteFor(HWND hwnd) { return Foreign(hwnd) ? TheProcesses().remote : nullptr; }
Remote* detail::InstalledRemote() { return TheProcesses().remote; }

void SetRemote(Remote* remote) { TheProcesses().remote = remote; }
void HoldRemoteMessages() { TheProcesses().held = true; }
void ReleaseRemoteMessages() {
    Processes& p = TheProcesses();
    if (!p.held) return;
    p.held = false;
    if (p.remote) p.remote->DeliverHeld();
}
bool RemoteMessagesHeld() { return TheProcesses().held; }
std::uint64_t NativeWindowOf(HWND hwnd) {
    Remote* remote = detail::RemoteFor(hwnd);
    return remote ? remote->NativeWindow(hwnd) : 0;
}
void SetProcessTag(std::uint16_t tag) {
    if (tag != 0 && tag != 0xFFFF) TheProcesses().tag = tag;
}
std::uint16_t ProcessTag() { return TheProcesses().tag; }
std::uint16_t TagOf(HWND hwnd) { return static_cast<std::uint16_t>(hwnd.Value() >> 16); }

void detail::ResetRemoteForTests() {
    Processes& p = TheProcesses();
    p.remote = nullptr;
    p.held = false;
}

}  // namespace win
