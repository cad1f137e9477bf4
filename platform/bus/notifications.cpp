// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bus/notifications.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include "platform/win/win_trace.h"

namespace bus {

namespace {

constexpr const char* kAppName = "Quillmont Dialer";
constexpr const char* kAppIcon = "quillmont-dialer";
// The service's own expiry for transient notices; resident ones stay.
constexpr int kDefaultExpiry = -1;
constexpr int kNeverExpires = 0;
// The service answers at once or never: a Notify is given up after this.
constexpr int kNotifyTimeoutMs = 2000;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                          QString::fromLatin1(kNotificationsPath),
                                          QString::fromLatin1(kNotificationsInterface), QString::fromLatin1(method));
}

}  // namespace

Notifications::Notifications(std::function<void(const std::string& key)> action) : action_(std::move(action)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    const QString service = QString::fromLatin1(kNotificationsService);
    const QString path = QString::fromLatin1(kNotificationsPath);
    const QString interface = QString::fromLatin1(kNotificationsInterface);
    connected_ =
        bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString))) &&
        bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
}

Notifications::~Notifications() = default;

void Notifications::Show(const Notice& notice) {
    if (!connected_) return;
    QStringList actions;
    for (const auto& [key, label] : notice.actions)
        actions << QString::fromStdString(key) << QString::fromStdString(label);
    QVariantMap hints;
    if (!notice.sound) hints.insert(QStringLiteral("suppress-sound"), true);
    if (notice.resident) hints.insert(QStringLiteral("resident"), true);
    if (!notice.category.empty()) hints.insert(QStringLiteral("category"), QString::fromStdString(notice.category));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.quillmont.dialer"));
    // The notice takes the place of the one shown; one whose id is still
    // on its way is withdrawn when the id comes.
    SettlePending(Fate::kClose);
    QDBusMessage call = Call("Notify");
    call << QString::fromLatin1(kAppName) << static_cast<uint>(id_) << QString::fromLatin1(kAppIcon)
         << QString::fromStdString(notice.summary) << QString::fromStdString(notice.body) << actions << hints
         << (notice.resident ? kNeverExpires : kDefaultExpiry);
    const std::uint64_t request = ++nextRequest_;
    pending_[request] = Fate::kAdopt;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* w) { Shown(w, request); });
}

void Notifications::SettlePending(Fate fate) {
    for (auto& [request, f] : pending_)
        if (f == Fate::kAdopt) f = fate;
}

void Notifications::Shown(QDBusPendingCallWatcher* watcher, std::uint64_t request) {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    const auto it = pending_.find(request);
    const Fate fate = it == pending_.end() ? Fate::kKeep : it->second;
    if (it != pending_.end()) pending_.erase(it);
    if (reply.isError()) {
        // A desktop without a notification service is no fault: nothing is
        // shown and nothing is said.
        if (reply.error().type() != QDBusError::ServiceUnknown)
            win::TraceF("Notifications: %s\n", reply.error().name().toUtf8().constData());
        return;
    }
    // A notice that replaced the shown one has its id: closing that would
    // take away the notice that replaced it in turn.
    if (fate == Fate::kAdopt)
        id_ = reply.value();
    else if (fate == Fate::kClose && reply.value() != id_)
        Close(reply.value());
}

void Notifications::Close(std::uint32_t id) {
    QDBusMessage close = Call("CloseNotification");
    close << static_cast<uint>(id);
    QDBusConnection::sessionBus().asyncCall(close);
}

void Notifications::Withdraw() {
    SettlePending(Fate::kClose);
    if (id_ == 0) return;
    Close(id_);
    id_ = 0;
}

void Notifications::Release() {
    SettlePending(Fate::kKeep);
    id_ = 0;
}

void Notifications::OnActionInvoked(uint id, const QString& key) {
    if (id == 0 || id != id_) return;
    if (action_) action_(key.toStdString());
}

void Notifications::OnClosed(uint id, uint) {
    if (id != 0 && id == id_) id_ = 0;
}

}  // namespace bus
