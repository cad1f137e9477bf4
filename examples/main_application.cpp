// SPDX-License-Identifier: GPL-3.0-or-later
// An example main application for the dialer, written from
// docs/window-bus.md and resources/app_messages.h alone: plain Qt D-Bus, no
// other part of the dialer. It joins the session bus with a window tag of
// its own, serves the windows interface, starts the dialer with /P naming
// its main window, and then performs every operation the document
// describes, printing one line a step:
//
//   quillmont-example-main DIALER [LOGIN_SWITCHES...]
//
// run on the session bus the dialer is to use (dbus-run-session). It ends
// with 0 when every step worked, else with 1 and the step that failed.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <cstdio>
#include <functional>
#include <map>

#include "resources/app_messages.h"

namespace {

constexpr const char* kPrefix = "org.quillmont.Windows.T";
constexpr const char* kPath = "/org/quillmont/Windows";
constexpr const char* kInterface = "org.quillmont.Windows";
constexpr const char* kSimulator = "org.quillmont.Dialer.LineSimulator";
constexpr const char* kSimulatorPath = "/org/quillmont/Dialer/LineSimulator";
constexpr int kTimeoutMs = 5000;
constexpr unsigned kDoNotQueue = 4;
constexpr unsigned kPrimaryOwner = 1;

QString ServiceOf(quint32 window) {
    return QString::fromLatin1(kPrefix) +
           QString::number(window >> 16, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// What this program's windows were sent, in order.
struct Received {
    quint32 window;
    quint32 msg;
    quint64 wParam;
    qint64 lParam;
    QString text;  // the atom's text, read during the send
};

// The windows interface: two windows of this program, the main window
// (named by /P) and one more to register.
class Windows : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmont.Windows")
public:
    quint32 mainWindow = 0;
    quint32 otherWindow = 0;
    std::map<quint16, QString> atoms;  // the texts this program hands over
    std::vector<Received> received;
    bool visible = true;
    bool iconic = false;

    bool Ours(quint32 w) const { return w != 0 && (w == mainWindow || w == otherWindow); }

public Q_SLOTS:
    // What the dialer calls on the /P window: IsWindow, IsIconic,
    // BringWindowToTop, ShowWindow, SendMessage and NativeWindow; every
    // peer's Broadcast and GetAtomName. The rest answer as the document says.
    bool IsWindow(uint w) { return Ours(w); }
    uint FindWindow(const QString& cls, const QString& title) {
        return (cls.isEmpty() || cls == QLatin1String("QuillmontMain")) &&
                       (title.isEmpty() || title == QLatin1String("Quillmont"))
                   ? mainWindow
                   : 0;
    }
    QString GetWindowText(uint w) { return Ours(w) ? QStringLiteral("Quillmont") : QString(); }
    QString GetClassName(uint w) { return Ours(w) ? QStringLiteral("QuillmontMain") : QString(); }
    bool SetWindowText(uint w, const QString&) { return Ours(w); }
    bool ShowWindow(uint w, int command) {
        if (!Ours(w)) return false;
        const bool was = visible;
        visible = command != 0;
        iconic = command == 2 || command == 6;
        return was;
    }
    bool IsWindowVisible(uint w) { return Ours(w) && visible; }
    bool IsIconic(uint w) { return Ours(w) && visible && iconic; }
    bool BringWindowToTop(uint w) { return Ours(w); }
    bool SetActiveWindow(uint w) { return Ours(w); }
    bool SetFocus(uint w) { return Ours(w); }
    bool FlashWindow(uint w, bool) { return Ours(w); }
    qlonglong SendMessage(uint w, uint msg, qulonglong wParam, qlonglong lParam) {
        if (!Ours(w)) return 0;
        Note(w, msg, wParam, lParam);
        return 0;  // the dialer uses no result of its notifications
    }
    void Broadcast(uint msg, qulonglong wParam, qlonglong lParam) { Note(mainWindow, msg, wParam, lParam); }
    QString GetAtomName(ushort atom) {
        auto it = atoms.find(atom);
        return it == atoms.end() ? QString() : it->second;
    }
    qulonglong NativeWindow(uint) { return 0; }  // no X11 window: the dialer stays an ordinary window

private:
    void Note(quint32 w, quint32 msg, quint64 wParam, qint64 lParam) {
        Received r{w, msg, wParam, lParam, QString()};
        // The caller-ID text is read from the sender while it waits.
        if (msg == UWM_CALLER_ID_NOTIFY) {
            QDBusMessage ask =
                QDBusMessage::createMethodCall(message().service(), QString::fromLatin1(kPath),
                                               QString::fromLatin1(kInterface), QStringLiteral("GetAtomName"));
            ask << QVariant::fromValue(static_cast<ushort>(wParam));
            QDBusMessage reply = connection().call(ask, QDBus::Block, kTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage) r.text = reply.arguments().value(0).toString();
        }
        received.push_back(r);
    }
};

class Example {
public:
    explicit Example(Windows* windows) : windows_(windows), bus_(QDBusConnection::sessionBus()) {}

    // A call that goes on serving this program's own object until it is
    // answered: the dialer calls back during a send.
    QDBusMessage Call(const QString& service, const QString& path, const QString& iface, const QString& method,
                      const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
        m.setArguments(args);
        QDBusPendingCall pending = bus_.asyncCall(m, kTimeoutMs);
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!pending.isFinished()) loop.exec();
        return pending.reply();
    }
    QVariant Dialer(const QString& method, const QVariantList& args) {
        QDBusMessage r = Call(service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), method, args);
        return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0) : QVariant();
    }
    qint64 Send(quint32 msg, quint64 wParam = 0, qint64 lParam = 0) {
        return Dialer(QStringLiteral("SendMessage"), {QVariant::fromValue(dialer_), QVariant::fromValue(msg),
                                                      QVariant::fromValue(wParam), QVariant::fromValue(lParam)})
            .toLongLong();
    }
    // A text handed over as an atom this program holds during the send.
    qint64 SendText(quint32 msg, const QString& text, qint64 lParam = 0) {
        windows_->atoms[kAtom] = text;
        const qint64 result = Send(msg, kAtom, lParam);
        windows_->atoms.erase(kAtom);
        return result;
    }
    QVariant Simulator(const QString& method, const QVariantList& args) {
        QDBusMessage r = Call(QString::fromLatin1(kSimulator), QString::fromLatin1(kSimulatorPath),
                              QString::fromLatin1(kSimulator), method, args);
        return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0) : QVariant();
    }

    // Serves the bus until done() or the time-out.
    bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    const Received* Got(quint32 window, quint32 msg, qint64 lParam) const {
        for (const Received& r : windows_->received)
            if (r.window == window && r.msg == msg && r.lParam == lParam) return &r;
        return nullptr;
    }
    const Received* GotAny(quint32 window, quint32 msg) const {
        for (const Received& r : windows_->received)
            if (r.window == window && r.msg == msg) return &r;
        return nullptr;
    }

    bool Check(bool ok, const char* step, const QString& detail = QString()) {
        std::printf("%s %s%s%s\n", ok ? "ok" : "FAILED", step, detail.isEmpty() ? "" : ": ", qPrintable(detail));
        std::fflush(stdout);
        return ok;
    }

    // Joins the bus: the first free tag from the process id on.
    bool Join() {
        quint32 tag = static_cast<quint32>(getpid()) % 0xFFFE + 1;
        for (int tries = 0; tries < 256; ++tries, tag = tag >= 0xFFFE ? 1 : tag + 1) {
            const QString name = ServiceOf(tag << 16);
            QDBusMessage r =
                bus_.call(QDBusMessage::createMethodCall(
                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"))
                          << name << kDoNotQueue);
            if (r.type() == QDBusMessage::ReplyMessage && r.arguments().value(0).toUInt() == kPrimaryOwner) {
                windows_->mainWindow = (tag << 16) | 1;
                windows_->otherWindow = (tag << 16) | 2;
                return bus_.registerObject(QString::fromLatin1(kPath), windows_, QDBusConnection::ExportAllSlots);
            }
        }
        return false;
    }

    int Run(const QString& dialerProgram, const QStringList& login) {
        const bool joined = Join();
        if (!Check(joined, "join the bus", ServiceOf(windows_->mainWindow))) return 1;

        // Start the dialer with /P naming the main window, in decimal.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(dialerProgram,
                       login + QStringList{QStringLiteral("/P") + QString::number(windows_->mainWindow)});
        const Received* hello = nullptr;
        WaitFor([&] { return (hello = Got(windows_->mainWindow, UWM_DIALER_WINDOW, 1)) != nullptr; });
        if (!Check(hello != nullptr, "the start-up UWM_DIALER_WINDOW (lParam 1) reaches the /P window")) return 1;
        dialer_ = static_cast<quint32>(hello->wParam);
        service_ = ServiceOf(dialer_);

        // Find: the bus's names with the prefix, FindWindow on each in order.
        QStringList names = bus_.interface()->registeredServiceNames().value();
        names.sort();
        quint32 found = 0;
        for (const QString& n : names) {
            if (!n.startsWith(QLatin1String(kPrefix)) || n == ServiceOf(windows_->mainWindow)) continue;
            QDBusMessage r = Call(n, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                  QStringLiteral("FindWindow"), {QStringLiteral("DOVODIDO"), QString()});
            if (r.type() == QDBusMessage::ReplyMessage && (found = r.arguments().value(0).toUInt()) != 0) break;
        }
        if (!Check(found == dialer_, "find the dialer by its class", QString::number(found))) return 1;
        if (!Check(Dialer(QStringLiteral("IsWindow"), {QVariant::fromValue(dialer_)}).toBool(), "IsWindow")) return 1;
        if (!Check(Send(UWM_QUERY_CALL_ACTIVE) == 0, "UWM_QUERY_CALL_ACTIVE while idle is 0")) return 1;

        // Register the second window: 1, and it hears UWM_DIALER_WINDOW (lParam 0).
        if (!Check(Send(UWM_REGISTER_WINDOW, windows_->otherWindow) == 1, "UWM_REGISTER_WINDOW")) return 1;
        WaitFor([&] { return Got(windows_->otherWindow, UWM_DIALER_WINDOW, 0) != nullptr; });
        if (!Check(Got(windows_->otherWindow, UWM_DIALER_WINDOW, 0) != nullptr,
                   "the registered window receives UWM_DIALER_WINDOW (lParam 0)"))
            return 1;
        if (!Check(Send(UWM_UNREGISTER_WINDOW, windows_->otherWindow) == 1, "UWM_UNREGISTER_WINDOW")) return 1;

        // Show request (lParam 1), then a dial request (lParam 0): the call
        // connects on the simulated line, and the query says so.
        if (!Check(SendText(UWM_DIAL_REQUEST, QStringLiteral("~~~5550123~~~~42~$COM$~"), 1) == 1,
                   "UWM_DIAL_REQUEST to show"))
            return 1;
        if (!Check(SendText(UWM_DIAL_REQUEST, QStringLiteral("~~~5550123~~~~42~$COM$~"), 0) == 1,
                   "UWM_DIAL_REQUEST to dial"))
            return 1;
        if (!Check(WaitFor([&] { return Send(UWM_QUERY_CALL_ACTIVE) == 1; }),
                   "UWM_QUERY_CALL_ACTIVE while connected is 1"))
            return 1;
        Simulator(QStringLiteral("HangUp"), {QVariant::fromValue(1u)});
        if (!Check(WaitFor([&] { return Send(UWM_QUERY_CALL_ACTIVE) == 0; }), "the far end hangs up: the query is 0"))
            return 1;

        // A rung call reaches the main window as UWM_CALLER_ID_NOTIFY.
        const uint rung =
            Simulator(QStringLiteral("Ring"), {QStringLiteral("6125550123"), QStringLiteral("Ann Smith")}).toUInt();
        WaitFor([&] { return GotAny(windows_->mainWindow, UWM_CALLER_ID_NOTIFY) != nullptr; });
        const Received* notify = GotAny(windows_->mainWindow, UWM_CALLER_ID_NOTIFY);
        if (!Check(notify && notify->text == QLatin1String("6125550123~Ann Smith"), "UWM_CALLER_ID_NOTIFY",
                   notify ? notify->text : QString()))
            return 1;
        Simulator(QStringLiteral("HangUp"), {QVariant::fromValue(rung)});

        // Hide and show.
        if (!Check(Send(UWM_HIDE_DIALER) == 1 &&
                       !Dialer(QStringLiteral("IsWindowVisible"), {QVariant::fromValue(dialer_)}).toBool(),
                   "UWM_HIDE_DIALER"))
            return 1;
        if (!Check(Send(UWM_SHOW_DIALER) == 1 &&
                       Dialer(QStringLiteral("IsWindowVisible"), {QVariant::fromValue(dialer_)}).toBool(),
                   "UWM_SHOW_DIALER"))
            return 1;
        if (!Check(Send(UWM_OPEN_CALL_LOG) == 1, "UWM_OPEN_CALL_LOG")) return 1;
        if (!Check(Send(UWM_OPEN_CONFIG) == 1, "UWM_OPEN_CONFIG")) return 1;

        // Log-in switch, to the log-in the dialer was started with
        // ("database~user~password"): the caption becomes "user - Quillmont Dialer".
        QString switchText = QStringLiteral("demo~demo~secret");
        for (const QString& a : login)
            if (a.startsWith(QLatin1String("/L")) && a.compare(QLatin1String("/Login"), Qt::CaseInsensitive) != 0)
                switchText = a.mid(2).replace(QLatin1Char('/'), QLatin1Char('~'));
        if (!Check(SendText(UWM_SWITCH_LOGIN, switchText) == 1, "UWM_SWITCH_LOGIN")) return 1;
        const QString expected = switchText.section(QLatin1Char('~'), 1, 1) + QStringLiteral(" - Quillmont Dialer");
        QString caption;
        WaitFor([&] {
            caption = Dialer(QStringLiteral("GetWindowText"), {QVariant::fromValue(dialer_)}).toString();
            return caption == expected;
        });
        if (!Check(caption == expected, "the switch's caption", caption)) return 1;

        // Exit: 1, then UWM_DIALER_CLOSING (a broadcast) and the program ends.
        if (!Check(Send(UWM_EXIT_DIALER) == 1, "UWM_EXIT_DIALER")) return 1;
        WaitFor([&] { return Got(windows_->mainWindow, UWM_DIALER_CLOSING, 0) != nullptr; });
        const Received* closing = Got(windows_->mainWindow, UWM_DIALER_CLOSING, 0);
        if (!Check(closing && closing->wParam == dialer_, "UWM_DIALER_CLOSING")) return 1;
        WaitFor([&] { return process_.state() == QProcess::NotRunning; });
        if (!Check(process_.state() == QProcess::NotRunning && process_.exitCode() == 0, "the dialer has ended with 0"))
            return 1;
        return 0;
    }

    ~Example() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kTimeoutMs);
        }
    }

private:
    static constexpr quint16 kAtom = 0xC123;  // any number from 0xC000 to 0xFFFE
    Windows* windows_;
    QDBusConnection bus_;
    QProcess process_;
    quint32 dialer_ = 0;
    QString service_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillmont-example-main DIALER [LOGIN_SWITCHES...]\n");
        return 2;
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "quillmont-example-main: no session bus\n");
        return 2;
    }
    QStringList login;
    for (int i = 2; i < argc; ++i) login << QString::fromLocal8Bit(argv[i]);
    Windows windows;
    Example example(&windows);
    return example.Run(QString::fromLocal8Bit(argv[1]), login);
}

#include "main_application.moc"
