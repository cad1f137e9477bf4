// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sim/sim_bus.h"

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMetaType>

#include "line_simulator_adaptor.h"
#include "platform/line/sim/sim_provider.h"

// The write order fixes the D-Bus signature that clients see, (uussssss); the reader below must
// take the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& a, const line::sim::SimCallEntry& e) {
    a.beginStructure();
    a << e.id << e.device << e.direction << e.state << e.dialed << e.digits << e.number << e.name;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, line::sim::SimCallEntry& e) {
    a.beginStructure();
    a >> e.id >> e.device >> e.direction >> e.state >> e.dialed >> e.digits >> e.number >> e.name;
    a.endStructure();
    return a;
}
// Goes out as (usssb), with the open flag last. A field added here has to be added to the reader
// in the same place.
QDBusArgument& operator<<(QDBusArgument& a, const line::sim::SimDeviceEntry& e) {
    a.beginStructure();
    a << e.id << e.lineName << e.provider << e.media << e.open;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, line::sim::SimDeviceEntry& e) {
    a.beginStructure();
    a >> e.id >> e.lineName >> e.provider >> e.media >> e.open;
    a.endStructure();
    return a;
}

namespace line::sim {

SimBus::SimBus(SimProvider* sim) : sim_(sim) {
    // Qt cannot marshal these types until they are registered, and ListCalls and ListDevices
    // return them, so this comes before the adaptor exists.
    qDBusRegisterMetaType<SimCallEntry>();
    qDBusRegisterMetaType<SimDeviceEntry>();
    qDBusRegisterMetaType<SimCallList>();
    qDBusRegisterMetaType<SimDeviceList>();
    // No pointer is kept: the adaptor is a child of this object, which deletes it.
    new LineSimulatorAdaptor(this);
}

SimBus::~SimBus() {
    // At program exit the application object may be gone before the
    // provider: leave the connection alone then.
    if (active_ && QCoreApplication::instance()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kBusPath));
        // A unique name belongs to the connection itself and cannot be given up, so a release is
        // due only for the well-known name.
        if (serviceName_ == QLatin1String(kBusService)) bus.unregisterService(serviceName_);
    }
}

bool SimBus::Start() {
    if (active_) return true;
    if (!QCoreApplication::instance()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object goes up before the name is claimed, so a client that sees the name appear finds
    // the object already there.
    if (!bus.registerObject(QString::fromLatin1(kBusPath), this)) return false;
    serviceName_ =
        bus.registerService(QString::fromLatin1(kBusService)) ? QString::fromLatin1(kBusService) : bus.baseService();
    active_ = true;
    return true;
}

uint SimBus::Ring(const QString& number, const QString& name) {
    return RingWith(0xFFFFFFFFu, number, name, QString(), QString());
}

uint SimBus::RingWith(uint device, const QString& number, const QString& name, const QString& callerIdClass,
                      const QString& origin) {
    Caller c;
    c.number = number.toStdString();
    c.name = name.toStdString();
    // The number and name must be filled in first, as an empty class is worked out from them. A
    // bad word returns 0, which marks failure because call ids start at 1.
    if (!ParseCallerIdClass(callerIdClass.toStdString(), c.number, c.name, &c.flags)) return 0;
    if (!ParseOrigin(origin.toStdString(), &c.origin)) return 0;
    // The all-ones device number, which the two-argument Ring passes, means the first open device.
    return device == 0xFFFFFFFFu ? sim_->Ring(c) : sim_->Ring(device, c);
}

bool SimBus::Answer(uint call) { return sim_->FarAnswer(call); }

bool SimBus::HangUp(uint call) { return sim_->FarHangUp(call); }

bool SimBus::SetOutcome(const QString& outcome) {
    Outcome o;
    // An unknown word leaves the earlier outcome in force.
    if (!ParseOutcome(outcome.toStdString(), &o)) return false;
    sim_->SetOutcome(o);
    return true;
}

namespace {

// Set for tests in the environment of a dialer they start
// (QD_LINE_SIM_LIST_DIALED=1): the listing shows the dialed strings whole.
bool ListsDialedStrings() {
    // Read once per process: changing the variable after the first listing has no effect.
    static const bool whole = [] {
        const char* v = std::getenv("QD_LINE_SIM_LIST_DIALED");
        return v != nullptr && std::string(v) == "1";
    }();
    return whole;
}

}  // namespace

SimCallList SimBus::ListCalls() {
    SimCallList list;
    // Calls() also holds idle and deallocated calls still in the history, so a finished call can
    // be listed.
    for (const SimCall& c : sim_->Calls()) {
        SimCallEntry e;
        e.id = c.id;
        e.device = c.device;
        e.direction = QString::fromLatin1(c.incoming ? "in" : "out");
        e.state = QString::fromLatin1(StateName(c.state));
        // Anyone on the session bus may list the calls: no card numbers.
        // Tests that start a dialer of their own read what it dialed.
        e.dialed = QString::fromStdString(ListsDialedStrings() ? c.dialed : MaskDialed(c.dialed));
        e.digits = QString::fromStdString(c.digits);
        e.number = QString::fromStdString(c.caller.number);
        e.name = QString::fromStdString(c.caller.name);
        list << e;
    }
    return list;
}

SimDeviceList SimBus::ListDevices() {
    SimDeviceList list;
    const auto& devices = sim_->Devices();
    for (DWORD i = 0; i < devices.size(); ++i) {
        SimDeviceEntry e;
        // The index is the device number that RingWith and the provider's methods take.
        e.id = i;
        e.lineName = QString::fromStdString(devices[i].lineName);
        e.provider = QString::fromStdString(devices[i].providerInfo);
        e.media = QString::fromStdString(MediaNames(devices[i].mediaModes));
        e.open = sim_->IsOpen(i);
        list << e;
    }
    return list;
}

}  // namespace line::sim
