// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's application object, start-up hooks, wait cursor and
// window enabling.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ui_frame.h"

namespace ui {

class App : public CmdTarget {
public:
    App();
    ~App() override;

    virtual bool InitApplication() { return true; }
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return exitCode_; }

    // The whole life: Qt application, Start, event loop, Shutdown.
    int Run(int argc, char** argv);
    // InitApplication and InitInstance; -1 when InitApplication failed, 1
    // when InitInstance failed or made no main window, 0 to run the loop.
    // Leaves the message-box prompter alone (Run installs the on-screen one).
    int Start(const std::string& commandLine);
    // Frame and document are destroyed (the loop has ended), then
    // ExitInstance runs; its result is the exit code.
    int Shutdown();

    void AddDocTemplate(std::unique_ptr<SingleDocTemplate> tmpl);
    SingleDocTemplate* DocTemplate() const { return template_.get(); }
    void OnFileNew();
    void OnFileOpen();
    bool OnCmdMsg(UINT id) override;  // 57600, 57601

    const std::string& CommandLine() const { return commandLine_; }
    const std::string& AppName() const { return appName_; }
    FrameWnd* MainWnd() const { return mainWnd_; }
    void SetMainWnd(FrameWnd* frame) { mainWnd_ = frame; }
    void MainWindowDestroyed(FrameWnd* frame);

    int cmdShow = win::SW_SHOWNORMAL;  // initial show state of the main window

protected:
    std::string appName_;  // empty: resource string 57344

private:
    std::string commandLine_;
    std::unique_ptr<SingleDocTemplate> template_;
    FrameWnd* mainWnd_ = nullptr;
    int exitCode_ = 0;
};

App* GetApp();

// Registers a window class unless one of that name exists; false on failure.
bool RegisterWindowClass(const win::WindowClass& cls);
void InitCommonControls();

// Installs what the layer needs in a running Qt application: the task
// poster feeding Qt's event loop, the message-box prompter, the focus
// tracker and the accelerator filter. Safe to call again (after
// win::ResetForTests); prompter false, or a prompter already set, leaves
// the current prompter alone.
void InstallHooks(bool prompter = true);
// Runs deferred widget deletions (windows destroyed inside their own events).
void FlushDeletes();
// Sets the application font family to DejaVu Sans when it is installed, so
// dialog units do not depend on the machine's default font.
void UseStableFont();

// The wait cursor, counted.
void BeginWaitCursor();
void EndWaitCursor();
class WaitCursor {
public:
    WaitCursor() { BeginWaitCursor(); }
    ~WaitCursor() { EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Enables or disables a window of this process by handle.
void EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);

}  // namespace ui
