// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: windows of this process and their classes.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// The on-screen side of a window (a Qt widget, say). Every call is optional;
// the registry keeps the state itself, the host only mirrors it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void HostShow(int /*cmd*/) {}
    virtual void HostSetTitle(const std::string& /*title*/) {}
    virtual void HostRaise() {}
    virtual void HostActivate() {}
    virtual void HostFocus() {}
    virtual void HostFlash(bool /*invert*/) {}
    virtual void HostDestroy() {}
    // Whether the desktop shows the window minimised: 1 yes, 0 no, -1 the
    // host cannot tell (the registry's own state counts then). The user
    // and the window manager minimise and restore windows too, not only
    // this layer.
    virtual int HostIconic() { return -1; }
};

// A window object: whatever receives a window's messages. Derive and override
// WindowProc (the message map). Destroying the object destroys its window.
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window: a top-level window when parent is 0, else a child.
    // owner is only remembered (an owned top-level window). Sends WM_CREATE;
    // a WM_CREATE result of -1 destroys the window again and gives 0.
    HWND Create(const std::string& className, const std::string& title, HWND parent = 0, HWND owner = 0);
    void Destroy();
    HWND Handle() const { return hwnd_; }

    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // Called last when the window is gone (after WM_DESTROY, handle 0): an
    // object that owns itself (a modeless window) may delete itself here.
    // Not called from ~Window: by then the derived object is already gone.
    virtual void PostNcDestroy() {}
    // For a destructor that must destroy the window while its own class's
    // WM_DESTROY handler still exists: like Destroy, but never calls
    // PostNcDestroy (the object is being deleted already; a self-owned
    // object must not delete itself a second time).
    void DestroyFromDestructor();

private:
    HWND hwnd_ = 0;
    bool inDestructor_ = false;
};

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window class a window is created with. Registration fails for an empty
// or over-long name, or when a test has asked it to.
struct WindowClass {
    std::string name;
    UINT style = 0;
    int icon = 0;
    int background = 0;
};
bool GetClassInfo(const std::string& name, WindowClass* out);
ATOM RegisterClass(const WindowClass& cls);

bool IsWindow(HWND hwnd);
bool IsLocalWindow(HWND hwnd);
Window* FromHandle(HWND hwnd);                              // null for a handle of another process
HWND FindWindow(const char* className, const char* title);  // null pointer = any
bool ShowWindow(HWND hwnd, int cmd);                        // result: was visible before
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool BringWindowToTop(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool FlashWindow(HWND hwnd, bool invert);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
std::string GetClassName(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetOwner(HWND hwnd);
bool DestroyWindow(HWND hwnd);
void SetHost(HWND hwnd, WindowHost* host);
std::vector<HWND> TopLevelWindows();  // of this process, in creation order

void MessageBeep(UINT type);

}  // namespace win
