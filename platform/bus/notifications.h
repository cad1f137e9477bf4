// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications (the org.freedesktop.Notifications service of the
// session bus) for the dialer's calls: an incoming call with Answer and
// Dismiss, withdrawn when the call is answered or ends, and a missed call
// left behind. Every call is asynchronous, so a slow or missing service
// never holds up the console; without a service nothing is shown and
// nothing else changes.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QDBusPendingCallWatcher;

namespace bus {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";

struct Notice {
    std::string summary;
    std::string body;
    // Action keys and their labels, in the order shown.
    std::vector<std::pair<std::string, std::string>> actions;
    bool sound = true;      // false asks the service to stay silent
    bool resident = false;  // true: stays in the list until withdrawn
    std::string category;   // e.g. "call.incoming" (a hint to the service)
};

// One notification that is shown, replaced and withdrawn over its life.
class Notifications : public QObject {
    Q_OBJECT
public:
    // action(key) runs on the UI thread when the user picks one of the
    // shown notification's actions.
    explicit Notifications(std::function<void(const std::string& key)> action);
    ~Notifications() override;

    // Shows the notice, in place of the one shown before (if any).
    void Show(const Notice& notice);
    // Withdraws the shown notice (once the service has said its id).
    void Withdraw();
    // Leaves the shown notice to the service: a later Show makes a new one.
    void Release();

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& key);
    void OnClosed(uint id, uint reason);

private:
    // What becomes of a notice whose id is still on its way.
    enum class Fate { kAdopt, kClose, kKeep };
    void Shown(QDBusPendingCallWatcher* watcher, std::uint64_t request);
    void Close(std::uint32_t id);
    void SettlePending(Fate fate);

    std::function<void(const std::string&)> action_;
    std::uint32_t id_ = 0;  // the service's id of the shown notice
    std::uint64_t nextRequest_ = 0;
    std::map<std::uint64_t, Fate> pending_;  // Notify calls awaiting their id
    bool connected_ = false;
};

}  // namespace bus
