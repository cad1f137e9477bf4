// SPDX-License-Identifier: GPL-3.0-or-later
// The line simulator on the session bus: a QObject whose slots the generated
// adaptor (from line_simulator.xml) calls, each forwarding to the provider.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtDBus/QDBusArgument>

namespace line::sim {

class SimProvider;

inline constexpr const char* kBusService = "org.quillmont.Dialer.LineSimulator";
inline constexpr const char* kBusPath = "/org/quillmont/Dialer/LineSimulator";
inline constexpr const char* kBusInterface = "org.quillmont.Dialer.LineSimulator";

struct SimCallEntry {
    uint id = 0;
    uint device = 0;
    QString direction, state, dialed, digits, number, name;
};
struct SimDeviceEntry {
    uint id = 0;
    QString lineName, provider, media;
    bool open = false;
};

}  // namespace line::sim

using SimCallList = QList<line::sim::SimCallEntry>;
using SimDeviceList = QList<line::sim::SimDeviceEntry>;
Q_DECLARE_METATYPE(line::sim::SimCallEntry)
Q_DECLARE_METATYPE(line::sim::SimDeviceEntry)

QDBusArgument& operator<<(QDBusArgument& a, const line::sim::SimCallEntry& e);
const QDBusArgument& operator>>(const QDBusArgument& a, line::sim::SimCallEntry& e);
QDBusArgument& operator<<(QDBusArgument& a, const line::sim::SimDeviceEntry& e);
const QDBusArgument& operator>>(const QDBusArgument& a, line::sim::SimDeviceEntry& e);

namespace line::sim {

class SimBus : public QObject {
    Q_OBJECT
public:
    explicit SimBus(SimProvider* sim);
    ~SimBus() override;
    bool Start();
    bool Active() const { return active_; }
    // The name the service owns: the well-known name, or the connection's
    // unique name when another simulator holds it.
    QString ServiceName() const { return serviceName_; }

public Q_SLOTS:
    uint Ring(const QString& number, const QString& name);
    uint RingWith(uint device, const QString& number, const QString& name, const QString& callerIdClass,
                  const QString& origin);
    bool Answer(uint call);
    bool HangUp(uint call);
    bool SetOutcome(const QString& outcome);
    SimCallList ListCalls();
    SimDeviceList ListDevices();

private:
    SimProvider* sim_;
    bool active_ = false;
    QString serviceName_;
};

}  // namespace line::sim
