// The window layer: window handles, synchronous messages, global atoms,
// message boxes, the trace sink, the clock and COM start/stop.
//
// The dialer's own code talks to windows the way the desktop it was designed
// for does: by 32-bit handle, with messages that are delivered synchronously
// and answered with a result. This layer keeps a registry of the windows of
// this process and hands everything that names another process's window to a
// pluggable Remote (the session-bus bridge), so every operation takes any
// handle.
//
// A handle is (process tag << 16) | local index. Tag 0 is never given out,
// which keeps 0 ("no window") and HWND_BROADCAST (0xFFFF) apart from every
// real handle.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win {

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;

inline constexpr HWND HWND_BROADCAST = 0xFFFF;

// Messages the system uses.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_USER = 0x0400;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Message box button sets, icons and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

constexpr std::uint16_t LOWORD(WPARAM v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HIWORD(WPARAM v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }

// ---------------------------------------------------------------- windows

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
    HWND Create(const std::string& className, const std::string& title,
                HWND parent = 0, HWND owner = 0);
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
    friend struct Registry;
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
void FailNextRegisterClass();   // fault injection for tests

bool IsWindow(HWND hwnd);
bool IsLocalWindow(HWND hwnd);
Window* FromHandle(HWND hwnd);   // null for a handle of another process
HWND FindWindow(const char* className, const char* title);   // null pointer = any
bool ShowWindow(HWND hwnd, int cmd);   // result: was visible before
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
std::vector<HWND> TopLevelWindows();   // of this process, in creation order

// How many times FlashWindow / MessageBeep reached this process (for tests).
int FlashCount(HWND hwnd);
int BeepCount();
void MessageBeep(UINT type);

// ---------------------------------------------------------------- messages

// Delivers synchronously and returns the handler's result, or the value
// the handler gave ReplyMessage. HWND_BROADCAST reaches every top-level
// window (of this process and, through the Remote, of others) and gives 0.
// A message to no window gives 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Inside a handler: releases the sender with this result. The first call
// counts; later calls and calls outside a sent message return false.
bool ReplyMessage(LRESULT result);
bool InSendMessage();
std::size_t SendDepth();   // sent messages being handled, innermost last
// For the bridge: delivers a message another process sent to a window of
// this one; release runs when the handler calls ReplyMessage.
LRESULT DeliverFromRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                          std::function<void(LRESULT)> release);

// ---------------------------------------------------------------- atoms

// A global atom holds a text of 1 to 255 characters, reference counted.
// Add gives 0 for an empty or over-long text. GetAtomName copies at most
// size-1 characters and a terminator and returns the count copied.
ATOM GlobalAddAtom(const char* text);
UINT GlobalGetAtomName(ATOM atom, char* buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom);   // 0 on success, the atom when unknown
inline constexpr std::size_t kMaxAtomText = 255;

// The atom table, replaceable so that atoms can be shared between processes.
class AtomTable {
public:
    virtual ~AtomTable() = default;
    virtual ATOM Add(std::string_view text) = 0;
    virtual bool Get(ATOM atom, std::string* text) = 0;
    virtual bool Delete(ATOM atom) = 0;
};
std::unique_ptr<AtomTable> MakeLocalAtomTable();
void SetAtomTable(AtomTable* table);   // null restores the local table
std::size_t LiveAtomCount();           // of the local table

// ---------------------------------------------------------------- processes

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
};
enum RemoteOp { kRemoteShow, kRemoteIsIconic, kRemoteRaise, kRemoteActivate, kRemoteFlash, kRemoteFocus, kRemoteIsVisible };
void SetRemote(Remote* remote);
std::uint64_t NativeWindowOf(HWND hwnd);   // of a foreign window; 0 when unknown
void SetProcessTag(std::uint16_t tag);   // before the first window; 1..0xFFFE
std::uint16_t ProcessTag();
std::uint16_t TagOf(HWND hwnd);

// ---------------------------------------------------------------- message boxes

// Shows a message box; an empty caption means the application title.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

// Who answers message boxes: the UI layer installs a real one, tests a
// script. Without one, the box is written to standard error and answered
// with its first button (OK or Yes).
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int Ask(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};
void SetPrompter(Prompter* prompter);   // null restores the default
Prompter* GetPrompter();                // null: the default

// ---------------------------------------------------------------- trace

// Writes one trace text, exactly as given, with one write to standard error
// (unless quiet) and one to the trace file when one is set.
void OutputDebugString(const char* text);
void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool SetTraceFile(const std::string& path);   // empty closes it
void SetTraceToStderr(bool on);
// Every text also goes to the observer (tests).
void SetTraceObserver(std::function<void(std::string_view)> observer);

// ---------------------------------------------------------------- clock

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() = 0;              // seconds since the epoch
    virtual std::uint32_t TickCount() = 0;      // milliseconds, wrapping
};
void SetClock(Clock* clock);   // null restores the system clock
std::time_t Now();
std::uint32_t GetTickCount();

// A clock that only moves when told (tests, demos).
class ManualClock : public Clock {
public:
    explicit ManualClock(std::time_t start = 0) : now_(start) {}
    std::time_t Now() override { return now_; }
    std::uint32_t TickCount() override { return ticks_; }
    void Set(std::time_t t) { now_ = t; }
    void Advance(std::uint32_t ms) { ticks_ += ms; now_ += ms / 1000; }
private:
    std::time_t now_;
    std::uint32_t ticks_ = 0;
};

// ---------------------------------------------------------------- COM

// COM start and stop do nothing here but keep their order visible.
long CoInitialize(void* reserved);
void CoUninitialize();
const std::vector<std::string>& ComCalls();   // "init" / "uninit", in order
void ClearComCalls();

// ---------------------------------------------------------------- event loop

// Work to run later on the user-interface thread (line events, bus
// requests). The UI layer installs a poster that feeds Qt's event loop;
// without one, posted work waits until RunPending.
using Task = std::function<void()>;
void PostTask(Task task);
void SetTaskPoster(std::function<void(Task)> poster);   // empty restores the queue
int RunPending();   // runs queued work (and work it queues) until none is left

// Forgets every window, atom, hook and counter (between tests).
void ResetForTests();

}  // namespace win
