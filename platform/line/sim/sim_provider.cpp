// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sim/sim_provider.h"

#include <cstdlib>
#include <sstream>

#include "platform/files/config_file.h"
#include "platform/line/config.h"
#include "platform/line/sim/sim_bus.h"
#include "platform/win/win_trace.h"

namespace line::sim {
namespace {

// The media-mode words of the configuration file and the bus listing.
const struct {
    const char* name;
    DWORD mode;
} kMediaNames[] = {
    {"voice", LINEMEDIAMODE_INTERACTIVEVOICE},
    {"automatedvoice", LINEMEDIAMODE_AUTOMATEDVOICE},
    {"datamodem", LINEMEDIAMODE_DATAMODEM},
    {"g3fax", LINEMEDIAMODE_G3FAX},
    {"g4fax", LINEMEDIAMODE_G4FAX},
    {"unknown", LINEMEDIAMODE_UNKNOWN},
};

// Combines the comma-separated words into one mask and writes *out only on success. "voice,
// datamodem" gives the two bits joined, since each item is trimmed. An empty item between commas
// matches no word and fails the whole value.
bool ParseMedia(const std::string& v, DWORD* out) {
    DWORD modes = 0;
    std::stringstream in(v);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        bool found = false;
        for (const auto& m : kMediaNames)
            if (item == m.name) {
                modes |= m.mode;
                found = true;
            }
        if (!found) return false;
    }
    // An empty value never enters the loop, so it is refused here; a device must accept at least
    // one mode.
    if (!modes) return false;
    *out = modes;
    return true;
}

}  // namespace

// The inverse of ParseMedia. Words come out in table order, not in the order the file had them,
// and bits without a table entry are left out.
std::string MediaNames(DWORD modes) {
    std::string names;
    for (const auto& m : kMediaNames) {
        if (!(modes & m.mode)) continue;
        if (!names.empty()) names += ',';
        names += m.name;
    }
    return names;
}

std::vector<DeviceConfig> DefaultDevices() {
    DeviceConfig a;
    a.lineName = "Simulated Line 1";
    a.providerInfo = "Quillmont Line Simulator: Line 1";
    a.mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_AUTOMATEDVOICE;
    DeviceConfig b;
    b.lineName = "Simulated Line 2";
    b.providerInfo = "Quillmont Line Simulator: Line 2";
    b.mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
    return {a, b};
}

// Builds the list in a local and moves it to *devices at the end, so a failed parse leaves the
// caller's list alone. Text without any section can still succeed with an empty list, which both
// callers check for.
bool ParseConfig(std::string_view text, std::vector<DeviceConfig>* devices, std::string* error) {
    std::vector<DeviceConfig> out;
    auto begin = [&](int) {
        out.emplace_back();
        out.back().lineName = "Simulated Line " + std::to_string(out.size());
        out.back().providerInfo = "Quillmont Line Simulator: Line " + std::to_string(out.size());
    };
    auto take = [&](const std::string& key, const std::string& value) {
        // Keys apply to the section begun last. This needs begin to have run, as back() on an
        // empty vector is undefined.
        DeviceConfig& d = out.back();
        bool ok = true;
        if (key == "name")
            d.lineName = value;
        else if (key == "provider")
            d.providerInfo = value;
        else if (key == "media")
            ok = ParseMedia(value, &d.mediaModes);
        else if (key == "allocated")
            ok = ParseYesNo(value, &d.allocated);
        else if (key == "properties")
            ok = ParseYesNo(value, &d.properties);
        else if (key == "caps") {
            if (value == "readable")
                d.capsReadable = true;
            else if (value == "unreadable")
                d.capsReadable = false;
            else
                ok = false;
        } else
            return Setting::kUnknownKey;
        // An unknown key has already returned above, so a false here means a known key with a
        // value it does not accept.
        return ok ? Setting::kTaken : Setting::kBadValue;
    };
    if (!ReadSections(text, "[device]", begin, take, error)) return false;
    *devices = std::move(out);
    return true;
}

bool LoadConfigFile(const std::string& path, std::vector<DeviceConfig>* devices, std::string* error) {
    // Puts the path in front of the reason, so callers can trace the text as it is; a null error
    // pointer is allowed.
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    files::ConfigText file;
    switch (files::ReadConfigFile(path, &file, kMaxLineConfigSize)) {
    case files::ConfigRead::kRead: break;
    case files::ConfigRead::kNotRegular: return fail("not a regular file");
    case files::ConfigRead::kTooLarge: return fail("larger than " + std::to_string(kMaxLineConfigSize / 1024) + " KiB");
    case files::ConfigRead::kMissing:
    case files::ConfigRead::kUnreadable: return fail("cannot read it");
    }
    const std::string& text = file.text;
    std::vector<DeviceConfig> parsed;
    std::string why;
    if (!ParseConfig(text, &parsed, &why)) return fail(why);
    // ParseConfig accepts a text with no sections, but a device file that gives none has to fail
    // here for the caller to keep its defaults.
    if (parsed.empty()) return fail("no [device] section, so it gives no devices");
    *devices = std::move(parsed);
    return true;
}

std::string MaskDialed(const std::string& dialed) {
    std::string shown = dialed;
    for (char& c : shown) {
        // Replaces in place, so length and pauses stay visible: "T9,555" is shown as "T*,***".
        if (c >= '0' && c <= '9') c = '*';
    }
    return shown;
}

// On an unknown word *out keeps its value; ParseCallerIdClass and ParseOrigin below do the same.
bool ParseOutcome(std::string_view text, Outcome* out) {
    if (text == "answer")
        *out = Outcome::Answer;
    else if (text == "ring")
        *out = Outcome::Ring;
    else if (text == "busy")
        *out = Outcome::Busy;
    else if (text == "noanswer")
        *out = Outcome::NoAnswer;
    else
        return false;
    return true;
}

bool ParseCallerIdClass(std::string_view text, const std::string& number, const std::string& name, DWORD* flags) {
    if (text.empty()) {
        // Each filled field adds its own bit: a number without a name gives ADDRESS alone, and two
        // empty fields give UNAVAIL. The named classes below are taken as given, without a check
        // against what the fields hold.
        DWORD f = 0;
        if (!number.empty()) f |= LINECALLPARTYID_ADDRESS;
        if (!name.empty()) f |= LINECALLPARTYID_NAME;
        *flags = f ? f : LINECALLPARTYID_UNAVAIL;
    } else if (text == "address")
        *flags = LINECALLPARTYID_ADDRESS;
    else if (text == "name")
        *flags = LINECALLPARTYID_NAME;
    else if (text == "both")
        *flags = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME;
    else if (text == "blocked")
        *flags = LINECALLPARTYID_BLOCKED;
    else if (text == "outofarea")
        *flags = LINECALLPARTYID_OUTOFAREA;
    else if (text == "unavailable")
        *flags = LINECALLPARTYID_UNAVAIL;
    else if (text == "unknown")
        *flags = LINECALLPARTYID_UNKNOWN;
    else if (text == "partial")
        *flags = LINECALLPARTYID_PARTIAL;
    else
        return false;
    return true;
}

bool ParseOrigin(std::string_view text, DWORD* origin) {
    if (text.empty() || text == "external")
        *origin = LINECALLORIGIN_EXTERNAL;
    else if (text == "internal")
        *origin = LINECALLORIGIN_INTERNAL;
    else if (text == "inbound")
        *origin = LINECALLORIGIN_INBOUND;
    else if (text == "outbound")
        *origin = LINECALLORIGIN_OUTBOUND;
    else if (text == "unknown")
        *origin = LINECALLORIGIN_UNKNOWN;
    else if (text == "unavailable")
        *origin = LINECALLORIGIN_UNAVAIL;
    else if (text == "conference")
        *origin = LINECALLORIGIN_CONFERENCE;
    else
        return false;
    return true;
}

// Returns string literals, so the result needs no freeing and never goes stale.
const char* StateName(DWORD state) {
    switch (state) {
    case LINECALLSTATE_IDLE: return "idle";
    case LINECALLSTATE_OFFERING: return "offering";
    case LINECALLSTATE_ACCEPTED: return "accepted";
    case LINECALLSTATE_DIALTONE: return "dialtone";
    case LINECALLSTATE_DIALING: return "dialing";
    case LINECALLSTATE_RINGBACK: return "ringback";
    case LINECALLSTATE_BUSY: return "busy";
    case LINECALLSTATE_CONNECTED: return "connected";
    case LINECALLSTATE_PROCEEDING: return "proceeding";
    case LINECALLSTATE_DISCONNECTED: return "disconnected";
    default: return "unknown";
    }
}

// ---------------------------------------------------------------- provider

SimProvider::SimProvider(std::vector<DeviceConfig> devices)
    : devices_(std::move(devices)), open_(devices_.size(), false) {}

// Defined here, where SimBus is a complete type, because the unique_ptr member cannot delete it
// from the header's forward declaration. bus_ is declared last and so is destroyed first, while
// the devices and calls it reads still exist.
SimProvider::~SimProvider() = default;

// The sink is borrowed, not owned. With none attached, calls still change state but nobody is
// told.
void SimProvider::Attach(ProviderSink* sink) { sink_ = sink; }

DWORD SimProvider::DeviceCount() { return static_cast<DWORD>(devices_.size()); }

LONG SimProvider::GetDevCaps(DWORD device, LINEDEVCAPS* caps) {
    if (device >= devices_.size()) return LINEERR_BADDEVICEID;
    const DeviceConfig& d = devices_[device];
    if (!d.capsReadable) return LINEERR_OPERATIONFAILED;
    // Derived from the index, so device 1 reports 0x51001; reordering the configured devices moves
    // the ids with the positions.
    caps->dwPermanentLineID = 0x51000 + device;
    caps->dwStringFormat = STRINGFORMAT_ASCII;
    caps->dwNumAddresses = 1;
    caps->dwMediaModes = d.mediaModes;
    caps->dwGenerateDigitModes = LINEDIGITMODE_DTMF;
    caps->dwMaxNumActiveCalls = 1;
    PutText(caps, &LINEDEVCAPS::dwProviderInfoSize, &LINEDEVCAPS::dwProviderInfoOffset, d.providerInfo);
    PutText(caps, &LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset, d.lineName);
    return 0;
}

LONG SimProvider::Open(DWORD device, DWORD mediaModes) {
    if (device >= devices_.size()) return LINEERR_BADDEVICEID;
    const DeviceConfig& d = devices_[device];
    // A device has one opener at a time: a second Open fails until Close, just as it does for a
    // device configured as allocated.
    if (d.allocated || open_[device]) return LINEERR_ALLOCATED;
    // Refuses a request with any bit the device lacks. With voice and datamodem configured, asking
    // for voice and g3fax leaves the g3fax bit over and fails; asking for voice alone passes.
    if (mediaModes & ~d.mediaModes) return LINEERR_INVALMEDIAMODE;
    open_[device] = true;
    return 0;
}

// Ends the device's calls by writing the state directly instead of through Report, so the sink
// gets no CallState for them. They are not marked released, so Live still finds them until
// Release.
void SimProvider::Close(DWORD device) {
    if (device >= open_.size()) return;
    open_[device] = false;
    for (SimCall& c : calls_)
        if (c.device == device && c.state != LINECALLSTATE_IDLE) c.state = LINECALLSTATE_IDLE;
}

bool SimProvider::IsOpen(DWORD device) const { return device < open_.size() && open_[device]; }

// Finds a call the application still holds. Idle calls count; deallocated ones do not, which is
// why the call methods answer LINEERR_INVALCALLHANDLE after Release.
SimCall* SimProvider::Live(DWORD call) {
    for (SimCall& c : calls_)
        if (c.id == call && !c.released) return &c;
    return nullptr;
}

// The returned reference, like pointers from Live and FindCall, lasts only until the next Add,
// which may erase entries or move the vector.
SimCall& SimProvider::Add(SimCall call) {
    // Deallocated calls go first, then idle ones; calls in progress stay.
    for (bool idleToo : {false, true}) {
        // The size is tested at each step, so erasing stops once there is room for one more. With
        // 100 calls where the 2nd is idle and the 5th released, the first pass drops the 5th and
        // the 2nd stays. If all are in progress nothing is erased and the list grows to 101.
        for (auto it = calls_.begin(); calls_.size() >= kCallHistory && it != calls_.end();) {
            const bool finished = it->released || (idleToo && it->state == LINECALLSTATE_IDLE);
            it = finished ? calls_.erase(it) : it + 1;
        }
    }
    calls_.push_back(std::move(call));
    return calls_.back();
}

// Unlike Live, this also finds deallocated calls, so their digits and dialed string can be read
// after Release.
const SimCall* SimProvider::FindCall(DWORD call) const {
    for (const SimCall& c : calls_)
        if (c.id == call) return &c;
    return nullptr;
}

// The state is stored before the sink is told, so a sink that calls back into the provider sees
// the new state.
void SimProvider::Report(SimCall& c, DWORD state, DWORD detail) {
    c.state = state;
    if (sink_) sink_->CallState(c.device, c.id, state, detail);
}

// Plays the whole scripted call before returning: the sink has received each state by the time the
// caller gets its 0.
LONG SimProvider::MakeCall(DWORD device, const std::string& destination, DWORD* call) {
    if (!IsOpen(device)) return LINEERR_OPERATIONFAILED;
    SimCall c;
    c.id = nextCall_++;
    c.device = device;
    c.dialed = destination;
    *call = c.id;
    SimCall& nc = Add(std::move(c));
    Report(nc, LINECALLSTATE_DIALTONE);
    Report(nc, LINECALLSTATE_DIALING);
    Report(nc, LINECALLSTATE_PROCEEDING);
    switch (outcome_) {
    case Outcome::Answer:
        Report(nc, LINECALLSTATE_RINGBACK);
        Report(nc, LINECALLSTATE_CONNECTED);
        break;
    // The call is left in ringback, the state from which FarAnswer can connect it.
    case Outcome::Ring: Report(nc, LINECALLSTATE_RINGBACK); break;
    case Outcome::Busy:
        Report(nc, LINECALLSTATE_BUSY);
        // Busy and unanswered calls stop at disconnected, not idle. The application's Drop or the
        // far end's hang-up takes them to idle, and until then Add does not count them as finished
        // unless they are released.
        Report(nc, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY);
        break;
    case Outcome::NoAnswer:
        Report(nc, LINECALLSTATE_RINGBACK);
        Report(nc, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        break;
    }
    return 0;
}

LONG SimProvider::Answer(DWORD call) {
    SimCall* c = Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    // Only an incoming call that is still being offered or was accepted can be answered; answering
    // twice fails because the first moved it to connected.
    if (!c->incoming || (c->state != LINECALLSTATE_OFFERING && c->state != LINECALLSTATE_ACCEPTED))
        return LINEERR_INVALCALLSTATE;
    Report(*c, LINECALLSTATE_CONNECTED);
    return 0;
}

LONG SimProvider::Drop(DWORD call) {
    SimCall* c = Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    // A disconnected call may still be dropped, which is how it reaches idle; a second Drop is
    // refused.
    if (c->state == LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
    Report(*c, LINECALLSTATE_IDLE);
    return 0;
}

// Marks the call instead of erasing it, so the history keeps its strings until Add needs the room.
// The sink is not told, and an unknown or already released id is ignored.
void SimProvider::Release(DWORD call) {
    SimCall* c = Live(call);
    if (!c) return;
    c->state = LINECALLSTATE_IDLE;
    c->released = true;
}

LONG SimProvider::GenerateDigits(DWORD call, const std::string& digits) {
    SimCall* c = Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    // Appended across calls: "12" followed by "#" is kept as "12#".
    c->digits += digits;
    return 0;
}

LONG SimProvider::GetCallInfo(DWORD call, LINECALLINFO* info) {
    SimCall* c = Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallID = c->id;
    info->dwCountryCode = 0;
    // Both sides are passed along with the direction: the caller fields matter for an incoming
    // call, the dialed string for an outgoing one.
    PutCallParties(info, {c->incoming, c->caller.origin, c->caller.flags, c->caller.number, c->caller.name, c->dialed});
    return 0;
}

LONG SimProvider::ConfigDialog(DWORD device, win::HWND owner) {
    if (device >= devices_.size()) return LINEERR_BADDEVICEID;
    const DeviceConfig& d = devices_[device];
    if (!d.properties) return LINEERR_OPERATIONFAILED;
    win::MessageBox(owner,
                    d.lineName + "\n" + d.providerInfo +
                        "\n\nThis simulated line has no settings of its own; it is set up in the "
                        "line simulator's configuration file.",
                    "", win::MB_OK | win::MB_ICONASTERISK);
    return 0;
}

DWORD SimProvider::Ring(DWORD device, const Caller& caller) {
    if (!IsOpen(device)) return 0;
    SimCall c;
    c.id = nextCall_++;
    c.device = device;
    c.incoming = true;
    // Stored before the offering is reported, so a sink that asks GetCallInfo at that moment
    // already gets the number and name.
    c.caller = caller;
    SimCall& nc = Add(std::move(c));
    Report(nc, LINECALLSTATE_OFFERING);
    if (sink_) sink_->CallInfoChanged(nc.id, LINECALLINFOSTATE_ORIGIN | LINECALLINFOSTATE_CALLERID);
    return nc.id;
}

// Picks the lowest-numbered open device, whether or not it already has a call, and gives 0 when
// none is open.
DWORD SimProvider::Ring(const Caller& caller) {
    for (DWORD d = 0; d < open_.size(); ++d)
        if (open_[d]) return Ring(d, caller);
    return 0;
}

bool SimProvider::FarAnswer(DWORD call) {
    SimCall* c = Live(call);
    // Incoming calls are refused, since there the far end is the caller and answering is the
    // application's part, through Answer.
    if (!c || c->incoming) return false;
    if (c->state != LINECALLSTATE_RINGBACK && c->state != LINECALLSTATE_PROCEEDING && c->state != LINECALLSTATE_DIALING)
        return false;
    Report(*c, LINECALLSTATE_CONNECTED);
    return true;
}

bool SimProvider::FarHangUp(DWORD call) {
    SimCall* c = Live(call);
    if (!c || c->state == LINECALLSTATE_IDLE) return false;
    // A call that ended as busy or unanswered is already disconnected and goes straight to idle,
    // so its disconnect mode is not followed by a second, normal one.
    if (c->state != LINECALLSTATE_DISCONNECTED) Report(*c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    Report(*c, LINECALLSTATE_IDLE);
    return true;
}

bool SimProvider::StartBus() {
    if (bus_) return bus_->Active();
    auto bus = std::make_unique<SimBus>(this);
    // The object is kept only once it runs, so after a failure bus_ stays null and a later
    // StartBus tries afresh.
    if (!bus->Start()) return false;
    bus_ = std::move(bus);
    return true;
}

bool SimProvider::BusActive() const { return bus_ && bus_->Active(); }

std::string SimProvider::BusName() const { return BusActive() ? bus_->ServiceName().toStdString() : std::string(); }

// The cast gives null both when no provider is in use under the name and when the one there is of
// another type.
SimProvider* Current() { return dynamic_cast<SimProvider*>(ProviderInUse("sim")); }

namespace {

// The bus control, unless QD_LINE_SIM_BUS=0 turns it off. Without a session
// bus the line still works; the user is told once why busctl cannot reach
// the simulator.
void StartBusUnlessOff(SimProvider& sim) {
    const char* bus = std::getenv("QD_LINE_SIM_BUS");
    // The variable is tested first, so "0" keeps StartBus from being called at all; unset or any
    // other value starts it.
    if ((!bus || std::string(bus) != "0") && !sim.StartBus())
        win::OutputDebugString("Line simulator: no session bus; its bus control is off.\n");
}

}  // namespace

std::unique_ptr<Provider> CreateFromSections(const std::string& sections) {
    std::vector<DeviceConfig> devices;
    std::string error;
    if (!ParseConfig(sections, &devices, &error)) {
        win::TraceF("line simulator: line config: %s; no simulated lines\n", error.c_str());
        return nullptr;
    }
    // No sections means no provider, not the default devices; only CreateFromEnvironment falls
    // back to those.
    if (devices.empty()) return nullptr;
    auto sim = std::make_unique<SimProvider>(std::move(devices));
    StartBusUnlessOff(*sim);
    return sim;
}

std::unique_ptr<Provider> CreateFromEnvironment() {
    std::vector<DeviceConfig> devices = DefaultDevices();
    // A variable that is set but empty counts as unset, so no file is tried and nothing is traced.
    if (const char* path = std::getenv("QD_LINE_SIM_CONFIG"); path && *path) {
        std::vector<DeviceConfig> loaded;
        std::string error;
        if (LoadConfigFile(path, &loaded, &error))
            devices = std::move(loaded);
        else
            win::TraceF("line simulator: %s; using the default devices\n", error.c_str());
    }
    auto sim = std::make_unique<SimProvider>(std::move(devices));
    StartBusUnlessOff(*sim);
    return sim;
}

}  // namespace line::sim
