// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_notifications.h"

#include <cstdlib>

namespace qdtest {

namespace {
// Serves desktop notification calls from a map of notices keyed by id. Start has to succeed before
// calls from the bus reach the slots; it also exports the signals, so Invoke and CloseNotification
// are heard by clients. Notify adds or overwrites an entry, and CloseNotification only marks one
// closed, so a test can still read it.
constexpr const char* kConnectionName = "qdtest-notifications";
constexpr uint kClosedByCall = 3;
}  // namespace

FakeNotifications::FakeNotifications()
    : connection_(QDBusConnection::connectToBus(QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                                QString::fromLatin1(kConnectionName))) {}

FakeNotifications::~FakeNotifications() {
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // Qt hands back the existing connection for a name in use, so the name is dropped here to let
    // a later instance connect afresh.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
}

bool FakeNotifications::Start() {
    // The object is registered before the service name, so a client that sees the name already
    // finds the object.
    return connection_.isConnected() &&
           connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

std::vector<FakeNotifications::Shown> FakeNotifications::Open() const {
    std::vector<Shown> open;
    for (const auto& [id, n] : notices_)
        if (n.open) open.push_back(n);
    return open;
}

void FakeNotifications::Invoke(uint id, const QString& key) { emit ActionInvoked(id, key); }

uint FakeNotifications::Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                               const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
    ++notifyCalls_;
    // An id is reused only while its notice is open. With 1 open, 2 closed and nextId_ at 3,
    // replacesId 1 gives 1, while 0, 2 or an unknown 9 gives 3.
    const uint id = replacesId != 0 && notices_.count(replacesId) && notices_[replacesId].open ? replacesId : nextId_++;
    Shown& n = notices_[id];
    n = Shown{id, replacesId, summary.toStdString(), body.toStdString(), actions, hints, true};
    return id;
}

void FakeNotifications::CloseNotification(uint id) {
    auto it = notices_.find(id);
    // An unknown or already closed id sends no signal, so a notice is reported closed once.
    if (it == notices_.end() || !it->second.open) return;
    it->second.open = false;
    emit NotificationClosed(id, kClosedByCall);
}

QStringList FakeNotifications::GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

QString FakeNotifications::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

}  // namespace qdtest
