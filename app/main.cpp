// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/prctl.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line_secrets.h"
#include "app/dialer_app.h"
#include "frame/main_frame.h"
#include "platform/bus/desktop_instance.h"
#include "platform/bus/window_bus.h"
#include "platform/sqlclient/sqlclient.h"
#include "platform/ui/ui_session.h"
#include "platform/win/win_task.h"
#include "platform/win/win_trace.h"
#include "resources/app_messages.h"

#ifndef QD_VERSION
#error "the build names the program's version"
#endif

int main(int argc, char** argv) {
    // The process holds log-ins and calling-card numbers: no core image
    // of it is written, and the user's other processes may not read its
    // memory (nor attach to it) either.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Asked by packagers and scripts; no switch of the dialer starts with
    // "--", so this never hides one.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillmont-dialer %s\n", QD_VERSION);
        return 0;
    }
    // What the database client library says goes to the trace from the
    // start (the log-in checked ahead reads the database configuration).
    sqlclient::DbSetTraceSink(win::OutputDebugString);
    // The application reads its own copy of the arguments; the passwords in
    // the process's argument area, which any local user can read, go at once.
    std::vector<std::string> copies(argv, argv + argc);
    HideLoginPasswords(argc, argv);
    std::string link;
    bool desktopStart = false;
    TakeDesktopArguments(&copies, &link, &desktopStart);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    int count = static_cast<int>(copies.size());
    // From here on the log-in asked for is checked beside the start-up.
    VerifyStartLoginAhead(count, args.data());
    QApplication qapp(count, args.data());
    // Before the first window exists: the main application reaches the
    // dialer's windows, and the dialer the main application's, on the
    // session bus. Without one the dialer runs on its own.
    bus::WindowBus windowBus;
    windowBus.Start();
    // Until the frame is up, what other programs send it waits.
    win::HoldRemoteMessages();
    windowBus.Publish(std::vector<win::UINT>(std::begin(kMainApplicationMessages), std::end(kMainApplicationMessages)));
    // One dialer a desktop session: a start from the desktop hands its
    // number (or only the wish to see the console) to the dialer running
    // already, and ends.
    bus::DesktopInstance desktop;
    // The caller is answered at once; the dial (which may ask about the
    // calling card, or say the text is no number) runs after.
    const bus::DesktopInstance::Claim claim = desktop.Start(
        [](const std::string& text) {
            win::PostTask([text] { theApp.DeliverLink(text); });
            return true;
        },
        [] { win::PostTask([] { theApp.ShowFromDesktop(); }); });
    if (claim == bus::DesktopInstance::Claim::kTaken && desktopStart && bus::DesktopInstance::HandOver(link)) return 0;
    if (!link.empty()) theApp.DeliverLink(link);
    // The end of the session (SIGTERM, SIGHUP) closes as Exit does, asking
    // nothing; a lost display ends the program with the call logged.
    ui::OnEndRequest([] {
        if (auto* frame = dynamic_cast<CMainFrame*>(theApp.MainWnd())) {
            frame->CloseWithoutQuestion();
        } else {
            QCoreApplication::quit();
        }
    });
    ui::OnExitInsideLoop([] {
        if (auto* frame = dynamic_cast<CMainFrame*>(theApp.MainWnd())) frame->EndWithoutDisplay();
    });
    return theApp.Run(count, args.data());
}
