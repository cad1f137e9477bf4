// The window layer: synchronous messages, and the Remote that reaches the
// windows of other processes.
#pragma once

#include <cstdint>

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
};
enum RemoteOp { kRemoteShow, kRemoteIsIconic, kRemoteRaise, kRemoteActivate, kRemoteFlash, kRemoteFocus, kRemoteIsVisible };
void SetRemote(Remote* remote);
void SetProcessTag(std::uint16_t tag);   // before the first window; 1..0xFFFE
std::uint16_t ProcessTag();
std::uint16_t TagOf(HWND hwnd);

}  // namespace win
