// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: synchronous messages, and the Remote that reaches the
// windows of other processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/win_types.h"

namespace win {

// Delivers synchronously and returns the handler's result, or the value
// the handler gave ReplyMessage. HWND_BROADCAST reaches every top-level
// window (of this process and, through the Remote, of others) and gives 0.
// A message to no window gives 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Inside a handler: releases the sender with this result. The first call
// counts; later calls and calls outside a sent message return false.
bool ReplyMessage(LRESULT result);
bool InSendMessage();
std::size_t SendDepth();  // sent messages being handled, innermost last
// For the bridge: delivers a message another process sent to a window of
// this one; release runs when the handler calls ReplyMessage.
LRESULT DeliverFromRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> release);

// Windows of other processes are reached through a Remote: the session-bus
// bridge installs one. Without one every foreign handle is dead.
class Remote {
public:
    virtual ~Remote() = default;
    virtual bool IsWindow(HWND hwnd) = 0;
    virtual bool Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    virtual void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual HWND FindWindow(const char* className, const char* title) = 0;
    // ShowWindow and friends on a foreign window: op is one of the RemoteOp values.
    virtual bool Control(HWND hwnd, int op, int arg) = 0;
    // The desktop's own id of a foreign window (an X11 window id), 0 when
    // it has none: what a window owned by it needs.
    virtual std::uint64_t NativeWindow(HWND /*hwnd*/) { return 0; }
    // A foreign window's title, or with className its class name; empty
    // when it is no window.
    virtual std::string GetText(HWND /*hwnd*/, bool /*className*/) { return std::string(); }
    virtual bool SetText(HWND /*hwnd*/, const std::string& /*text*/) { return false; }
    // Messages from other processes are no longer held: deliver those that
    // wait, in the order they came.
    virtual void DeliverHeld() {}
};
enum RemoteOp {
    kRemoteShow,
    kRemoteIsIconic,
    kRemoteRaise,
    kRemoteActivate,
    kRemoteFlash,
    kRemoteFocus,
    kRemoteIsVisible
};
void SetRemote(Remote* remote);
// While the program starts, the messages other processes send its windows
// wait: held from HoldRemoteMessages until ReleaseRemoteMessages, which has
// the Remote deliver them. Release once the main window is shown (or, when
// it starts hidden, made) and titled.
void HoldRemoteMessages();
void ReleaseRemoteMessages();
bool RemoteMessagesHeld();
std::uint64_t NativeWindowOf(HWND hwnd);  // of a foreign window; 0 when unknown
void SetProcessTag(std::uint16_t tag);    // before the first window; 1..0xFFFE
std::uint16_t ProcessTag();
std::uint16_t TagOf(HWND hwnd);

}  // namespace win
