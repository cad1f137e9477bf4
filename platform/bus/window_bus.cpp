// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bus/window_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/ui.h"
#include "platform/win/win_text.h"
#include "windows_adaptor.h"
#include "windows_proxy.h"

namespace bus {

namespace {

constexpr const char* kNoBus = "Window bus: no session bus; this program's windows are its own.\n";

// The whole value must be a number from 1 to 600000: "2000" is taken, while "2s", "0" and "700000"
// fall back to the default.
int TimeoutFromEnvironment() {
    const char* v = std::getenv("QD_BUS_TIMEOUT_MS");
    if (!v || !*v) return kDefaultTimeoutMs;
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms <= 0 || ms > 600000) return kDefaultTimeoutMs;
    return static_cast<int>(ms);
}

// Waits for a call to finish while serving what other processes send to
// this one. User input waits, as it does while the desktop's SendMessage
// waits for another program. False when the call failed, or when the
// program is ending (which ends every event loop) before it finished: its
// answer is then never read, since reading it would block.
bool Wait(const QDBusPendingCall& call) {
    if (!call.isFinished()) {
        QDBusPendingCallWatcher watcher(call);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Incoming calls are handled inside this loop, so windows, atoms and other state may have
        // changed by the time it returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return call.isFinished() && !call.isError();
}

// Did the call fail because the other side took too long, rather than
// because it is gone? The bus daemon answers for a receiver that left
// without answering with the same error name as a time-out, so the time
// taken tells them apart (Qt's timers may fire a little early).
bool TimedOut(const QDBusError& e, qint64 elapsedMs, int timeoutMs) {
    // Nine tenths of the limit is enough: with a limit of 5000 ms, a NoReply after 4500 ms is a
    // time-out, and one after 200 ms means the receiver left.
    return e.type() == QDBusError::NoReply && elapsedMs * 10 >= static_cast<qint64>(timeoutMs) * 9;
}

// The bridge whose hooks are installed in win; the destructor checks it before taking them out.
WindowBus* g_bus = nullptr;

// Window handles cross the bus as their 32-bit numbers (the interface's
// "u"): a handle becomes its wire form, and back, only here.
uint ToWire(win::HWND hwnd) { return hwnd.Value(); }
win::HWND FromWire(uint window) { return win::HWND{window}; }

// The window another process names is one of this process's top-level
// windows; a child window is refused with a trace (what names no window is
// only not one).
bool Reachable(win::HWND window, const char* operation) {
    if (!win::IsLocalWindow(window)) return false;
    if (win::GetParent(window) == 0) return true;
    win::TraceF("Window bus: %s on window %08X from another program refused.\n", operation, window.Value());
    return false;
}

}  // namespace

// Four upper-case digits, padded with zeros, so that a tag has exactly one name: 0x2A ends in
// "002A".
QString ServiceName(std::uint16_t tag) {
    return QString::fromLatin1(kServicePrefix) + QString::number(tag, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// ---------------------------------------------------------------- service

WindowService::WindowService(WindowBus* bus) : bus_(bus) { new WindowsAdaptor(this); }

bool WindowService::IsWindow(uint window) { return Reachable(FromWire(window), "IsWindow"); }

uint WindowService::FindWindow(const QString& className, const QString& title) {
    const std::string c = className.toStdString();
    const std::string t = title.toStdString();
    for (win::HWND h : win::TopLevelWindows()) {
        if (!c.empty() && win::GetClassName(h) != c) continue;
        if (!t.empty() && win::GetWindowText(h) != t) continue;
        return ToWire(h);
    }
    return 0;
}

QString WindowService::GetWindowText(uint window) {
    return Reachable(FromWire(window), "GetWindowText") ? QString::fromStdString(win::GetWindowText(FromWire(window)))
                                                        : QString();
}

QString WindowService::GetClassName(uint window) {
    return Reachable(FromWire(window), "GetClassName") ? QString::fromStdString(win::GetClassName(FromWire(window)))
                                                       : QString();
}

bool WindowService::SetWindowText(uint window, const QString& title) {
    return Reachable(FromWire(window), "SetWindowText") && win::SetWindowText(FromWire(window), title.toStdString());
}

// Each operation touches this process's top-level windows only: a handle
// of a third process is never passed on.
bool WindowService::ShowWindow(uint window, int command) {
    return Reachable(FromWire(window), "ShowWindow") && win::ShowWindow(FromWire(window), command);
}

bool WindowService::IsWindowVisible(uint window) {
    return Reachable(FromWire(window), "IsWindowVisible") && win::IsWindowVisible(FromWire(window));
}

bool WindowService::IsIconic(uint window) {
    return Reachable(FromWire(window), "IsIconic") && win::IsIconic(FromWire(window));
}

bool WindowService::BringWindowToTop(uint window) {
    return Reachable(FromWire(window), "BringWindowToTop") && win::BringWindowToTop(FromWire(window));
}

bool WindowService::SetActiveWindow(uint window) {
    if (!Reachable(FromWire(window), "SetActiveWindow")) return false;
    win::SetActiveWindow(FromWire(window));
    return true;
}

bool WindowService::SetFocus(uint window) {
    if (!Reachable(FromWire(window), "SetFocus")) return false;
    win::SetFocus(FromWire(window));
    return true;
}

bool WindowService::FlashWindow(uint window, bool invert) {
    return Reachable(FromWire(window), "FlashWindow") && win::FlashWindow(FromWire(window), invert);
}

qlonglong WindowService::SendMessage(uint window, uint msg, qulonglong wParam, qlonglong lParam) {
    if (!calledFromDBus()) return 0;
    setDelayedReply(true);
    bus_->Take(WindowBus::Incoming{connection(), message(), false, FromWire(window), msg,
                                   static_cast<win::WPARAM>(wParam), static_cast<win::LPARAM>(lParam)});
    return 0;
}

void WindowService::Broadcast(uint msg, qulonglong wParam, qlonglong lParam) {
    if (!calledFromDBus()) return;
    setDelayedReply(true);
    bus_->Take(WindowBus::Incoming{connection(), message(), true, 0, msg, static_cast<win::WPARAM>(wParam),
                                   static_cast<win::LPARAM>(lParam)});
}

QString WindowService::GetAtomName(ushort atom) {
    std::string text;
    return bus_->GetOwnAtom(atom, &text) ? QString::fromStdString(text) : QString();
}

qulonglong WindowService::NativeWindow(uint window) {
    // Only X11 ids mean anything to another process.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    ui::Wnd* w = Reachable(FromWire(window), "NativeWindow") ? ui::Wnd::FromHandle(FromWire(window)) : nullptr;
    QWidget* widget = w ? w->Widget() : nullptr;
    if (!widget || !widget->isWindow()) return 0;
    return static_cast<qulonglong>(widget->winId());
}

// ---------------------------------------------------------------- bridge

WindowBus::WindowBus() = default;

WindowBus::~WindowBus() {
    if (!active_) return;
    if (g_bus == this) {
        win::SetRemote(nullptr);
        win::SetAtomTable(nullptr);
        g_bus = nullptr;
    }
    proxies_.clear();
    // Messages held until a start-up that never finished get 0.
    if (QCoreApplication::instance())
        for (const Incoming& in : held_)
            in.connection.send(in.broadcast ? in.call.createReply()
                                            : in.call.createReply(QVariant::fromValue(static_cast<qlonglong>(0))));
    held_.clear();
    // At program exit the application object may be gone: leave the
    // connection alone then (the bus drops our name with the connection).
    if (QCoreApplication::instance()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        bus.unregisterService(ServiceName(win::ProcessTag()));
    }
}

bool WindowBus::Start() {
    if (active_) return true;
    timeoutMs_ = TimeoutFromEnvironment();
    if (!QCoreApplication::instance()) {
        win::OutputDebugString(kNoBus);
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        win::OutputDebugString(kNoBus);
        return false;
    }
    // The tag made from the process id, or the next one free on this bus.
    std::uint16_t tag = win::ProcessTag();
    bool named = false;
    for (int tries = 0; tries < 256 && !named; ++tries) {
        if (bus.registerService(ServiceName(tag))) {
            named = true;
        } else {
            tag = static_cast<std::uint16_t>(tag >= 0xFFFE ? 1 : tag + 1);
        }
    }
    if (!named) {
        win::OutputDebugString("Window bus: no free window tag on the session bus.\n");
        return false;
    }
    service_ = std::make_unique<WindowService>(this);
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), service_.get(), QDBusConnection::ExportAdaptors)) {
        bus.unregisterService(ServiceName(tag));
        service_.reset();
        win::OutputDebugString("Window bus: the windows object cannot be served.\n");
        return false;
    }
    win::SetProcessTag(tag);
    // Atoms of different processes rarely share a number.
    nextAtom_ = (static_cast<unsigned>(tag) * 131u) % win::kAtomCount;
    win::SetRemote(this);
    win::SetAtomTable(this);
    g_bus = this;
    active_ = true;
    return true;
}

QString WindowBus::OwnName() const { return active_ ? ServiceName(win::ProcessTag()) : QString(); }

// Makes one proxy for each service and keeps it until the destructor clears the map. The pointer
// belongs to the bridge and must not be deleted by the caller.
WindowsProxy* WindowBus::ProxyFor(const QString& service) {
    auto it = proxies_.find(service);
    if (it != proxies_.end()) return it->second.get();
    auto proxy =
        std::make_unique<WindowsProxy>(service, QString::fromLatin1(kObjectPath), QDBusConnection::sessionBus());
    proxy->setTimeout(timeoutMs_);
    WindowsProxy* p = proxy.get();
    proxies_[service] = std::move(proxy);
    return p;
}

std::vector<QString> WindowBus::Peers() {
    std::vector<QString> out;
    QDBusConnectionInterface* daemon = QDBusConnection::sessionBus().interface();
    if (!daemon) return out;
    QDBusReply<QStringList> names = daemon->registeredServiceNames();
    if (!names.isValid()) return out;
    const QString own = OwnName();
    for (const QString& n : names.value())
        if (n.startsWith(QLatin1String(kServicePrefix)) && n != own) out.push_back(n);
    // Sorted so that searches which stop at the first answer ask the peers in a repeatable order.
    std::sort(out.begin(), out.end());
    return out;
}

bool WindowBus::IsWindow(win::HWND hwnd) {
    QDBusPendingReply<bool> reply = ProxyFor(ServiceName(win::TagOf(hwnd)))->IsWindow(ToWire(hwnd));
    return Wait(reply) && reply.value();
}

bool WindowBus::Send(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
    *result = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    QDBusPendingReply<qlonglong> reply =
        ProxyFor(ServiceName(win::TagOf(hwnd)))
            ->SendMessage(ToWire(hwnd), msg, static_cast<qulonglong>(wParam), static_cast<qlonglong>(lParam));
    if (!Wait(reply)) {
        if (!reply.isFinished()) return true;  // the program is ending
        if (TimedOut(reply.error(), elapsed.elapsed(), timeoutMs_))
            win::TraceF("Window bus: window %08X did not answer message %u in time.\n", hwnd.Value(), msg);
        else
            win::TraceF("Window bus: window %08X is gone; message %u was not delivered.\n", hwnd.Value(), msg);
        return true;
    }
    *result = static_cast<win::LRESULT>(reply.value());
    return true;
}

// Peers are told one after another, each with its own time limit, so several that hang add up
// their delays.
void WindowBus::Broadcast(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    for (const QString& peer : Peers()) {
        QElapsedTimer elapsed;
        elapsed.start();
        QDBusPendingReply<> reply =
            ProxyFor(peer)->Broadcast(msg, static_cast<qulonglong>(wParam), static_cast<qlonglong>(lParam));
        // A program that ended meanwhile has no windows left to tell.
        if (!Wait(reply) && reply.isFinished() && TimedOut(reply.error(), elapsed.elapsed(), timeoutMs_))
            win::TraceF("Window bus: %s did not answer broadcast message %u in time.\n", qPrintable(peer), msg);
    }
}

win::HWND WindowBus::FindWindow(const char* className, const char* title) {
    const QString c = className ? QString::fromUtf8(className) : QString();
    const QString t = title ? QString::fromUtf8(title) : QString();
    for (const QString& peer : Peers()) {
        QDBusPendingReply<uint> reply = ProxyFor(peer)->FindWindow(c, t);
        if (Wait(reply) && reply.value() != 0) return FromWire(reply.value());
    }
    return 0;
}

bool WindowBus::Control(win::HWND hwnd, int op, int arg) {
    WindowsProxy* p = ProxyFor(ServiceName(win::TagOf(hwnd)));
    QDBusPendingReply<bool> reply;
    switch (op) {
    case win::kRemoteShow: reply = p->ShowWindow(ToWire(hwnd), arg); break;
    case win::kRemoteIsIconic: reply = p->IsIconic(ToWire(hwnd)); break;
    case win::kRemoteRaise: reply = p->BringWindowToTop(ToWire(hwnd)); break;
    case win::kRemoteActivate: reply = p->SetActiveWindow(ToWire(hwnd)); break;
    case win::kRemoteFlash: reply = p->FlashWindow(ToWire(hwnd), arg != 0); break;
    case win::kRemoteFocus: reply = p->SetFocus(ToWire(hwnd)); break;
    case win::kRemoteIsVisible: reply = p->IsWindowVisible(ToWire(hwnd)); break;
    default: return false;
    }
    return Wait(reply) && reply.value();
}

std::uint64_t WindowBus::NativeWindow(win::HWND hwnd) {
    QDBusPendingReply<qulonglong> reply = ProxyFor(ServiceName(win::TagOf(hwnd)))->NativeWindow(ToWire(hwnd));
    return Wait(reply) ? reply.value() : 0;
}

std::string WindowBus::GetText(win::HWND hwnd, bool className) {
    WindowsProxy* p = ProxyFor(ServiceName(win::TagOf(hwnd)));
    QDBusPendingReply<QString> reply = className ? p->GetClassName(ToWire(hwnd)) : p->GetWindowText(ToWire(hwnd));
    return Wait(reply) ? reply.value().toStdString() : std::string();
}

bool WindowBus::SetText(win::HWND hwnd, const std::string& text) {
    QDBusPendingReply<bool> reply =
        ProxyFor(ServiceName(win::TagOf(hwnd)))->SetWindowText(ToWire(hwnd), QString::fromStdString(text));
    return Wait(reply) && reply.value();
}

// ---------------------------------------------------------------- atoms

win::ATOM WindowBus::Add(std::string_view text) {
    for (auto& [atom, e] : atoms_) {
        if (e.text == text) {
            ++e.refs;
            return atom;
        }
    }
    for (unsigned i = 0; i < win::kAtomCount; ++i) {
        auto candidate = static_cast<win::ATOM>(win::kFirstAtom + (nextAtom_ + i) % win::kAtomCount);
        if (!atoms_.count(candidate)) {
            nextAtom_ = (nextAtom_ + i + 1) % win::kAtomCount;
            atoms_[candidate] = AtomEntry{std::string(text), 1};
            return candidate;
        }
    }
    return 0;
}

bool WindowBus::Delete(win::ATOM atom) {
    auto it = atoms_.find(atom);
    if (it == atoms_.end()) return false;
    // The text goes with its last reference: after two Adds the first Delete keeps it and the
    // second removes it.
    if (--it->second.refs == 0) atoms_.erase(it);
    return true;
}

bool WindowBus::GetOwnAtom(win::ATOM atom, std::string* text) const {
    if (!win::IsAtom(atom)) return false;
    auto it = atoms_.find(atom);
    if (it == atoms_.end()) return false;
    *text = it->second.text;
    return true;
}

bool WindowBus::AskAtom(const QString& service, win::ATOM atom, std::string* text) {
    if (service.isEmpty()) return false;
    QDBusPendingReply<QString> reply = ProxyFor(service)->GetAtomName(atom);
    if (!Wait(reply) || reply.value().isEmpty()) return false;
    // A text no atom can hold is refused, not cut.
    std::string got = reply.value().toStdString();
    if (win::CharCount(got) > win::kMaxAtomText) return false;
    *text = std::move(got);
    return true;
}

bool WindowBus::Get(win::ATOM atom, std::string* text) {
    // A number no atom has is asked of nobody.
    if (!win::IsAtom(atom)) return false;
    // An atom in a message from another process is that process's.
    if (!senders_.empty() && senders_.back().depth == win::SendDepth() && AskAtom(senders_.back().service, atom, text))
        return true;
    if (GetOwnAtom(atom, text)) return true;
    for (const QString& peer : Peers())
        if (AskAtom(peer, atom, text)) return true;
    return false;
}

void WindowBus::Publish(const std::vector<win::UINT>& messages) {
    published_ = true;
    accepted_ = std::set<win::UINT>(messages.begin(), messages.end());
}

bool WindowBus::Accepts(win::UINT msg) const { return !published_ || accepted_.count(msg) != 0; }

void WindowBus::Take(Incoming incoming) {
    if (win::RemoteMessagesHeld()) {
        held_.push_back(std::move(incoming));
        return;
    }
    Deliver(incoming);
}

void WindowBus::DeliverHeld() {
    // A message handled now may be held again or bring new ones: take the
    // waiting ones one at a time, oldest first.
    while (!held_.empty() && !win::RemoteMessagesHeld()) {
        Incoming next = std::move(held_.front());
        held_.erase(held_.begin());
        Deliver(next);
    }
}

void WindowBus::Deliver(const Incoming& in) {
    if (in.broadcast) {
        if (!Accepts(in.msg)) {
            win::TraceF("Window bus: broadcast message %u from another program refused.\n", in.msg);
        } else {
            // Windows may come and go while the message travels: only those
            // alive when their turn comes get it.
            for (win::HWND h : win::TopLevelWindows()) {
                if (!win::IsLocalWindow(h)) continue;
                PushSender(in.call.service());
                win::DeliverFromRemote(h, in.msg, in.wParam, in.lParam, nullptr);
                PopSender();
            }
        }
        in.connection.send(in.call.createReply());
        return;
    }
    // The answer goes out when the handler gives ReplyMessage a value, or
    // else when it returns, never twice.
    struct Answer {
        QDBusConnection connection;
        QDBusMessage call;
        bool sent = false;
        void Send(win::LRESULT result) {
            if (sent) return;
            sent = true;
            connection.send(call.createReply(QVariant::fromValue(static_cast<qlonglong>(result))));
        }
    };
    auto answer = std::make_shared<Answer>(Answer{in.connection, in.call});
    win::LRESULT result = 0;
    if (!Accepts(in.msg)) {
        win::TraceF("Window bus: message %u to window %08X from another program refused.\n", in.msg, in.window.Value());
    } else if (Reachable(in.window, "SendMessage")) {
        PushSender(in.call.service());
        result = win::DeliverFromRemote(in.window, in.msg, in.wParam, in.lParam,
                                        [answer](win::LRESULT r) { answer->Send(r); });
        PopSender();
    }
    answer->Send(result);
}

// Runs before the delivery, hence the + 1: pushed at depth 0 it notes 1, the depth at which the
// handler will run.
void WindowBus::PushSender(const QString& sender) { senders_.push_back(Sender{sender, win::SendDepth() + 1}); }

// Nested deliveries unwind in reverse order, which makes the outer sender current again.
void WindowBus::PopSender() {
    if (!senders_.empty()) senders_.pop_back();
}

}  // namespace bus
