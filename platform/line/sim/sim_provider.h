// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated line provider: a scriptable set of line devices for tests,
// demos and running the dialer without telephone hardware. Registered in
// the line layer as "sim", the default provider.
//
// Devices come from a configuration file (QD_LINE_SIM_CONFIG) or are the
// default two. Outgoing calls run through dial tone, dialing, proceeding and
// ringback to connected (or busy, or no answer, as scripted); incoming calls
// are offered with any caller ID. Every dialed string and generated digit is
// kept. Tests drive it in-process; people and scripts drive it through the
// session bus (docs/line-simulator.md) when the process has a Qt event loop.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/provider.h"

namespace line::sim {

struct DeviceConfig {
    std::string lineName;
    std::string providerInfo;
    DWORD mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;  // the modes it accepts
    bool allocated = false;                             // in use by someone else: every open fails
    bool capsReadable = true;                           // false: reading its capabilities fails
    bool properties = true;                             // false: its configuration dialog fails
};

std::vector<DeviceConfig> DefaultDevices();

// The configuration file: one [device] section per device, "key = value"
// lines, "#" comments. Keys: name, provider, media (comma-separated: voice,
// automatedvoice, datamodem, g3fax, g4fax, unknown), allocated (yes/no),
// caps (readable/unreadable), properties (yes/no). On error *error names
// the line.
bool ParseConfig(std::string_view text, std::vector<DeviceConfig>* devices, std::string* error);
// A device file is a regular file of at most kMaxLineConfigSize (the line
// configuration file's limit) that gives at least one device; anything else
// is an error (and the caller falls back to the default devices).
bool LoadConfigFile(const std::string& path, std::vector<DeviceConfig>* devices, std::string* error);
// The modes' words as the configuration file writes them, comma-separated.
std::string MediaNames(DWORD modes);

// What the far end of the next outgoing calls does.
enum class Outcome {
    Answer,    // answers at once: connected after ringback
    Ring,      // keeps ringing until FarAnswer or FarHangUp
    Busy,      // busy, then disconnected
    NoAnswer,  // rings, then disconnected without an answer
};
bool ParseOutcome(std::string_view text, Outcome* out);

// The caller of an incoming call.
struct Caller {
    std::string number;
    std::string name;
    DWORD flags = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME;  // LINECALLPARTYID_ bits
    DWORD origin = LINECALLORIGIN_EXTERNAL;
};
// "address", "name", "both", "blocked", "outofarea", "unavailable",
// "unknown", "partial"; an empty text picks from what number and name hold.
bool ParseCallerIdClass(std::string_view text, const std::string& number, const std::string& name, DWORD* flags);
// "external", "internal", "inbound", "outbound", "unknown", "unavailable", "conference".
bool ParseOrigin(std::string_view text, DWORD* origin);
const char* StateName(DWORD state);

// A dialed string as the bus lists it: every digit masked with "*", the
// pauses and other characters kept. A calling card's access number, card
// number and the number called follow one another with no pause between
// them (and often with none at all), so no digit of the string can be told
// apart from the card's; anyone on the session bus may list the calls.
std::string MaskDialed(const std::string& dialed);

struct SimCall {
    DWORD id = 0;
    DWORD device = 0;
    bool incoming = false;
    DWORD state = 0;
    std::string dialed;     // outgoing: the string the application dialed
    std::string digits;     // every digit generated on the call, in order
    Caller caller;          // incoming
    bool released = false;  // the application deallocated it
};

class SimBus;

class SimProvider : public Provider {
public:
    explicit SimProvider(std::vector<DeviceConfig> devices);
    ~SimProvider() override;

    // Provider
    void Attach(ProviderSink* sink) override;
    DWORD DeviceCount() override;
    LONG GetDevCaps(DWORD device, LINEDEVCAPS* caps) override;
    LONG Open(DWORD device, DWORD mediaModes) override;
    void Close(DWORD device) override;
    LONG MakeCall(DWORD device, const std::string& destination, DWORD* call) override;
    LONG Answer(DWORD call) override;
    LONG Drop(DWORD call) override;
    void Release(DWORD call) override;
    LONG GenerateDigits(DWORD call, const std::string& digits) override;
    LONG GetCallInfo(DWORD call, LINECALLINFO* info) override;
    LONG ConfigDialog(DWORD device, win::HWND owner) override;

    // Control
    const std::vector<DeviceConfig>& Devices() const { return devices_; }
    bool IsOpen(DWORD device) const;
    void SetOutcome(Outcome outcome) { outcome_ = outcome; }
    Outcome GetOutcome() const { return outcome_; }
    // Offers a call on the device; 0 when the device is not open.
    DWORD Ring(DWORD device, const Caller& caller);
    // Offers a call on the first open device.
    DWORD Ring(const Caller& caller);
    bool FarAnswer(DWORD call);  // the far end of an outgoing call answers
    bool FarHangUp(DWORD call);  // the far end hangs up
    // At most kCallHistory calls: the calls in progress, then the latest
    // finished ones (a new call forgets the oldest finished one, deallocated
    // by the application, else idle).
    static constexpr std::size_t kCallHistory = 100;
    const std::vector<SimCall>& Calls() const { return calls_; }
    const SimCall* FindCall(DWORD call) const;

    // Starts the session-bus service (needs a Qt application object and a
    // session bus); true when it runs.
    bool StartBus();
    bool BusActive() const;
    std::string BusName() const;  // the service name it owns, or empty

private:
    SimCall* Live(DWORD call);
    // Adds a new call after forgetting what the history has no room for.
    SimCall& Add(SimCall call);
    void Report(SimCall& c, DWORD state, DWORD detail = 0);

    std::vector<DeviceConfig> devices_;
    std::vector<bool> open_;
    std::vector<SimCall> calls_;
    DWORD nextCall_ = 1;
    Outcome outcome_ = Outcome::Answer;
    ProviderSink* sink_ = nullptr;
    std::unique_ptr<SimBus> bus_;
};

// The simulated provider in use by the line layer, or null.
SimProvider* Current();

// A simulated provider as configured by the environment: devices from
// QD_LINE_SIM_CONFIG (the defaults when unset or unreadable), the bus
// service unless QD_LINE_SIM_BUS is "0".
std::unique_ptr<Provider> CreateFromEnvironment();

// A simulated provider with the "[device]" sections of the line
// configuration file (null when they have an error, traced); the bus
// service as above.
std::unique_ptr<Provider> CreateFromSections(const std::string& sections);

}  // namespace line::sim
