// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification service for tests: it serves
// org.freedesktop.Notifications on a connection of its own to the test's
// private session bus, records what it is asked, and invokes actions or
// closes notices as a user would.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtDBus/QDBusConnection>

#include <map>
#include <string>
#include <vector>

namespace qdtest {

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        uint replaces = 0;
        std::string summary;
        std::string body;
        QStringList actions;
        QVariantMap hints;
        bool open = true;
    };

    FakeNotifications();
    ~FakeNotifications() override;
    // Serves the interface; false when the name cannot be had.
    bool Start();

    const std::map<uint, Shown>& Notices() const { return notices_; }
    // The notices still open, oldest first.
    std::vector<Shown> Open() const;
    int NotifyCalls() const { return notifyCalls_; }
    // The user picks an action of notice id.
    void Invoke(uint id, const QString& key);

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection connection_;
    std::map<uint, Shown> notices_;
    uint nextId_ = 1;
    int notifyCalls_ = 0;
};

}  // namespace qdtest
