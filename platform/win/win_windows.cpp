// SPDX-License-Identifier: GPL-3.0-or-later
// The windows of this process: their records, classes, focus and
// activation, and what reaches a foreign window through the Remote.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win_internal.h"
#include "win_testing.h"
#include "win_window.h"

namespace win {

namespace {

// Keeps the records of this process's windows and carries out calls made on a handle. A call looks
// the handle up in the registry first; for a local window it reads or changes the record and tells
// the host, if one is set, while many calls pass an unknown handle on to a Remote. Create enters
// the record before it sends WM_CREATE, and Destroy removes it only after WM_DESTROY, so handlers
// can use the handle in both. Records own neither the window object nor the host they point to.
struct WindowRecord {
    Window* object = nullptr;
    WindowHost* host = nullptr;
    std::string className;
    std::string title;
    HWND parent = 0;
    HWND owner = 0;
    bool visible = false;
    // Kept while the window is hidden; IsIconic reports it only together with visible.
    bool iconic = false;
    // Set for good once Destroy starts, so that a nested Destroy returns at once.
    bool destroying = false;
    int flashes = 0;
};

// Every window of this process, by handle.
struct WindowRegistry {
    // A map, because its records stay in place while others are added or erased: a pointer from
    // Find lasts until its own record goes.
    std::map<HWND, WindowRecord> windows;
    std::vector<HWND> order;  // creation order of live windows
    std::map<std::string, WindowClass> classes;
    bool failNextRegister = false;
    std::uint16_t nextIndex = 1;
    HWND focus = 0;
    HWND active = 0;
    int beeps = 0;

    WindowRecord* Find(HWND h) {
        auto it = windows.find(h);
        return it == windows.end() ? nullptr : &it->second;
    }
    // Tag 0x0012 and index 5 give 0x00120005. Indexes go round from 1 to 0xFFFF, skipping those in
    // use, so a freed handle is not given out again at once. The result is 0 when every index is
    // taken.
    HWND NewHandle() {
        for (unsigned i = 0; i < 0xFFFF; ++i) {
            std::uint16_t idx = nextIndex;
            nextIndex = static_cast<std::uint16_t>(nextIndex == 0xFFFF ? 1 : nextIndex + 1);
            const HWND h{(static_cast<std::uint32_t>(ProcessTag()) << 16) | idx};
            if (!windows.count(h)) return h;
        }
        return 0;
    }
    // Clears focus and activation too, so neither names a window that is gone.
    void Detach(HWND h) {
        windows.erase(h);
        order.erase(std::remove(order.begin(), order.end(), h), order.end());
        if (focus == h) focus = 0;
        if (active == h) active = 0;
    }
};

WindowRegistry& LocalWindows() {
    static WindowRegistry windows;
    return windows;
}
}  // namespace

Window::~Window() { DestroyFromDestructor(); }

HWND Window::Create(const std::string& className, const std::string& title, HWND parent, HWND owner) {
    // A second Create on a live window ignores its arguments and gives the existing handle.
    if (hwnd_ != 0) return hwnd_;
    WindowRegistry& r = LocalWindows();
    HWND h = r.NewHandle();
    if (h == 0) return 0;
    WindowRecord rec;
    rec.object = this;
    rec.className = className;
    rec.title = title;
    rec.parent = parent;
    rec.owner = owner;
    r.windows[h] = rec;
    r.order.push_back(h);
    hwnd_ = h;
    LRESULT created = WindowProc(WM_CREATE, 0, 0);
    // The handler may have destroyed the window itself, and a self-owned
    // object may be gone with it: only the registry may be asked.
    if (!r.Find(h)) return 0;
    // Destroy sends WM_DESTROY and may end in PostNcDestroy deleting this object, so no member is
    // touched afterwards.
    if (created == -1) {
        Destroy();
        return 0;
    }
    return h;
}

void Window::Destroy() {
    HWND h = hwnd_;
    if (h == 0) return;
    WindowRegistry& r = LocalWindows();
    // A handler of WM_DESTROY (or a child's) that destroys this window again
    // changes nothing: the destruction under way finishes it.
    WindowRecord* self = r.Find(h);
    if (!self || self->destroying) return;
    self->destroying = true;
    // Children go first, as on the desktop.
    std::vector<HWND> children;
    // The handles are collected first, because destroying a child erases its record from the map
    // being walked.
    for (auto& [ch, rec] : r.windows)
        if (rec.parent == h) children.push_back(ch);
    for (HWND ch : children) DestroyWindow(ch);
    WindowRecord* rec = r.Find(h);
    // Read after the children's handlers have run but before WM_DESTROY: a host set during that
    // message does not get HostDestroy.
    WindowHost* host = rec ? rec->host : nullptr;
    WindowProc(WM_DESTROY, 0, 0);
    if (host) host->HostDestroy();
    r.Detach(h);
    // Cleared before PostNcDestroy: if that deletes the object, the destructor's own Destroy finds
    // 0 and returns. For the same reason nothing may follow the PostNcDestroy call.
    hwnd_ = 0;
    if (!inDestructor_) PostNcDestroy();
}

// From ~Window, the virtual call reaches only Window::WindowProc. A derived destructor that calls
// this first still gets its own WM_DESTROY handler, and the later call from ~Window finds no
// handle.
void Window::DestroyFromDestructor() {
    inDestructor_ = true;
    Destroy();
}

LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd_, msg, wParam, lParam); }

// Messages other than WM_CLOSE just give 0, which for WM_CREATE lets the creation stand.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

bool GetClassInfo(const std::string& name, WindowClass* out) {
    auto it = LocalWindows().classes.find(name);
    if (it == LocalWindows().classes.end()) return false;
    if (out) *out = it->second;
    return true;
}

ATOM RegisterClass(const WindowClass& cls) {
    WindowRegistry& r = LocalWindows();
    if (r.failNextRegister) {
        r.failNextRegister = false;
        return 0;
    }
    // The limit is 255 bytes, and a name already registered is refused rather than replaced.
    if (cls.name.empty() || cls.name.size() > 255 || r.classes.count(cls.name)) return 0;
    r.classes[cls.name] = cls;
    // The size is taken after the insertion, so the first class gets 0xC001.
    return static_cast<ATOM>(0xC000 + r.classes.size());
}

void FailNextRegisterClass() { LocalWindows().failNextRegister = true; }

bool IsLocalWindow(HWND hwnd) { return LocalWindows().Find(hwnd) != nullptr; }

bool IsWindow(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (r.Find(hwnd)) return true;
    if (Remote* remote = detail::RemoteFor(hwnd)) return remote->IsWindow(hwnd);
    return false;
}

Window* FromHandle(HWND hwnd) {
    WindowRecord* rec = LocalWindows().Find(hwnd);
    return rec ? rec->object : nullptr;
}

HWND FindWindow(const char* className, const char* title) {
    WindowRegistry& r = LocalWindows();
    // The oldest matching top-level window wins, and local windows come before the Remote's.
    for (HWND h : r.order) {
        WindowRecord& rec = r.windows[h];
        if (rec.parent != 0) continue;
        if (className && rec.className != className) continue;
        if (title && rec.title != title) continue;
        return h;
    }
    Remote* remote = detail::InstalledRemote();
    // With both pointers null the Remote is not asked.
    if (remote && (className || title)) return remote->FindWindow(className, title);
    return 0;
}

bool ShowWindow(HWND hwnd, int cmd) {
    WindowRegistry& r = LocalWindows();
    WindowRecord* rec = r.Find(hwnd);
    if (!rec) {
        if (Remote* remote = detail::RemoteFor(hwnd)) return remote->Control(hwnd, kRemoteShow, cmd);
        return false;
    }
    bool was = rec->visible;
    switch (cmd) {
    case SW_HIDE: rec->visible = false; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        rec->visible = true;
        rec->iconic = true;
        break;
    case SW_SHOWMAXIMIZED:
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        rec->visible = true;
        rec->iconic = false;
        break;
    // SW_SHOW lands here and leaves iconic alone, so a minimised window stays minimised.
    default: rec->visible = true; break;
    }
    if (rec->host) rec->host->HostShow(cmd);
    return was;
}

bool IsWindowVisible(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) return rec->visible;
    if (Remote* remote = detail::RemoteFor(hwnd)) return remote->Control(hwnd, kRemoteIsVisible, 0);
    return false;
}

bool IsIconic(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) {
        if (rec->host) {
            const int shown = rec->host->HostIconic();
            // The host's answer is stored, so it still counts if the host later gives -1.
            if (shown >= 0) rec->iconic = shown != 0;
        }
        return rec->visible && rec->iconic;
    }
    if (Remote* remote = detail::RemoteFor(hwnd)) return remote->Control(hwnd, kRemoteIsIconic, 0);
    return false;
}

bool BringWindowToTop(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) {
        if (rec->host) rec->host->HostRaise();
        return true;
    }
    if (Remote* remote = detail::RemoteFor(hwnd)) return remote->Control(hwnd, kRemoteRaise, 0);
    return false;
}

HWND SetActiveWindow(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    HWND previous = r.active;
    if (WindowRecord* rec = r.Find(hwnd)) {
        // Set before the host is told, so a host that asks GetActiveWindow sees the new window. A
        // foreign handle leaves the local value as it was.
        r.active = hwnd;
        if (rec->host) rec->host->HostActivate();
        return previous;
    }
    if (Remote* remote = detail::RemoteFor(hwnd)) remote->Control(hwnd, kRemoteActivate, 0);
    return previous;
}

HWND GetActiveWindow() { return LocalWindows().active; }

bool FlashWindow(HWND hwnd, bool invert) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) {
        ++rec->flashes;
        if (rec->host) rec->host->HostFlash(invert);
        return true;
    }
    if (Remote* remote = detail::RemoteFor(hwnd)) return remote->Control(hwnd, kRemoteFlash, invert ? 1 : 0);
    return false;
}

int FlashCount(HWND hwnd) {
    WindowRecord* rec = LocalWindows().Find(hwnd);
    return rec ? rec->flashes : 0;
}

HWND SetFocus(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    HWND previous = r.focus;
    // Handle 0 takes the focus away without telling any host.
    if (hwnd == 0) {
        r.focus = 0;
        return previous;
    }
    if (WindowRecord* rec = r.Find(hwnd)) {
        r.focus = hwnd;
        if (rec->host) rec->host->HostFocus();
        return previous;
    }
    if (Remote* remote = detail::RemoteFor(hwnd)) remote->Control(hwnd, kRemoteFocus, 0);
    return previous;
}

HWND GetFocus() { return LocalWindows().focus; }

bool SetWindowText(HWND hwnd, const std::string& text) {
    WindowRegistry& r = LocalWindows();
    WindowRecord* rec = r.Find(hwnd);
    if (!rec) {
        Remote* remote = detail::RemoteFor(hwnd);
        return remote && remote->SetText(hwnd, text);
    }
    rec->title = text;
    if (rec->host) rec->host->HostSetTitle(text);
    return true;
}

std::string GetWindowText(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) return rec->title;
    Remote* remote = detail::RemoteFor(hwnd);
    // The flag chooses the text: false here for the title, true in GetClassName for the class
    // name.
    return remote ? remote->GetText(hwnd, false) : std::string();
}

std::string GetClassName(HWND hwnd) {
    WindowRegistry& r = LocalWindows();
    if (WindowRecord* rec = r.Find(hwnd)) return rec->className;
    Remote* remote = detail::RemoteFor(hwnd);
    return remote ? remote->GetText(hwnd, true) : std::string();
}

HWND GetParent(HWND hwnd) {
    WindowRecord* rec = LocalWindows().Find(hwnd);
    return rec ? rec->parent : 0;
}

HWND GetOwner(HWND hwnd) {
    WindowRecord* rec = LocalWindows().Find(hwnd);
    return rec ? rec->owner : 0;
}

bool DestroyWindow(HWND hwnd) {
    WindowRecord* rec = LocalWindows().Find(hwnd);
    if (!rec) return false;
    // The object and its record may be gone after this call, so neither is used again. A foreign
    // handle never gets here.
    rec->object->Destroy();
    return true;
}

void SetHost(HWND hwnd, WindowHost* host) {
    if (WindowRecord* rec = LocalWindows().Find(hwnd)) rec->host = host;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    WindowRegistry& r = LocalWindows();
    for (HWND h : r.order)
        if (r.windows[h].parent == 0) out.push_back(h);
    return out;
}

int BeepCount() { return LocalWindows().beeps; }
void MessageBeep(UINT) { ++LocalWindows().beeps; }

void detail::ResetWindowsForTests() {
    WindowRegistry& r = LocalWindows();
    // Starts again from the back each time, because one Destroy can remove several handles,
    // children included. nextIndex is not reset, so numbering runs on across tests.
    while (!r.order.empty()) {
        HWND h = r.order.back();
        WindowRecord* rec = r.Find(h);
        if (rec && rec->object)
            rec->object->Destroy();
        else
            r.order.pop_back();
    }
    r.windows.clear();
    r.classes.clear();
    r.failNextRegister = false;
    r.focus = r.active = 0;
    r.beeps = 0;
}

}  // namespace win
