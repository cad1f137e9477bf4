// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/ui_session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <utility>

#include "platform/ui/ui_internal.h"
#include "platform/win/win.h"

namespace ui {

namespace {

// The status of an exit made from inside the loop, whose own status is not
// known here.
constexpr int kExitInsideLoopStatus = 1;

// The signal handler's end of the pipe the event loop reads.
int signalWrite = -1;
std::function<void()> endHook;
bool endRequested = false;

void OnSignal(int signal) {
    const char byte = static_cast<char>(signal);
    // Nothing more can be done in a signal handler if the pipe is full.
    (void)!::write(signalWrite, &byte, 1);
}

std::function<void()> lastHook;
bool insideLoop = false;

// Answers every box at once with its safe answer: nobody can see it.
class UnseenPrompter : public win::Prompter {
public:
    int Ask(win::HWND, const std::string& text, const std::string&, win::UINT type) override {
        win::OutputDebugString("Message box not shown: ");
        win::OutputDebugString(text.c_str());
        win::OutputDebugString("\n");
        return (type & win::MB_TYPEMASK) == win::MB_YESNO ? win::IDNO : win::IDOK;
    }
};

// Runs the last hook once, with boxes answered unseen, and ends the process.
[[noreturn]] void EndNow(const char* why) {
    insideLoop = false;
    win::OutputDebugString(why);
    static UnseenPrompter unseen;
    win::SetPrompter(&unseen);
    if (lastHook) lastHook();
    std::_Exit(kExitInsideLoopStatus);
}

// What Qt's display plugin says just before it calls exit(): the display
// connection is gone. Everything is still alive here, unlike in exit(),
// which destroys this thread's thread-local objects before anything else.
constexpr const char* kDisplayLost = "The X11 connection broke";
QtMessageHandler previousHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler != nullptr) previousHandler(type, context, message);
    if (insideLoop && type == QtWarningMsg && message.startsWith(QLatin1String(kDisplayLost))) {
        EndNow("The display is gone: ending now.\n");
    }
}

// Any other exit from inside the loop: the thread's own objects are gone
// already, so nothing of the frame may run; but the static destructors,
// which would walk windows still open, are skipped.
void AtExit() {
    if (!insideLoop) return;
    win::OutputDebugString("Exit inside the event loop: ending now.\n");
    std::_Exit(kExitInsideLoopStatus);
}

}  // namespace

void OnEndRequest(std::function<void()> end) {
    endHook = std::move(end);
    if (signalWrite >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        win::OutputDebugString("No end-of-session signals: no pipe.\n");
        return;
    }
    signalWrite = fds[1];
    // Lives for the rest of the run, as the handlers do.
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [read = fds[0]] {
        char byte = 0;
        while (::read(read, &byte, 1) == 1) {
            if (endRequested) {
                win::OutputDebugString("Asked again to end: ending now.\n");
                std::_Exit(128 + byte);
            }
            endRequested = true;
            win::OutputDebugString(byte == SIGHUP ? "SIGHUP: closing.\n" : "SIGTERM: closing.\n");
            if (endHook) endHook();
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void OnExitInsideLoop(std::function<void()> last) {
    lastHook = std::move(last);
    static const QtMessageHandler installed = qInstallMessageHandler(OnQtMessage);
    previousHandler = installed;
}

namespace detail {

int ExecLoop() {
    static const bool registered = std::atexit(AtExit) == 0;
    (void)registered;
    insideLoop = true;
    const int code = QApplication::exec();
    insideLoop = false;
    return code;
}

}  // namespace detail

}  // namespace ui
