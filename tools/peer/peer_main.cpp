// SPDX-License-Identifier: GPL-3.0-or-later
// quillmont-peer: plays the main Quillmont application on the session bus,
// for integrators and tests. It finds the dialer by its window class, sends
// it any private message and prints the result, hands texts over as atoms
// it owns during the send, registers a window of its own and prints every
// notification that window receives.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "platform/win/win.h"
#include "platform/win/win_text.h"

namespace {

constexpr const char* kDialerClass = "DOVODIDO";
constexpr const char* kPeerClass = "QuillmontPeer";
constexpr const char* kPeerTitle = "Quillmont Peer";
// Ten seconds, for each message in stallOn unless --stall-ms gives another time.
constexpr int kDefaultStallMs = 10000;

constexpr const char* kUsage =
    "usage: quillmont-peer [--timeout-ms MS] COMMAND\n"
    "  find [CLASS]            print the window of class CLASS (default DOVODIDO: the dialer)\n"
    "  send [--to WINDOW] MESSAGE [WPARAM [LPARAM]]\n"
    "  send [--to WINDOW] --text TEXT MESSAGE [LPARAM]\n"
    "                          send a message (a number or a UWM_ name) to the dialer, or to\n"
    "                          WINDOW, and print its result; --text passes TEXT as an atom in\n"
    "                          WPARAM, owned by this program during the send\n"
    "  listen [--register] [--exit-on MESSAGE]... [--die-on MESSAGE] [--stall-on MESSAGE]\n"
    "         [--stall-ms MS]\n"
    "                          make a window, print \"window HANDLE\", and print a line for every\n"
    "                          message it receives; --register registers it with the dialer;\n"
    "                          standard input takes the commands find, send, register,\n"
    "                          unregister and quit, one a line\n";

// One row serves both directions: ParseMessage goes from name to number, MessageName from number
// to name. Both scan from the top and take the first match.
struct Named {
    const char* name;
    win::UINT number;
};
const Named kMessages[] = {
    {"UWM_CALL_IDLE", UWM_CALL_IDLE},
    {"UWM_CALL_DIALTONE", UWM_CALL_DIALTONE},
    {"UWM_CALL_OFFERING", UWM_CALL_OFFERING},
    {"UWM_CALLER_ID", UWM_CALLER_ID},
    {"UWM_CALL_SPARE", UWM_CALL_SPARE},
    {"UWM_CALL_CONNECTED", UWM_CALL_CONNECTED},
    {"UWM_CALL_PROCEEDING", UWM_CALL_PROCEEDING},
    {"UWM_CALL_HOLD", UWM_CALL_HOLD},
    {"UWM_CALL_DISCONNECTED", UWM_CALL_DISCONNECTED},
    {"UWM_CALL_ORIGIN", UWM_CALL_ORIGIN},
    {"UWM_REGISTER_WINDOW", UWM_REGISTER_WINDOW},
    {"UWM_UNREGISTER_WINDOW", UWM_UNREGISTER_WINDOW},
    {"UWM_DIAL_REQUEST", UWM_DIAL_REQUEST},
    {"UWM_CALLER_ID_NOTIFY", UWM_CALLER_ID_NOTIFY},
    {"UWM_SHOW_DIALER", UWM_SHOW_DIALER},
    {"UWM_OPEN_CALL_LOG", UWM_OPEN_CALL_LOG},
    {"UWM_OPEN_CONFIG", UWM_OPEN_CONFIG},
    {"UWM_EXIT_DIALER", UWM_EXIT_DIALER},
    {"UWM_HIDE_DIALER", UWM_HIDE_DIALER},
    {"UWM_DIALER_WINDOW", UWM_DIALER_WINDOW},
    {"UWM_DIALER_CLOSING", UWM_DIALER_CLOSING},
    {"UWM_QUERY_CALL_ACTIVE", UWM_QUERY_CALL_ACTIVE},
    {"UWM_SWITCH_LOGIN", UWM_SWITCH_LOGIN},
    {"WM_CLOSE", win::WM_CLOSE},
    {"WM_COMMAND", win::WM_COMMAND},
};

// Messages whose first parameter is an atom whose text may be shown. The
// log-in switch's atom holds a password and is never shown.
bool CarriesShownAtom(win::UINT msg) {
    return msg == UWM_CALLER_ID || msg == UWM_CALLER_ID_NOTIFY || msg == UWM_DIAL_REQUEST;
}

// Flushes after each line, so that a reader on a pipe sees it at once and the line is already out
// when --die-on kills the process.
void Print(const std::string& line) {
    std::string out = line + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void Complain(const std::string& why) { win::OutputDebugString(("quillmont-peer: " + why + "\n").c_str()); }

const char* MessageName(win::UINT n) {
    for (const Named& m : kMessages)
        if (m.number == n) return m.name;
    // A placeholder keeps the name's place filled in the "received" line when the number is not in
    // the table.
    return "?";
}

// A decimal or 0x-hexadecimal number, whole.
bool ParseNumber(const std::string& s, long long* out) {
    // strtoll reads an empty string as 0 and leaves end on the terminator, so the test below would
    // let it pass.
    if (s.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "16" and "0x10" both give 16, and a leading 0 means octal, so
    // "010" gives 8. For "12x" end stops at the x and the number is refused.
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

// Names are tried first and must match exactly, case included; anything else must be a number that
// fits 32 bits. On failure *out is left as it was.
bool ParseMessage(const std::string& s, win::UINT* out) {
    for (const Named& m : kMessages) {
        if (s == m.name) {
            *out = m.number;
            return true;
        }
    }
    long long v = 0;
    if (!ParseNumber(s, &v) || v < 0 || v > 0xFFFFFFFFLL) return false;
    *out = static_cast<win::UINT>(v);
    return true;
}

// A window that prints the private messages it gets and can then, for chosen numbers, kill the
// process, stall or end the program. Listen fills the three sets before the window is created.
class PeerWindow : public win::Window {
public:
    std::set<win::UINT> exitOn;
    std::set<win::UINT> dieOn;
    std::set<win::UINT> stallOn;
    // In milliseconds. Listen accepts 0 to 600000, at most ten minutes, so the value fits an int.
    int stallMs = kDefaultStallMs;

    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override {
        // Messages below WM_USER go to the base class unprinted and never reach the three sets, so
        // naming WM_CLOSE in --exit-on has no effect here.
        if (msg < win::WM_USER) return Window::WindowProc(msg, wParam, lParam);
        std::string line = "received " + std::to_string(msg) + " " + MessageName(msg) +
                           " wParam=" + std::to_string(wParam) + " lParam=" + std::to_string(lParam);
        if (CarriesShownAtom(msg)) {
            // Read during the send, while the sender still holds the atom.
            char text[win::BufferSizeFor(win::kMaxAtomText)] = {};
            win::GlobalGetAtomName(static_cast<win::ATOM>(wParam), text, sizeof text);
            line += " text=\"" + std::string(text) + "\"";
        }
        Print(line);
        // Comes after the print, so the log shows which message ended the process. SIGKILL cannot
        // be caught: no destructor runs, nothing is unregistered and the sender gets no return
        // value from here.
        if (dieOn.count(msg)) ::kill(::getpid(), SIGKILL);
        // Blocks the thread that runs the event loop, so the sender's answer is held back and
        // standard input is not read meanwhile.
        if (stallOn.count(msg)) std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        // Queued, so the exit is carried out from the event loop after this handler has returned
        // its 0. A message that is also in stallOn stalls first.
        if (exitOn.count(msg))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return 0;
    }
};

// The null title matches a window with any title; the result is 0 when no window has the class.
win::HWND FindDialer(const std::string& cls) { return win::FindWindow(cls.c_str(), nullptr); }

// send [--to WINDOW] [--text TEXT] MESSAGE [WPARAM] [LPARAM]: the result, or
// false with the reason in *why.
bool RunSend(const std::vector<std::string>& args, win::LRESULT* result, std::string* why) {
    win::HWND to = 0;
    bool haveTo = false;
    bool haveText = false;
    std::string text;
    std::vector<std::string> rest;
    // Options may stand before, between or after the plain words, which gather in rest in their
    // order. A --to or --text that comes last has no value and counts as a plain word, so it is
    // refused further down as a message or a number.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--to" && i + 1 < args.size()) {
            long long v = 0;
            if (!ParseNumber(args[++i], &v) || v < 0 || v > 0xFFFFFFFFLL) {
                *why = "not a window: " + args[i];
                return false;
            }
            to = static_cast<win::HWND>(v);
            haveTo = true;
        } else if (args[i] == "--text" && i + 1 < args.size()) {
            text = args[++i];
            haveText = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    win::UINT msg = 0;
    if (rest.empty() || !ParseMessage(rest[0], &msg)) {
        *why = rest.empty() ? "no message given" : "not a message: " + rest[0];
        return false;
    }
    long long w = 0, l = 0;
    // Index of the next unread word in rest; rest[0] is the message.
    std::size_t next = 1;
    // With --text the atom fills wParam, so this step is skipped and the next word is lParam:
    // "--text Hi UWM_DIAL_REQUEST 5" sends the atom and 5. Without it, "UWM_DIAL_REQUEST 5" puts 5
    // in wParam and leaves lParam 0. As next++ has already run when parsing fails, next - 1 is the
    // refused word.
    if (!haveText && next < rest.size() && !ParseNumber(rest[next++], &w)) {
        *why = "not a number: " + rest[next - 1];
        return false;
    }
    if (next < rest.size() && !ParseNumber(rest[next++], &l)) {
        *why = "not a number: " + rest[next - 1];
        return false;
    }
    if (next < rest.size()) {
        *why = "too many parameters";
        return false;
    }
    // Looked up only after the arguments have passed, so a mistyped command is reported as such
    // even when no dialer runs.
    if (!haveTo) {
        to = FindDialer(kDialerClass);
        if (to == 0) {
            *why = "the dialer is not running";
            return false;
        }
    }
    win::ATOM atom = 0;
    if (haveText) {
        // Made last, after every other check, so the early returns above have no atom to release.
        atom = win::GlobalAddAtom(text.c_str());
        if (atom == 0) {
            *why = "the text must have 1 to 255 characters";
            return false;
        }
        w = atom;
    }
    *result = win::SendMessage(to, msg, static_cast<win::WPARAM>(w), static_cast<win::LPARAM>(l));
    // Deleted only once SendMessage has returned, because the receiver reads the text by its atom
    // number during the send.
    if (atom) win::GlobalDeleteAtom(atom);
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    // Blank-separated words; a word in double quotes may hold blanks.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Only blanks were left; without this a trailing blank would add an empty word.
        if (i >= line.size()) break;
        std::string w;
        // A quote counts only at the start of a word. For the line send --text "a b" 5 the words
        // are send, --text, a b and 5; "" gives an empty word, and a missing closing quote takes
        // the rest of the line.
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            w = line.substr(i + 1, end - i - 1);
            // Steps over the closing quote. When there was none, i ends up past the end of the
            // line, which the loop condition handles.
            i = end + 1;
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            w = line.substr(i, end - i);
            i = end;
        }
        out.push_back(w);
    }
    return out;
}

// Carries out the commands from standard input on behalf of the peer window. It keeps text between
// reads, since a read may end in the middle of a line.
class Listener {
public:
    explicit Listener(PeerWindow* window) : window_(window) {}

    // Sends msg, to register or unregister, with the window's handle in wParam, and returns the
    // dialer's answer. Without a dialer it returns 0, so the caller still prints a line.
    win::LRESULT Register(win::UINT msg) {
        win::HWND dialer = FindDialer(kDialerClass);
        if (dialer == 0) {
            Complain("the dialer is not running");
            return 0;
        }
        return win::SendMessage(dialer, msg, window_->Handle().Value(), 0);
    }

    void Command(const std::string& line) {
        std::vector<std::string> w = Words(line);
        if (w.empty()) return;
        const std::vector<std::string> args(w.begin() + 1, w.end());
        if (w[0] == "quit") {
            // Only asks the event loop to stop; further lines already read are still carried out
            // before it does.
            QCoreApplication::exit(0);
        } else if (w[0] == "find") {
            // Prints "found 0" when there is no such window, where the find command of the command
            // line prints nothing and exits with 1.
            Print("found " + std::to_string(FindDialer(args.empty() ? kDialerClass : args[0]).Value()));
        } else if (w[0] == "register") {
            Print("registered " + std::to_string(Register(UWM_REGISTER_WINDOW)));
        } else if (w[0] == "unregister") {
            Print("unregistered " + std::to_string(Register(UWM_UNREGISTER_WINDOW)));
        } else if (w[0] == "send") {
            // Lines for messages received while the send waits may be printed before its result
            // line.
            win::LRESULT result = 0;
            std::string why;
            if (RunSend(args, &result, &why))
                Print("result " + std::to_string(result));
            else
                Print("error " + why);
        } else {
            Print("error unknown command: " + w[0]);
        }
    }

    void ReadInput(QSocketNotifier* notifier) {
        char buffer[4096];
        // One read for each activation, as a second could block. With "find\nse" read, find runs
        // and "se" waits in pending_ for the rest.
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);  // end of input: keep listening
            std::string last;
            // Emptied before the command runs, so the text cannot be carried out twice.
            last.swap(pending_);
            Command(last);  // a last line without its newline
            return;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        // A command may wait for an answer and serve other calls meanwhile:
        // no further input is read until it is done.
        notifier->setEnabled(false);
        std::size_t nl;
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            // The line is taken out before it runs, so pending_ holds only what is still to be
            // done.
            pending_.erase(0, nl + 1);
            Command(line);
        }
        notifier->setEnabled(true);
    }

private:
    // Not owned; in Listen the window is declared first and so outlives the listener.
    PeerWindow* window_;
    std::string pending_;
};

// Checks all options before making the window. Returns 2 for a bad option, 1 if no window could be
// made, otherwise the exit code of the event loop.
int Listen(const std::vector<std::string>& args) {
    PeerWindow window;
    bool doRegister = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        win::UINT msg = 0;
        const bool takesMessage = args[i] == "--exit-on" || args[i] == "--die-on" || args[i] == "--stall-on";
        if (args[i] == "--register") {
            // A missing or unreadable message makes this test fail, and the option is then
            // reported as unknown.
            doRegister = true;
        } else if (takesMessage && i + 1 < args.size() && ParseMessage(args[i + 1], &msg)) {
            (args[i] == "--exit-on"  ? window.exitOn
             : args[i] == "--die-on" ? window.dieOn
                                     : window.stallOn)
                .insert(msg);
            ++i;
        } else if (args[i] == "--stall-ms" && i + 1 < args.size()) {
            long long ms = 0;
            if (!ParseNumber(args[++i], &ms) || ms < 0 || ms > 600000) {
                Complain("not a time: " + args[i]);
                return 2;
            }
            window.stallMs = static_cast<int>(ms);
        } else {
            Complain("unknown option: " + args[i]);
            return 2;
        }
    }
    if (window.Create(kPeerClass, kPeerTitle) == 0) {
        Complain("cannot make a window");
        return 1;
    }
    win::ShowWindow(window.Handle(), win::SW_SHOW);
    // Printed before registering, so a notification the dialer sends during the registration
    // appears after the handle.
    Print("window " + std::to_string(window.Handle().Value()));
    Listener listener(&window);
    if (doRegister) Print("registered " + std::to_string(listener.Register(UWM_REGISTER_WINDOW)));
    QSocketNotifier input(0, QSocketNotifier::Read);
    // The lambda holds references to locals, which is sound because exec returns before they go
    // out of scope.
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] { listener.ReadInput(&input); });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Recognised only as the first argument, and put into the environment before the bus starts;
    // it replaces a value already set there.
    if (args.size() >= 2 && args[0] == "--timeout-ms") {
        ::setenv("QD_BUS_TIMEOUT_MS", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help") {
        if (args.empty())
            win::OutputDebugString(kUsage);
        else
            Print(kUsage);
        return args.empty() ? 2 : 0;
    }
    // Started before any window is looked up or made, and kept in main's scope so that it lasts
    // through the whole command.
    bus::WindowBus windowBus;
    if (!windowBus.Start()) return 2;
    const std::string command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "find") {
        win::HWND h = FindDialer(rest.empty() ? kDialerClass : rest[0]);
        if (h == 0) return 1;
        Print(std::to_string(h.Value()));
        return 0;
    }
    if (command == "send") {
        win::LRESULT result = 0;
        std::string why;
        if (!RunSend(rest, &result, &why)) {
            Complain(why);
            return 1;
        }
        // Exit code 0 means that the message was sent; the receiver's answer, even 0, is only
        // printed.
        Print(std::to_string(result));
        return 0;
    }
    if (command == "listen") return Listen(rest);
    Complain("unknown command: " + command);
    win::OutputDebugString(kUsage);
    return 2;
}
