// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer's bridge between processes on the D-Bus session bus.
//
// Every process that starts a WindowBus serves its windows to the others
// (interface org.quillmont.Windows, described in windows.xml) and becomes
// the window layer's Remote and atom table, so that every operation of the
// layer takes a handle of any process on the bus: IsWindow, FindWindow,
// ShowWindow and friends, titles and class names, SendMessage with its
// result (ReplyMessage releases a sender in another process at once),
// HWND_BROADCAST to every top-level window of every process, and atoms: an
// atom handed over in a message is read from the process that sent it,
// while its maker keeps it.
//
// A synchronous send to another process waits for its answer in a local
// event loop that still serves what other processes send to this one (and
// leaves user input alone), so two programs that call each other back
// never deadlock. A receiver that is gone, or that does not answer within
// the bound (QD_BUS_TIMEOUT_MS, 5 seconds by default), gives 0 and a trace.
#pragma once

#include <QObject>
#include <QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win.h"

class WindowsProxy;

namespace bus {

inline constexpr const char* kServicePrefix = "org.quillmont.Windows.T";
inline constexpr const char* kObjectPath = "/org/quillmont/Windows";
inline constexpr const char* kInterface = "org.quillmont.Windows";
inline constexpr int kDefaultTimeoutMs = 5000;

// The bus name of the process whose windows carry this tag.
QString ServiceName(std::uint16_t tag);

class WindowBus;

// The object other processes call: each slot works on this process's own
// windows only. The adaptor generated from windows.xml calls these.
class WindowService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit WindowService(WindowBus* bus);

public Q_SLOTS:
    bool IsWindow(uint window);
    uint FindWindow(const QString& className, const QString& title);
    QString GetWindowText(uint window);
    QString GetClassName(uint window);
    bool SetWindowText(uint window, const QString& title);
    bool ShowWindow(uint window, int command);
    bool IsWindowVisible(uint window);
    bool IsIconic(uint window);
    bool BringWindowToTop(uint window);
    bool SetActiveWindow(uint window);
    bool SetFocus(uint window);
    bool FlashWindow(uint window, bool invert);
    qlonglong SendMessage(uint window, uint msg, qulonglong wParam, qlonglong lParam);
    void Broadcast(uint msg, qulonglong wParam, qlonglong lParam);
    QString GetAtomName(ushort atom);
    qulonglong NativeWindow(uint window);

private:
    WindowBus* bus_;
};

class WindowBus : public win::Remote, public win::AtomTable {
public:
    WindowBus();
    ~WindowBus() override;
    WindowBus(const WindowBus&) = delete;
    WindowBus& operator=(const WindowBus&) = delete;

    // Joins the session bus: takes a free window tag and its bus name,
    // serves this process's windows and plugs into the window layer. Call
    // it before the first window exists, with a Qt application object.
    // Without a session bus it traces one line and returns false; the
    // process then works on its own windows only, as before.
    bool Start();
    bool Active() const { return active_; }
    QString OwnName() const;
    int TimeoutMs() const { return timeoutMs_; }

    // win::Remote
    bool IsWindow(win::HWND hwnd) override;
    bool Send(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) override;
    void Broadcast(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;
    win::HWND FindWindow(const char* className, const char* title) override;
    bool Control(win::HWND hwnd, int op, int arg) override;
    std::uint64_t NativeWindow(win::HWND hwnd) override;
    std::string GetText(win::HWND hwnd, bool className) override;
    bool SetText(win::HWND hwnd, const std::string& text) override;

    // win::AtomTable
    win::ATOM Add(std::string_view text) override;
    bool Get(win::ATOM atom, std::string* text) override;
    bool Delete(win::ATOM atom) override;

    // This process's own atoms, for the service.
    bool GetOwnAtom(win::ATOM atom, std::string* text) const;

    // The messages other processes may send this process's windows. Once
    // a list is published, every other message from another process is
    // answered with 0 and traced, never delivered; without one every
    // message is taken.
    void Publish(const std::vector<win::UINT>& messages);
    bool Accepts(win::UINT msg) const;

    // A message from another process is being handled: atoms in it are
    // read from its sender.
    void PushSender(const QString& sender);
    void PopSender();

    // A message or broadcast from another process whose answer is delayed
    // until it has been handled. Delivered at once, or, while the window
    // layer holds them, kept until it releases them.
    struct Incoming {
        QDBusConnection connection;
        QDBusMessage call;
        bool broadcast = false;
        win::HWND window = {};
        win::UINT msg = 0;
        win::WPARAM wParam = 0;
        win::LPARAM lParam = 0;
    };
    void Take(Incoming incoming);
    void DeliverHeld() override;

private:
    void Deliver(const Incoming& incoming);
    WindowsProxy* ProxyFor(const QString& service);
    std::vector<QString> Peers();
    bool AskAtom(const QString& service, win::ATOM atom, std::string* text);

    struct Sender {
        QString service;
        std::size_t depth;  // the window layer's send depth of its message
    };
    struct AtomEntry {
        std::string text;
        int refs = 0;
    };

    bool active_ = false;
    bool published_ = false;
    std::set<win::UINT> accepted_;
    int timeoutMs_ = kDefaultTimeoutMs;
    std::unique_ptr<WindowService> service_;
    std::map<QString, std::unique_ptr<WindowsProxy>> proxies_;
    std::vector<Sender> senders_;
    std::vector<Incoming> held_;
    std::map<win::ATOM, AtomEntry> atoms_;
    unsigned nextAtom_ = 0;
};

}  // namespace bus
