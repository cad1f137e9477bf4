// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bus/desktop_instance.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

#include "platform/win/win_trace.h"

namespace bus {

namespace {

// A second start waits this long for the running dialer's answer; a dialer
// that is stuck longer is left alone and this start runs on its own.
constexpr int kHandOverTimeoutMs = 5000;

}  // namespace

DesktopService::DesktopService(DialHandler dial, ShowHandler show) : dial_(std::move(dial)), show_(std::move(show)) {}

// Without a handler the caller on the bus still gets an answer, false, rather than an error.
bool DesktopService::Dial(const QString& text) { return dial_ ? dial_(text.toStdString()) : false; }

void DesktopService::Show() {
    if (show_) show_();
}

DesktopInstance::~DesktopInstance() {
    // Only a Start that returned kOwned sets this, so an instance that got kTaken or kNoBus leaves
    // the other dialer's name alone. The object leaves the bus here, before the member service_ is
    // destroyed.
    if (!owned_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kDesktopPath));
    bus.unregisterService(QString::fromLatin1(kDesktopService));
}

DesktopInstance::Claim DesktopInstance::Start(DesktopService::DialHandler dial, DesktopService::ShowHandler show) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Claim::kNoBus;
    // The name is asked for without queueing: while another dialer holds
    // it, this one does not wait to inherit it.
    QDBusConnectionInterface* names = bus.interface();
    if (names == nullptr) return Claim::kNoBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(QString::fromLatin1(kDesktopService), QDBusConnectionInterface::DontQueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    // The bus gave an error instead of a verdict on the name, so the caller is told the same as
    // without a bus.
    if (!reply.isValid()) return Claim::kNoBus;
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) return Claim::kTaken;
    service_ = std::make_unique<DesktopService>(std::move(dial), std::move(show));
    // The connection does not own the object: service_ must keep it alive while it is registered.
    if (!bus.registerObject(QString::fromLatin1(kDesktopPath), service_.get(), QDBusConnection::ExportAllSlots)) {
        // The name goes back too; kept without an object behind it, it would make later starts see
        // kTaken and hand over to nobody.
        bus.unregisterService(QString::fromLatin1(kDesktopService));
        service_.reset();
        win::TraceF("Desktop: the dialer's bus object cannot be registered.\n");
        return Claim::kNoBus;
    }
    owned_ = true;
    return Claim::kOwned;
}

bool DesktopInstance::HandOver(const std::string& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The text picks the method: "5551234" becomes Dial("5551234"), an empty one becomes Show with
    // no argument.
    QDBusMessage call =
        text.empty()
            ? QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopService), QString::fromLatin1(kDesktopPath),
                                             QString::fromLatin1(kDesktopInterface), QStringLiteral("Show"))
            : QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopService), QString::fromLatin1(kDesktopPath),
                                             QString::fromLatin1(kDesktopInterface), QStringLiteral("Dial"));
    if (!text.empty()) call << QString::fromStdString(text);
    // Blocks the calling thread until the answer or the time-out.
    const QDBusMessage answer = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    // Only the kind of answer counts: a Dial that replied false was still answered, so the result
    // is true. An error or a time-out gives false.
    if (answer.type() != QDBusMessage::ReplyMessage) {
        win::TraceF("Desktop: the running dialer did not answer (%s).\n", answer.errorName().toUtf8().constData());
        return false;
    }
    return true;
}

}  // namespace bus
