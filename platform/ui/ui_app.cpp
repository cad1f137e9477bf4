// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: start-up, the event loop and shutdown.
#include <QApplication>

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {
App* g_app = nullptr;
}

App* GetApp() { return g_app; }

App::App() {
    if (!g_app) g_app = this;
}

App::~App() {
    template_.reset();
    if (g_app == this) g_app = nullptr;
}

void App::AddDocTemplate(std::unique_ptr<SingleDocTemplate> tmpl) { template_ = std::move(tmpl); }

void App::OnFileNew() {
    if (template_) template_->OpenDocumentFile(nullptr, true);
}

// There are no document files: opening one does nothing.
void App::OnFileOpen() {}

bool App::OnCmdMsg(UINT id) {
    switch (id) {
    case ID_FILE_NEW: OnFileNew(); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    default: return false;
    }
}

void App::MainWindowDestroyed(FrameWnd* frame) {
    if (frame != mainWnd_) return;
    mainWnd_ = nullptr;
    // exit, not quit: quit first asks every open window to close, and the
    // frame's widget, still on screen while its window is destroyed, would
    // send the frame WM_CLOSE again from inside its own WM_DESTROY.
    QCoreApplication::exit(0);
}

int App::Start(const std::string& commandLine) {
    commandLine_ = commandLine;
    InstallHooks(false);  // a test's scripted prompter stays in place
    if (!InitApplication()) return -1;
    if (appName_.empty()) appName_ = LoadString(AFX_IDS_APP_TITLE);
    if (!appName_.empty()) win::SetApplicationTitle(appName_);
    if (!InitInstance()) return 1;
    return mainWnd_ ? 0 : 1;
}

int App::Shutdown() {
    if (template_) template_->CloseAll();
    mainWnd_ = nullptr;
    int code = ExitInstance();
    FlushDeletes();
    return code;
}

int App::Run(int argc, char** argv) {
    std::unique_ptr<QApplication> own;
    if (!qApp) own = std::make_unique<QApplication>(argc, argv);
    // The program ends when its main window is destroyed, never because the
    // last window on screen closed: a frame owned by another program's
    // window is no main window to the toolkit, and closing a box over it
    // would otherwise end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    UseStableFont();
    InstallHooks(true);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    int rc = Start(line);
    if (rc == -1) {
        template_.reset();
        FlushDeletes();
        return -1;
    }
    if (rc == 0) exitCode_ = detail::ExecLoop();
    int code = Shutdown();
    template_.reset();
    FlushDeletes();
    return code;
}

}  // namespace ui
