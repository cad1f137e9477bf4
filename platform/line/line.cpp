// SPDX-License-Identifier: GPL-3.0-or-later
// The line layer: usage handles, lines and calls over the provider in use,
// and the queue through which every line message reaches its application.

#include "platform/line/line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/line/config.h"
#include "platform/line/line_testing.h"
#include "platform/line/provider.h"
#include "platform/line/registry.h"
#include "platform/win/win_memory.h"

namespace line {
namespace {

struct App {
    LINECALLBACK callback = nullptr;
};

// device is the number counted across all providers, so it must go through Layer::Locate before it
// is given to a provider.
struct Line {
    HLINEAPP app = 0;
    DWORD device = 0;
    DWORD callbackInstance = 0;
    DWORD privileges = 0;
};

// A call is tied to its provider by slot and providerCall together. state is the last state
// delivered to the application, which can lag behind what the provider has already reported.
// dropped is set by lineDrop and makes further answer, drop and digit requests fail while the
// entry itself stays.
struct Call {
    HLINE line = 0;
    DWORD device = 0;
    std::size_t slot = 0;  // the provider that owns the call
    DWORD providerCall = 0;
    DWORD state = 0;
    bool dropped = false;
};

// One provider in use. Each provider reports through its own sink, so the
// layer knows whose devices and calls a report is about.
struct Slot {
    std::string name;
    std::unique_ptr<Provider> provider;
    std::unique_ptr<ProviderSink> sink;
};

// The line layer's state: the providers in use, the usage, line and call
// handles given out, and the line messages waiting for their application.
class Layer {
public:
    std::vector<Slot> slots;
    std::string selected;
    std::map<HLINEAPP, App> apps;
    std::map<HLINE, Line> lines;
    std::map<HCALL, Call> calls;
    // The numbers the next handles of each kind get.
    DWORD nextApp = 0x00A00001;
    DWORD nextLine = 0x00B00001;
    DWORD nextCall = 0x00C00001;
    LONG nextRequest = 1;

    // Line messages waiting for delivery, oldest first. Each entry finds its
    // targets again when it runs, so a message for a line or call that went
    // away in the meantime is dropped.
    std::deque<std::function<void()>> pending;
    bool delivering = false;
    // The modal loops that were open when the message being delivered
    // began: a loop opened since lets the next messages through.
    int deliveryDepth = 0;

    // A modal loop opened by a callback delivers what waited before it.
    Layer() {
        win::AtModalLoop([] { Pump(); });
    }

    // Each item brings its own task, since one run of Pump delivers at most one item.
    void Post(std::function<void()> item) {
        pending.push_back(std::move(item));
        win::PostTask([] { Pump(); });
    }

    static void Pump();

    // Runs an asynchronous request's provider work now and queues its
    // LINE_REPLY ahead of whatever the provider reported meanwhile, so that
    // the reply reaches the application before the first state it led to.
    // Work that creates a call gives its handle in *made; the handle is
    // written into *lphCall just before the reply, if line and call are
    // still there.
    LONG Request(HLINE hLine, const std::function<LONG(HCALL* made)>& work, HCALL* lphCall = nullptr) {
        LONG request = NextRequest();
        // Whatever the provider posts during work lands at this index or later. With two items
        // already waiting and one state reported by the provider, mark is 2 and the reply goes in
        // at index 2, behind the older two and ahead of the new state.
        std::size_t mark = pending.size();
        HCALL made = 0;
        LONG result = work(&made);
        // The bound keeps the iterator within the queue should it have become shorter while work
        // ran.
        auto at = pending.begin() + static_cast<std::ptrdiff_t>(std::min(mark, pending.size()));
        pending.insert(at, [this, hLine, lphCall, made, request, result] {
            // Closing the line before this runs cancels the reply and leaves *lphCall unwritten.
            // Otherwise lphCall is used here, after the line function has returned, so the
            // caller's variable must live until the reply.
            if (!lines.count(hLine)) return;
            if (made && lphCall && calls.count(made)) *lphCall = made;
            Invoke(hLine, 0, LINE_REPLY, static_cast<DWORD>(request), static_cast<DWORD>(result), 0);
        });
        // The insert above bypasses Post, so the task for this item has to be posted here.
        win::PostTask([] { Pump(); });
        return request;
    }

    LONG NextRequest() {
        LONG id = nextRequest++;
        if (nextRequest <= 0) nextRequest = 1;
        return id;
    }

    const Call* FindCall(HCALL h) const {
        auto it = calls.find(h);
        return it == calls.end() ? nullptr : &it->second;
    }
    // Both parts must match, because each provider numbers its own calls and two providers may use
    // the same number.
    HCALL CallOf(std::size_t slot, DWORD providerCall) const {
        for (const auto& [h, c] : calls)
            if (c.slot == slot && c.providerCall == providerCall) return h;
        return 0;
    }

    // Devices are numbered across the providers in their order: the first
    // provider's devices from 0, the next one's after them, and so on.
    DWORD DeviceCount() const {
        DWORD n = 0;
        for (const Slot& s : slots) n += s.provider->DeviceCount();
        return n;
    }
    DWORD Base(std::size_t slot) const {
        DWORD n = 0;
        for (std::size_t i = 0; i < slot && i < slots.size(); ++i) n += slots[i].provider->DeviceCount();
        return n;
    }
    // The provider of a device and the device's number within it; false
    // for a device id beyond them all.
    bool Locate(DWORD device, std::size_t* slot, DWORD* local) const {
        DWORD base = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            DWORD n = slots[i].provider->DeviceCount();
            if (device - base < n) {
                *slot = i;
                *local = device - base;
                return true;
            }
            base += n;
        }
        return false;
    }
    Provider* ProviderOf(const Call& c) const { return c.slot < slots.size() ? slots[c.slot].provider.get() : nullptr; }
    HLINE LineOnDevice(DWORD device) const {
        for (const auto& [h, l] : lines)
            if (l.device == device) return h;
        return 0;
    }
    HCALL AddCall(HLINE hLine, DWORD device, std::size_t slot, DWORD providerCall) {
        const HCALL h{nextCall++};
        Call& c = calls[h];
        c.line = hLine;
        c.device = device;
        c.slot = slot;
        c.providerCall = providerCall;
        return h;
    }

    // Runs the application's callback for a message about one of its lines.
    void Invoke(HLINE hLine, DWORD hDevice, DWORD msg, DWORD p1, DWORD p2, DWORD p3) {
        auto l = lines.find(hLine);
        if (l == lines.end()) return;
        auto a = apps.find(l->second.app);
        if (a == apps.end() || !a->second.callback) return;
        // Everything needed is read from the maps before the application gets control, and nothing
        // is used after it. The callback may close this line or shut down its application, which
        // would invalidate both iterators.
        LINECALLBACK cb = a->second.callback;
        cb(hDevice, msg, l->second.callbackInstance, p1, p2, p3);
    }

    void DeliverState(std::size_t slot, DWORD localDevice, DWORD providerCall, DWORD state, DWORD detail) {
        HCALL h = CallOf(slot, providerCall);
        if (!h) {
            if (state != LINECALLSTATE_OFFERING || slot >= slots.size()) return;
            if (localDevice >= slots[slot].provider->DeviceCount()) return;
            DWORD device = Base(slot) + localDevice;
            HLINE hl = LineOnDevice(device);
            if (!hl) return;
            h = AddCall(hl, device, slot, providerCall);
        }
        Call& c = calls[h];
        c.state = state;
        DWORD privilege =
            (lines[c.line].privileges & LINECALLPRIVILEGE_OWNER) ? LINECALLPRIVILEGE_OWNER : LINECALLPRIVILEGE_MONITOR;
        Invoke(c.line, h.Value(), LINE_CALLSTATE, state, detail, privilege);
    }

    void DeliverCallMessage(std::size_t slot, DWORD providerCall, DWORD msg, DWORD p1) {
        HCALL h = CallOf(slot, providerCall);
        if (!h) return;
        Invoke(calls[h].line, h.Value(), msg, p1, 0, 0);
    }

    void ReleaseCall(HCALL h) {
        auto it = calls.find(h);
        if (it == calls.end()) return;
        // The provider and its call number are copied out first because erase invalidates the
        // iterator. The entry is gone before the provider is told, so anything still queued about
        // the call finds no handle.
        DWORD pc = it->second.providerCall;
        Provider* p = ProviderOf(it->second);
        calls.erase(it);
        if (p) p->Release(pc);
    }

    // Expects a handle that exists, as both callers ensure: indexing the map with an unknown one
    // would create an entry.
    void CloseLine(HLINE h) {
        // The handles are collected first because ReleaseCall erases from the map that is being
        // walked.
        std::vector<HCALL> gone;
        for (const auto& [hc, c] : calls)
            if (c.line == h) gone.push_back(hc);
        for (HCALL hc : gone) ReleaseCall(hc);
        DWORD device = lines[h].device;
        lines.erase(h);
        std::size_t slot = 0;
        DWORD local = 0;
        // The provider closes the device last, after its calls are released and the line has left
        // the map.
        if (Locate(device, &slot, &local)) slots[slot].provider->Close(local);
    }

    void AddSlot(const std::string& name, std::unique_ptr<Provider> p);
    LONG EnsureProvider();
};

// The sink of one provider: reports become queued line messages.
class SlotSink : public ProviderSink {
public:
    // slot must be the position the provider will have in Layer::slots, since every report is
    // resolved through it.
    SlotSink(Layer* layer, std::size_t slot) : layer_(layer), slot_(slot) {}
    void CallState(DWORD device, DWORD call, DWORD state, DWORD detail) override {
        // The queued function captures copies of the layer pointer and slot number, not the sink,
        // so running it later does not depend on the sink object. Nothing is looked up until then,
        // and no application callback runs inside the provider's report.
        Layer* l = layer_;
        std::size_t s = slot_;
        l->Post([l, s, device, call, state, detail] { l->DeliverState(s, device, call, state, detail); });
    }
    void CallInfoChanged(DWORD call, DWORD infoStates) override {
        Layer* l = layer_;
        std::size_t s = slot_;
        l->Post([l, s, call, infoStates] { l->DeliverCallMessage(s, call, LINE_CALLINFO, infoStates); });
    }
    void MonitorMedia(DWORD call, DWORD mediaMode) override {
        Layer* l = layer_;
        std::size_t s = slot_;
        l->Post([l, s, call, mediaMode] { l->DeliverCallMessage(s, call, LINE_MONITORMEDIA, mediaMode); });
    }

private:
    Layer* layer_;
    std::size_t slot_;
};

void Layer::AddSlot(const std::string& name, std::unique_ptr<Provider> p) {
    Slot s;
    s.name = name;
    // The current size is the index this slot receives from the push_back below, so nothing may be
    // added to slots in between. The sink lives on the heap, so the pointer given to Attach stays
    // valid when the Slot is moved into the vector.
    s.sink = std::make_unique<SlotSink>(this, slots.size());
    s.provider = std::move(p);
    s.provider->Attach(s.sink.get());
    slots.push_back(std::move(s));
}

// The providers in use: the one chosen by name (SelectProvider or
// QD_LINE_PROVIDER) alone; else every provider that has devices in the
// line configuration file, in the order the file names them first; else
// the simulator with its own device set.
LONG Layer::EnsureProvider() {
    // The choice is made once. Later applications share the providers already in use, and a change
    // of selection or environment has no effect on them.
    if (!slots.empty()) return 0;
    std::string name = selected;
    if (name.empty()) {
        const char* env = std::getenv("QD_LINE_PROVIDER");
        if (env && *env) name = env;
    }
    if (name.empty()) {
        LineConfig config;
        if (ReadLineConfig(LineConfigPath(), &config)) {
            for (const ProviderSections& part : config.providers) {
                std::unique_ptr<Provider> p = CreateConfiguredProvider(part.provider, config, part);
                // A provider that cannot be created from its sections is left out, and the next
                // ones take the device numbers it would have had. If none is left, the code falls
                // through to the simulator.
                if (p) AddSlot(part.provider, std::move(p));
            }
            if (!slots.empty()) return 0;
        }
        name = "sim";
    }
    std::unique_ptr<Provider> p = CreateProvider(name);
    // This ends in an error and not in the simulator when a provider chosen by name cannot be
    // created.
    if (!p) return LINEERR_NODRIVER;
    AddSlot(name, std::move(p));
    return 0;
}

// The one line layer of the process.
Layer& LineLayer() {
    static Layer layer;
    return layer;
}

void Layer::Pump() {
    Layer& l = LineLayer();
    // One message at a time: a message that arrives while a callback runs
    // (a nested event loop) waits until that callback has returned, unless
    // the callback has opened a modal loop since (a message box, a modal
    // dialog): inside it the messages go on, one at a time, as the old
    // platform's modal loops dispatched them, so the frame hears of a call
    // that ends while a box is up.
    if (l.pending.empty()) return;
    if (l.delivering && win::ModalDepth() <= l.deliveryDepth) return;
    std::function<void()> item = std::move(l.pending.front());
    l.pending.pop_front();
    const bool outerDelivering = l.delivering;
    const int outerDepth = l.deliveryDepth;
    l.delivering = true;
    l.deliveryDepth = win::ModalDepth();
    item();
    l.delivering = outerDelivering;
    l.deliveryDepth = outerDepth;
    if (!l.pending.empty()) win::PostTask([] { Pump(); });
}

bool VersionSupported(DWORD v) { return v >= kLowestApiVersion && v <= kHighestApiVersion; }

// LINECALLPRIVILEGE_NONE is accepted only on its own. Otherwise at least one of monitor and owner
// must be set, and no other bit.
bool ValidPrivileges(DWORD p) {
    if (p == LINECALLPRIVILEGE_NONE) return true;
    return p != 0 && (p & ~(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) == 0;
}

// Readies a caller's variable-sized structure: the fixed part is zeroed and both size counters
// start at its end, where PutTextRaw puts the first text. Only dwTotalSize survives. The caller
// must have checked that it covers sizeof(Struct), or the memset would run past the buffer.
template <class Struct>
void Prepare(Struct* s) {
    DWORD total = s->dwTotalSize;
    std::memset(static_cast<void*>(s), 0, sizeof(Struct));
    s->dwTotalSize = total;
    s->dwNeededSize = sizeof(Struct);
    s->dwUsedSize = sizeof(Struct);
}

}  // namespace

// ---------------------------------------------------------------- text helper

void PutTextRaw(void* base, DWORD total, DWORD* needed, DWORD* used, DWORD* sizeField, DWORD* offsetField,
                std::string_view text) {
    // The terminating zero is counted, and *needed grows whether or not the text fits, so the
    // application learns how large a buffer to bring next time.
    DWORD need = static_cast<DWORD>(text.size()) + 1;
    *needed += need;
    // Testing *used first keeps the subtraction from wrapping. With total 100 and both counters at
    // 90, "hello" needs 6, fits in 10 and is placed at offset 90. A following "world" needs 6 with
    // 4 left, so its size and offset become 0, used stays 96 and needed reaches 102. A text is
    // stored whole or not at all.
    if (*used <= total && need <= total - *used) {
        char* at = static_cast<char*>(base) + *used;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\0';
        *sizeField = need;
        *offsetField = *used;
        *used += need;
    } else {
        *sizeField = 0;
        *offsetField = 0;
    }
}

// Appends texts through the structure's size counters, so the structure must have been through
// Prepare. For an incoming call the flags decide which texts are written, and fields without their
// flag keep the zeros Prepare left. An outgoing call carries only the dialed address.
void PutCallParties(LINECALLINFO* info, const CallParties& parties) {
    if (parties.incoming) {
        info->dwOrigin = parties.origin;
        info->dwCallerIDFlags = parties.callerFlags;
        if (parties.callerFlags & LINECALLPARTYID_ADDRESS)
            PutText(info, &LINECALLINFO::dwCallerIDSize, &LINECALLINFO::dwCallerIDOffset, parties.number);
        if (parties.callerFlags & LINECALLPARTYID_NAME)
            PutText(info, &LINECALLINFO::dwCallerIDNameSize, &LINECALLINFO::dwCallerIDNameOffset, parties.name);
        info->dwCalledIDFlags = LINECALLPARTYID_UNKNOWN;
    } else {
        info->dwOrigin = LINECALLORIGIN_OUTBOUND;
        info->dwCallerIDFlags = LINECALLPARTYID_UNKNOWN;
        info->dwCalledIDFlags = LINECALLPARTYID_ADDRESS;
        PutText(info, &LINECALLINFO::dwCalledIDSize, &LINECALLINFO::dwCalledIDOffset, parties.dialed);
    }
}

// ---------------------------------------------------------------- configuration

bool SelectProvider(const char* name) {
    if (!name || !IsProviderRegistered(name)) return false;
    LineLayer().selected = name;
    return true;
}

Provider* CurrentProvider() { return LineLayer().slots.empty() ? nullptr : LineLayer().slots.front().provider.get(); }

Provider* ProviderInUse(const std::string& name) {
    for (const Slot& s : LineLayer().slots)
        if (s.name == name) return s.provider.get();
    return nullptr;
}

void ResetForTests() {
    Layer& l = LineLayer();
    l.pending.clear();
    l.calls.clear();
    l.lines.clear();
    l.apps.clear();
    l.slots.clear();
    l.selected.clear();
    l.delivering = false;
    l.deliveryDepth = 0;
}

// ---------------------------------------------------------------- operations

LONG lineInitialize(HLINEAPP* lphLineApp, HINSTANCE /*hInstance*/, LINECALLBACK lpfnCallback,
                    const char* /*lpszAppName*/, DWORD* lpdwNumDevs) {
    if (!lphLineApp || !lpdwNumDevs) return LINEERR_INVALPOINTER;
    *lphLineApp = 0;
    if (!lpfnCallback) return LINEERR_INVALPOINTER;
    Layer& l = LineLayer();
    if (LONG r = l.EnsureProvider(); r != 0) {
        *lpdwNumDevs = 0;
        return r;
    }
    const HLINEAPP h{l.nextApp++};
    l.apps[h].callback = lpfnCallback;
    *lphLineApp = h;
    *lpdwNumDevs = l.DeviceCount();
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion, DWORD dwAPIHighVersion,
                             DWORD* lpdwAPIVersion, LINEEXTENSIONID* lpExtensionID) {
    Layer& l = LineLayer();
    if (!l.apps.count(hLineApp)) return LINEERR_INVALAPPHANDLE;
    if (!lpdwAPIVersion) return LINEERR_INVALPOINTER;
    if (dwDeviceID >= l.DeviceCount()) return LINEERR_BADDEVICEID;
    DWORD version = std::min(dwAPIHighVersion, kHighestApiVersion);
    if (dwAPILowVersion > dwAPIHighVersion || version < std::max(dwAPILowVersion, kLowestApiVersion))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *lpdwAPIVersion = version;
    if (lpExtensionID) *lpExtensionID = LINEEXTENSIONID{};
    return 0;
}

LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion, DWORD dwExtVersion,
              DWORD dwCallbackInstance, DWORD dwPrivileges, DWORD dwMediaModes,
              const LINECALLPARAMS* /*lpCallParams*/) {
    Layer& l = LineLayer();
    if (!l.apps.count(hLineApp)) return LINEERR_INVALAPPHANDLE;
    if (!lphLine) return LINEERR_INVALPOINTER;
    std::size_t slot = 0;
    DWORD local = 0;
    if (!l.Locate(dwDeviceID, &slot, &local)) return LINEERR_BADDEVICEID;
    if (!VersionSupported(dwAPIVersion)) return LINEERR_INCOMPATIBLEAPIVERSION;
    if (dwExtVersion != 0) return LINEERR_INCOMPATIBLEEXTVERSION;
    if (!ValidPrivileges(dwPrivileges)) return LINEERR_INVALPRIVSELECT;
    if ((dwPrivileges & LINECALLPRIVILEGE_OWNER) && (dwMediaModes == 0 || (dwMediaModes & ~kAllMediaModes) != 0))
        return LINEERR_INVALMEDIAMODE;
    if (l.LineOnDevice(dwDeviceID)) return LINEERR_ALLOCATED;
    if (LONG r = l.slots[slot].provider->Open(local, dwMediaModes); r != 0) return r;
    const HLINE h{l.nextLine++};
    Line& line = l.lines[h];
    line.app = hLineApp;
    line.device = dwDeviceID;
    line.callbackInstance = dwCallbackInstance;
    line.privileges = dwPrivileges;
    *lphLine = h;
    return 0;
}

LONG lineClose(HLINE hLine) {
    Layer& l = LineLayer();
    if (!l.lines.count(hLine)) return LINEERR_INVALLINEHANDLE;
    l.CloseLine(hLine);
    return 0;
}

LONG lineShutdown(HLINEAPP hLineApp) {
    Layer& l = LineLayer();
    if (!l.apps.count(hLineApp)) return LINEERR_INVALAPPHANDLE;
    std::vector<HLINE> gone;
    for (const auto& [h, line] : l.lines)
        if (line.app == hLineApp) gone.push_back(h);
    for (HLINE h : gone) l.CloseLine(h);
    l.apps.erase(hLineApp);
    return 0;
}

LONG lineMakeCall(HLINE hLine, HCALL* lphCall, const char* lpszDestAddress, DWORD /*dwCountryCode*/,
                  const LINECALLPARAMS* /*lpCallParams*/) {
    Layer& l = LineLayer();
    auto it = l.lines.find(hLine);
    if (it == l.lines.end()) return LINEERR_INVALLINEHANDLE;
    if (!lphCall || !lpszDestAddress) return LINEERR_INVALPOINTER;
    if (!*lpszDestAddress) return LINEERR_INVALADDRESS;
    if (!(it->second.privileges & LINECALLPRIVILEGE_OWNER)) return LINEERR_OPERATIONUNAVAIL;
    DWORD device = it->second.device;
    std::size_t slot = 0;
    DWORD local = 0;
    if (!l.Locate(device, &slot, &local)) return LINEERR_OPERATIONFAILED;
    // The address may hold a calling-card number: the copy made for the
    // provider is wiped.
    std::string destination(lpszDestAddress);
    const LONG requested = l.Request(
        hLine,
        [&](HCALL* made) {
            DWORD providerCall = 0;
            LONG result = l.slots[slot].provider->MakeCall(local, destination, &providerCall);
            if (result == 0) *made = l.AddCall(hLine, device, slot, providerCall);
            return result;
        },
        lphCall);
    win::SecureZeroText(destination);
    return requested;
}

LONG lineAnswer(HCALL hCall, const char* /*lpsUserUserInfo*/, DWORD /*dwSize*/) {
    Layer& l = LineLayer();
    auto it = l.calls.find(hCall);
    if (it == l.calls.end() || it->second.dropped) return LINEERR_INVALCALLHANDLE;
    if (it->second.state != LINECALLSTATE_OFFERING && it->second.state != LINECALLSTATE_ACCEPTED)
        return LINEERR_INVALCALLSTATE;
    DWORD pc = it->second.providerCall;
    Provider* p = l.ProviderOf(it->second);
    return l.Request(it->second.line, [p, pc](HCALL*) { return p->Answer(pc); });
}

LONG lineDrop(HCALL hCall, const char* /*lpsUserUserInfo*/, DWORD /*dwSize*/) {
    Layer& l = LineLayer();
    auto it = l.calls.find(hCall);
    if (it == l.calls.end() || it->second.dropped) return LINEERR_INVALCALLHANDLE;
    if (it->second.state == LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
    it->second.dropped = true;
    DWORD pc = it->second.providerCall;
    Provider* p = l.ProviderOf(it->second);
    return l.Request(it->second.line, [p, pc](HCALL*) { return p->Drop(pc); });
}

LONG lineDeallocateCall(HCALL hCall) {
    Layer& l = LineLayer();
    auto it = l.calls.find(hCall);
    if (it == l.calls.end()) return LINEERR_INVALCALLHANDLE;
    // The owner of a call keeps it until the application has seen it go
    // idle: a call dropped but not yet idle still has its last states to
    // report.
    auto line = l.lines.find(it->second.line);
    bool owner = line != l.lines.end() && (line->second.privileges & LINECALLPRIVILEGE_OWNER);
    if (owner && it->second.state != LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
    l.ReleaseCall(hCall);
    return 0;
}

LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, const char* lpszDigits, DWORD /*dwDuration*/) {
    Layer& l = LineLayer();
    auto it = l.calls.find(hCall);
    if (it == l.calls.end() || it->second.dropped) return LINEERR_INVALCALLHANDLE;
    if (dwDigitMode != LINEDIGITMODE_DTMF && dwDigitMode != LINEDIGITMODE_PULSE) return LINEERR_INVALDIGITMODE;
    if (!lpszDigits) return LINEERR_INVALPOINTER;
    const char* allowed = dwDigitMode == LINEDIGITMODE_DTMF ? "0123456789ABCD*#," : "0123456789,";
    for (const char* p = lpszDigits; *p; ++p)
        if (!std::strchr(allowed, *p)) return LINEERR_INVALDIGITS;
    DWORD state = it->second.state;
    if (state == LINECALLSTATE_IDLE || state == LINECALLSTATE_OFFERING || state == LINECALLSTATE_DISCONNECTED)
        return LINEERR_INVALCALLSTATE;
    return l.ProviderOf(it->second)->GenerateDigits(it->second.providerCall, lpszDigits);
}

LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo) {
    Layer& l = LineLayer();
    const Call* c = l.FindCall(hCall);
    if (!c) return LINEERR_INVALCALLHANDLE;
    if (!lpCallInfo) return LINEERR_INVALPOINTER;
    if (lpCallInfo->dwTotalSize < sizeof(LINECALLINFO)) return LINEERR_STRUCTURETOOSMALL;
    DWORD total = lpCallInfo->dwTotalSize;
    Prepare(lpCallInfo);
    lpCallInfo->hLine = c->line;
    lpCallInfo->dwLineDeviceID = c->device;
    lpCallInfo->dwCallStates = c->state;
    LONG r = l.ProviderOf(*c)->GetCallInfo(c->providerCall, lpCallInfo);
    lpCallInfo->dwTotalSize = total;
    return r;
}

LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps) {
    Layer& l = LineLayer();
    if (!l.apps.count(hLineApp)) return LINEERR_INVALAPPHANDLE;
    std::size_t slot = 0;
    DWORD local = 0;
    if (!l.Locate(dwDeviceID, &slot, &local)) return LINEERR_BADDEVICEID;
    if (!VersionSupported(dwAPIVersion)) return LINEERR_INCOMPATIBLEAPIVERSION;
    if (dwExtVersion != 0) return LINEERR_INCOMPATIBLEEXTVERSION;
    if (!lpLineDevCaps) return LINEERR_INVALPOINTER;
    if (lpLineDevCaps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
    DWORD total = lpLineDevCaps->dwTotalSize;
    Prepare(lpLineDevCaps);
    LONG r = l.slots[slot].provider->GetDevCaps(local, lpLineDevCaps);
    lpLineDevCaps->dwTotalSize = total;
    return r;
}

LONG lineConfigDialog(DWORD dwDeviceID, win::HWND hwndOwner, const char* lpszDeviceClass) {
    Layer& l = LineLayer();
    if (l.apps.empty() || l.slots.empty()) return LINEERR_UNINITIALIZED;
    if (lpszDeviceClass && std::strcmp(lpszDeviceClass, "tapi/line") != 0) return LINEERR_INVALDEVICECLASS;
    std::size_t slot = 0;
    DWORD local = 0;
    if (!l.Locate(dwDeviceID, &slot, &local)) return LINEERR_BADDEVICEID;
    return l.slots[slot].provider->ConfigDialog(local, hwndOwner);
}

}  // namespace line
