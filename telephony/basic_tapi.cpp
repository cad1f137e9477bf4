// SPDX-License-Identifier: GPL-3.0-or-later
#include "telephony/basic_tapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win/win_memory.h"
#include "platform/win/win_text.h"
#include "settings/settings_session.h"
#include "telephony/call_messages.h"

using namespace line;

// Drives a telephone line through the TAPI line functions: it opens a device, turns typed numbers
// into dial strings and reports call events to a registered window. Construction clears the
// handles, tries to open a line, publishes the object in this pointer and then reads the settings.
// The line callback is handed no object, so it finds the engine here and hands call events to it;
// these go out through NotifyWindow, which queries the call first when the event is a caller ID.
// Dialing runs from MakeCall through ComposeDialString to lineMakeCall. Both directions share
// hCall, which dialing and call events overwrite.
cBasicTapi* g_pBasicTapi = nullptr;

// Shared by all engines and kept between calls: when a device refuses the mode, OpenLine flips
// this value and leaves it flipped, so the next opening starts with the mode tried last. The scan
// keeps its own copy, so neither search disturbs the other.
DWORD cBasicTapi::openMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
DWORD cBasicTapi::scanMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;

namespace {

constexpr DWORD kPrivileges = LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR;

// Caller-ID number in full international form: its length, and where the
// area code and the local number stand in it.
constexpr std::size_t kFullFormLength = 16;
// Positions count from 0. In "+1 (212) 5550123" the area code 212 stands at 4 to 6, the closing
// parenthesis and the space at 7 and 8, and the local number 5550123 at 9 to 15, which makes 16
// characters.
constexpr std::size_t kAreaCodeAt = 4;
constexpr std::size_t kAreaCodeLength = 3;
constexpr std::size_t kLocalAt = 9;
constexpr std::size_t kLocalLength = 7;
// The caller-ID atom's text, "number~name": at most 127 characters and the
// terminator; a longer text is cut.
constexpr std::size_t kCallerIdTextSize = 128;

// The API versions the engine asks for: the configured device is opened at
// 1.3 to 2.1; the scan over every device, which must find any line it can
// open, accepts 1.0 to 3.1; the lookup by name asks 1.0 to 2.1.
constexpr DWORD kOpenVersionLow = LINE_API_VERSION_1_3;
constexpr DWORD kOpenVersionHigh = LINE_API_VERSION_2_1;
constexpr DWORD kScanVersionLow = LINE_API_VERSION_1_0;
constexpr DWORD kScanVersionHigh = LINE_API_VERSION_3_1;
constexpr DWORD kLookupVersionLow = LINE_API_VERSION_1_0;
constexpr DWORD kLookupVersionHigh = LINE_API_VERSION_2_1;

// Anything other than data modem turns into data modem, so two calls in a row bring back
// interactive voice, and a retry loop has just two modes to alternate between.
DWORD ToggleMediaMode(DWORD mode) {
    return mode == LINEMEDIAMODE_DATAMODEM ? LINEMEDIAMODE_INTERACTIVEVOICE : LINEMEDIAMODE_DATAMODEM;
}

// A caller-allocated line structure of a fixed total size, zero-filled.
template <class T>
class LineBuffer {
public:
    // The size is raised to at least sizeof(T), so the fixed part always fits. Storage is made of
    // whole DWORDs to keep the structure aligned: with 4-byte DWORDs, a size of 10 takes (10 + 3)
    // / 4 = 3 of them. The trailing parentheses zero the memory.
    explicit LineBuffer(DWORD size)
        : size_(size < sizeof(T) ? sizeof(T) : size),
          storage_(new DWORD[(size_ + sizeof(DWORD) - 1) / sizeof(DWORD)]()) {
        // The structure is built inside the storage, which owns the memory; its destructor is
        // never run, so T has to be a plain structure. The total size must be set before the
        // buffer goes to a line function, which learns from it how much it may write.
        data_ = new (storage_.get()) T{};
        data_->dwTotalSize = static_cast<DWORD>(size_);
    }
    T* get() { return data_; }
    T* operator->() { return data_; }

    // The text at offset, cut to its stated size less one byte. The provider
    // gives offset and size; a text reaching past the buffer is cut at its
    // end, one starting outside the variable part is empty, and a missing
    // terminator never leads the read beyond the buffer.
    std::string Text(DWORD offset, DWORD size) const {
        // Testing the offset against the size first also keeps the subtraction below from wrapping
        // around.
        if (size == 0 || offset < sizeof(T) || offset >= size_) return {};
        // The stated size counts the terminator: "Alice" comes with size 6 and gives n = 5. In a
        // buffer of 100 bytes, a text at offset 96 with size 20 gives 19, which the next line cuts
        // to 4.
        std::size_t n = size - 1;
        if (n > size_ - offset) n = size_ - offset;
        const char* p = reinterpret_cast<const char*>(storage_.get()) + offset;
        // strnlen ends the text at an earlier terminator when the provider stated more bytes than
        // the text uses.
        return std::string(p, strnlen(p, n));
    }

private:
    // Must stay declared ahead of storage_, whose initializer computes the allocation from it;
    // members are initialized in the order of declaration.
    std::size_t size_;
    std::unique_ptr<DWORD[]> storage_;
    T* data_;
};

// Trace texts of lineOpen failures during the device scan.
const char* ScanFailureText(LONG r) {
    // A null result stands for a code without a text, which TraceText passes over silently; a new
    // code needs only a new case.
    switch (r) {
    case LINEERR_ALLOCATED: return "LINEERR_ALLOCATED\t\n";
    case LINEERR_BADDEVICEID: return "LINEERR_BADDEVICEID\t\n";
    case LINEERR_INCOMPATIBLEAPIVERSION: return "LINEERR_INCOMPATIBLEAPIVERSION\t\n";
    case LINEERR_INCOMPATIBLEEXTVERSION: return "LINEERR_INCOMPATIBLEEXTVERSION\t\n";
    case LINEERR_INVALAPPHANDLE: return "LINEERR_INVALAPPHANDLE\t\n";
    case LINEERR_INVALMEDIAMODE: return "LINEERR_INVALMEDIAMODE\t\n";
    case LINEERR_INVALPOINTER: return "LINEERR_INVALPOINTER\t\n";
    case LINEERR_INVALPRIVSELECT: return "LINEERR_INVALPRIVSELECT\t\n";
    case LINEERR_LINEMAPPERFAILED: return "LINEERR_LINEMAPPERFAILED\n";
    case LINEERR_NODEVICE: return "LINEERR_NODEVICE\t\n";
    case LINEERR_NODRIVER: return "LINEERR_NODRIVER\n";
    case LINEERR_NOMEM: return "LINEERR_NOMEM\n";
    case LINEERR_OPERATIONFAILED: return "LINEERR_OPERATIONFAILED\n";
    case LINEERR_OPERATIONUNAVAIL: return "LINEERR_OPERATIONUNAVAIL\t\n";
    case LINEERR_RESOURCEUNAVAIL: return "LINEERR_RESOURCEUNAVAIL\n";
    case LINEERR_STRUCTURETOOSMALL: return "LINEERR_STRUCTURETOOSMALL\n";
    case LINEERR_UNINITIALIZED: return "LINEERR_UNINITIALIZED\n";
    case LINEERR_REINIT: return "LINEERR_REINIT\n";
    default: return nullptr;
    }
}

// Trace texts of lineGetDevCaps failures.
const char* DevCapsFailureText(LONG r) {
    switch (r) {
    case LINEERR_BADDEVICEID: return "LINEERR_BADDEVICEID\n";
    case LINEERR_INCOMPATIBLEAPIVERSION: return "LINEERR_INCOMPATIBLEAPIVERSION\n";
    case LINEERR_INCOMPATIBLEEXTVERSION: return "LINEERR_INCOMPATIBLEEXTVERSION\n";
    case LINEERR_INVALAPPHANDLE: return "LINEERR_INVALAPPHANDLE\n";
    case LINEERR_INVALPOINTER: return "LINEERR_INVALPOINTER\n";
    case LINEERR_NODEVICE: return "LINEERR_NODEVICE\n";
    case LINEERR_NODRIVER: return "LINEERR_NODRIVER\n";
    case LINEERR_NOMEM: return "LINEERR_NOMEM\n";
    case LINEERR_OPERATIONFAILED: return "LINEERR_OPERATIONFAILED\n";
    case LINEERR_OPERATIONUNAVAIL: return "LINEERR_OPERATIONUNAVAIL\n";
    case LINEERR_RESOURCEUNAVAIL: return "LINEERR_RESOURCEUNAVAIL\n";
    case LINEERR_STRUCTURETOOSMALL: return "LINEERR_STRUCTURETOOSMALL\n";
    case LINEERR_UNINITIALIZED: return "LINEERR_UNINITIALIZED\n";
    default: return nullptr;
    }
}

// Texts of lineGetCallInfo failures, given to the caller as the name.
const char* CallInfoFailureText(LONG r) {
    // These texts can travel further than the trace: GetCallInfo puts them in the caller's name,
    // and for a caller-ID event NotifyWindow then sends that name on to the window.
    switch (r) {
    case LINEERR_INVALCALLHANDLE: return "Invalid Call Handle\n";
    case LINEERR_INVALPOINTER: return "Invalid Pointer\n";
    case LINEERR_NOMEM: return "Not enough memory\n";
    case LINEERR_OPERATIONFAILED: return "Operation Failed\n";
    case LINEERR_OPERATIONUNAVAIL: return "Operation Unsuccessful\n";
    case LINEERR_RESOURCEUNAVAIL: return "Resource Unavailable\n";
    case LINEERR_STRUCTURETOOSMALL: return "Structure too small\n";
    case LINEERR_UNINITIALIZED: return "Line uninitialized\n";
    default: return nullptr;
    }
}

// What the engine does on each call state: the trace, and the message the
// frame gets (0: none).
struct CallStateAction {
    DWORD state;
    const char* trace;
    win::UINT message;
};
// States are compared for equality and the first match wins, so each state has one row. A row with
// message 0 is traced only; giving it a message is enough to make OnCallState notify the window.
constexpr CallStateAction kCallStateActions[] = {
    {LINECALLSTATE_IDLE, "Call Idle.\n", UWM_CALL_IDLE},
    {LINECALLSTATE_OFFERING, "Offering.\n", UWM_CALL_OFFERING},
    {LINECALLSTATE_ACCEPTED, "Accepted.\n", 0},
    {LINECALLSTATE_DIALTONE, "Dialtone.\n", UWM_CALL_DIALTONE},
    {LINECALLSTATE_DIALING, "Dialing.\n", 0},
    {LINECALLSTATE_RINGBACK, "Ringback.\n", 0},
    {LINECALLSTATE_BUSY, "Busy.\n", 0},
    {LINECALLSTATE_SPECIALINFO, "Special Info.\n", 0},
    {LINECALLSTATE_CONNECTED, "Connected.\n", UWM_CALL_CONNECTED},
    {LINECALLSTATE_PROCEEDING, "Proceeding.\n", UWM_CALL_PROCEEDING},
    {LINECALLSTATE_ONHOLD, "Onhold.\n", 0},
    {LINECALLSTATE_CONFERENCED, "Conferenced.\n", 0},
    {LINECALLSTATE_ONHOLDPENDCONF, "Onhold Pend Conf.\n", 0},
    {LINECALLSTATE_ONHOLDPENDTRANSFER, "Onhold Pend Transfer.\n", 0},
    {LINECALLSTATE_DISCONNECTED, "Disconnected.\n", UWM_CALL_DISCONNECTED},
    {LINECALLSTATE_UNKNOWN, "Unknown.\n", 0},
};
// The trace of a state the table does not know.
constexpr const char* kUnknownCallStateTrace = "Default.\n";

const CallStateAction* FindCallState(DWORD state) {
    for (const CallStateAction& a : kCallStateActions)
        if (a.state == state) return &a;
    return nullptr;
}

void TraceText(const char* text) {
    if (text) win::OutputDebugString(text);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

cBasicTapi::cBasicTapi() { InitTapi(); }

cBasicTapi::~cBasicTapi() {
    // The line is closed while the pointer still leads to this object, so an event delivered
    // during the shutdown still finds a live engine. The pointer is cleared only if it is this
    // engine's, since a later engine may have replaced it.
    ShutdownTapi();
    // The callback must not reach an engine that is gone.
    if (g_pBasicTapi == this) g_pBasicTapi = nullptr;
}

int cBasicTapi::InitTapi() {
    // The handles are zeroed before anything is opened because OpenLine and FindAndOpenLine take a
    // zero hLineApp as the sign that the line service still has to be initialized.
    hInstance = 0;  // the process has no instance handle of its own
    hLineApp = 0;
    win::OutputDebugString("g_hLineApp=Null\n");
    hLine = 0;
    hCall = 0;
    numDevs = 0;
    apiVersion = kOpenVersionLow;
    // The result is not used: an engine without an open line is still a usable object, and hLine
    // stays the way to tell. Since the pointer is set afterwards, events that arrive during the
    // opening do not reach this engine.
    FindAndOpenLine();
    g_pBasicTapi = this;
    // The return value speaks of the settings alone: 1 when they were read, 0 when they were not
    // available.
    return LoadSettings();
}

// Fills hLineApp and numDevs, the device count that bounds the loops over devices. Callers decide
// by hLineApp rather than by the returned code, which serves for the trace.
LONG cBasicTapi::InitializeLine() {
    LONG r = lineInitialize(&hLineApp, hInstance, &cBasicTapi::LineCallback, "VUZivaz", &numDevs);
    win::TraceF("There are %i TAPI devices.\n", static_cast<int>(numDevs));
    win::TraceF("This app is  %x.\n", hLineApp.Value());
    if (r != 0) win::OutputDebugString("lineInitialize Error.\n");
    return r;
}

// Returns 0 on success and 1 on failure. The line service is initialized on demand, so the method
// also works after ShutdownTapi has cleared the handle.
int cBasicTapi::OpenLine(int device) {
    if (hLineApp == 0) {
        InitializeLine();
        if (hLineApp == 0) return 1;
    }
    DWORD dev = static_cast<DWORD>(device);
    DWORD version = 0;
    LINEEXTENSIONID ext;
    lineNegotiateAPIVersion(hLineApp, dev, kOpenVersionLow, kOpenVersionHigh, &version, &ext);
    // Kept beyond this call: the capability queries in LineDialsAddresses, OpenLineName and
    // FillDeviceList pass this version on.
    apiVersion = version;
    hLine = 0;
    LONG r = lineOpen(hLineApp, dev, &hLine, apiVersion, 0, 0, kPrivileges, openMediaMode, nullptr);
    // Only a refused media mode is worth a second try with the other mode; any other error would
    // not be cured by it. hLine is zeroed again so that the retry starts from a clear handle.
    if (r == LINEERR_INVALMEDIAMODE) {
        openMediaMode = ToggleMediaMode(openMediaMode);
        hLine = 0;
        r = lineOpen(hLineApp, dev, &hLine, apiVersion, 0, 0, kPrivileges, openMediaMode, nullptr);
    }
    if (r != 0) return 1;
    win::OutputDebugString("Line Open Successful.\n");
    return 0;
}

// Tries the device in deviceId first and scans all devices from 0 upwards only if that fails. The
// first device that opens wins and its index is stored in deviceId. Returns 0 with a line open,
// else 1.
int cBasicTapi::FindAndOpenLine() {
    if (OpenLine(deviceId) == 0) return 0;
    if (hLineApp == 0) {
        LONG r = InitializeLine();
        if (hLineApp == 0) {
            win::TraceF("There is no LineApp handle. (%i)\n", static_cast<int>(r));
            return 1;
        }
    }
    for (DWORD i = 0; i < numDevs; ++i) {
        win::TraceF("trying Line # %i\n", static_cast<int>(i));
        LONG r;
        // One pass makes up to two attempts, one in each media mode. If the second fails too and
        // privilege is still owner, the loop runs once more, so a device gets at most four
        // lineOpen calls.
        for (;;) {
            DWORD version = 0;
            LINEEXTENSIONID ext;
            lineNegotiateAPIVersion(hLineApp, i, kScanVersionLow, kScanVersionHigh, &version, &ext);
            apiVersion = version;
            hLine = 0;
            r = lineOpen(hLineApp, i, &hLine, apiVersion, 0, 0, kPrivileges, scanMediaMode, nullptr);
            if (r != LINEERR_INVALMEDIAMODE) break;
            // The flipped mode stays in force for the devices that follow: if device 0 was last
            // tried as data modem, device 1 is tried as data modem first.
            scanMediaMode = ToggleMediaMode(scanMediaMode);
            hLine = 0;
            r = lineOpen(hLineApp, i, &hLine, apiVersion, 0, 0, kPrivileges, scanMediaMode, nullptr);
            if (r == 0 || privilege != static_cast<int>(LINECALLPRIVILEGE_OWNER)) break;
            // One more attempt on this device, once until the setting is read again.
            win::OutputDebugString("LINEERR_INVALMEDIAMODE\t\n");
            // Serves as the marker that the extra pass is used up: the test above now ends the
            // loop, for this device and those after it. The privileges passed to lineOpen are
            // kPrivileges in every attempt.
            privilege = static_cast<int>(LINECALLPRIVILEGE_MONITOR);
        }
        if (r == 0) {
            deviceId = static_cast<int>(i);
            win::OutputDebugString("Line Open Successful.\n");
            return 0;
        }
        hLine = 0;
        TraceText(ScanFailureText(r));
    }
    return 1;
}

// Returns 0 before touching a single field when the settings are not open or one of the two read
// functions is absent, so the values held so far survive.
int cBasicTapi::LoadSettings() {
    const SettingsApi& api = Settings().settingsApi;
    if (!Settings().settingsOpen || !api.GetQMSettingFromDBInt || !api.GetQMSettingFromDB) return 0;
    // Cleared first so that a key which cannot be read ends up empty instead of keeping a value
    // from an earlier load.
    localCountryCode.clear();
    localAreaCode.clear();
    outsideLine.clear();
    longDistance.clear();
    international.clear();
    const char* user = Settings().RecordUser();
    deviceId = api.GetQMSettingFromDBInt(user, "ID", -1);
    struct {
        const char* key;
        std::string* field;
    } const kLocation[] = {
        {"LocalCountryCode", &localCountryCode}, {"LocalAreaCode", &localAreaCode}, {"OutsideLine", &outsideLine},
        {"LongDistance", &longDistance},         {"International", &international},
    };
    for (const auto& s : kLocation) {
        // A fresh zeroed buffer for each key, so no text of the previous key can show through. The
        // field is assigned only when the read returns 0.
        char buffer[win::BufferSizeFor(kLocationLimit)] = {};
        if (api.GetQMSettingFromDB(user, s.key, nullptr, buffer, sizeof buffer) == 0)
            *s.field = win::BufferText(buffer, sizeof buffer, kLocationLimit);
    }
    // Reading the owner default back also re-arms the extra attempt that FindAndOpenLine spends by
    // setting this field to monitor.
    privilege = api.GetQMSettingFromDBInt(user, "Privilege", static_cast<int>(LINECALLPRIVILEGE_OWNER));
    mediaMode = api.GetQMSettingFromDBInt(user, "MediaMode", 4);
    return 1;
}

// An invalid window is refused with 0 and leaves the window registered earlier in place; 1 means
// that notifyWnd now receives the call messages.
int cBasicTapi::RegisterWindow(win::HWND w) {
    if (win::IsWindow(w)) {
        notifyWnd = w;
        win::OutputDebugString("Window Registration Success.\n");
        return 1;
    }
    win::OutputDebugString("Window Registration Failure.\n");
    return 0;
}

// The line is closed before the application handle it was opened under is shut down. Each handle
// is zeroed once released, so a second call, such as the destructor's after an explicit one, does
// nothing.
void cBasicTapi::ShutdownTapi() {
    if (hLine != 0) {
        LONG r = lineClose(hLine);
        hLine = 0;
        win::TraceF("lineClose -> %i.\n", static_cast<int>(r));
    }
    if (hLineApp != 0) {
        LONG r = lineShutdown(hLineApp);
        hLineApp = 0;
        win::OutputDebugString("g_hLineApp=Null\n");
        win::TraceF("lineShutdown -> %i.\n", static_cast<int>(r));
    }
}

// ---------------------------------------------------------------- line events

void cBasicTapi::LineCallback(DWORD hDevice, DWORD dwMsg, DWORD dwCallbackInstance, DWORD dwParam1, DWORD dwParam2,
                              DWORD dwParam3) {
    win::TraceF("The call ownder is %x.\n", dwParam3);
    // For call-info and call-state events hDevice carries the call handle, which the two handlers
    // store as hCall. Events without an engine to take them are dropped.
    switch (dwMsg) {
    case LINE_CALLINFO:
        if (g_pBasicTapi) g_pBasicTapi->OnCallInfo(hDevice, dwMsg, dwCallbackInstance, dwParam1, dwParam2, dwParam3);
        break;
    case LINE_CALLSTATE:
        if (g_pBasicTapi) g_pBasicTapi->OnCallState(hDevice, dwMsg, dwCallbackInstance, dwParam1, dwParam2, dwParam3);
        break;
    case LINE_MONITORMEDIA:
        // The media modes are bits in one value, so separate tests are needed: an event with
        // several bits set traces a line for each.
        if (dwParam1 & LINEMEDIAMODE_INTERACTIVEVOICE) win::OutputDebugString("Interactive Voice Call.\n");
        if (dwParam1 & LINEMEDIAMODE_G3FAX) win::OutputDebugString("Fax 3 Call.\n");
        if (dwParam1 & LINEMEDIAMODE_G4FAX) win::OutputDebugString("Fax 4 Call.\n");
        if (dwParam1 & LINEMEDIAMODE_DATAMODEM) win::OutputDebugString("Modem Call.\n");
        break;
    case LINE_REPLY:
        // Reply to an asynchronous request such as dialing or answering; the second parameter is
        // its result, with 0 for success.
        if (dwParam2 != 0) win::OutputDebugString("LINE_REPLY error\n");
        break;
    default: break;
    }
}

void cBasicTapi::OnCallState(DWORD hDevice, DWORD, DWORD, DWORD dwParam1, DWORD, DWORD) {
    // Stored before the notification because NotifyWindow puts hCall into the message. A state
    // missing from the table is traced as the default one and sends no message.
    hCall = HCALL{hDevice};
    const CallStateAction* action = FindCallState(dwParam1);
    win::OutputDebugString(action != nullptr ? action->trace : kUnknownCallStateTrace);
    if (action != nullptr && action->message != 0) NotifyWindow(action->message, 0, 0);
    // An idle call is done with once the frame has been told.
    if (dwParam1 == LINECALLSTATE_IDLE && hCall != 0) {
        // Freed only after NotifyWindow has returned, so the window can still use the handle while
        // it handles the idle message. Zeroing hCall keeps later calls from using a released
        // handle.
        lineDeallocateCall(hCall);
        hCall = 0;
    }
}

void cBasicTapi::OnCallInfo(DWORD hDevice, DWORD, DWORD, DWORD dwParam1, DWORD, DWORD) {
    hCall = HCALL{hDevice};
    // The parameter is a set of bits, so one event may report origin and caller ID together; the
    // window is then told of the origin first.
    if (dwParam1 & LINECALLINFOSTATE_ORIGIN) {
        win::OutputDebugString("Call Origin Info.\n, ");
        NotifyWindow(UWM_CALL_ORIGIN, 0, 0);
    }
    if (dwParam1 & LINECALLINFOSTATE_CALLERID) {
        NotifyWindow(UWM_CALLER_ID, 0, 0);
        win::OutputDebugString("Caller ID Info.\n");
    }
}

// Sends a call message to the registered window and waits for its answer. For UWM_CALLER_ID the
// caller's wParam is replaced by an atom holding "number~name"; a zero lParam is replaced by the
// current call handle.
win::LRESULT cBasicTapi::NotifyWindow(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    win::ATOM atom = 0;
    if (msg == UWM_CALLER_ID) {
        std::string name, number;
        GetCallInfo(name, number);
        // A call under the gateway's own name is not announced at all: the method returns before
        // any message is sent.
        if (name == kGatewayCallerName) return 0;
        // A 16-character number is a North American number in its full
        // international form, "+1 (AAA) NNNNNNN": the frame gets the ten
        // digits of area code and local number.
        if (win::CharCount(number) == kFullFormLength)
            number = std::string(win::MidChars(number, kAreaCodeAt, kAreaCodeLength)) +
                     std::string(win::MidChars(number, kLocalAt, kLocalLength));
        // The separator is the engine's: a "~" the caller sent is not one.
        std::replace(number.begin(), number.end(), '~', '-');
        // With both parts cleared of "~", the receiver can split at the single one added below.
        // Number "+1 (212) 5550123" and name "Ann~Lee" become "2125550123~Ann-Lee".
        std::replace(name.begin(), name.end(), '~', '-');
        // Cut to the atom text's size at a character, never inside one.
        const std::string full = number + "~" + name;
        atom = win::GlobalAddAtom(std::string(win::WithinBytes(full, kCallerIdTextSize - 1)).c_str());
        wParam = atom;
    }
    if (lParam == 0) lParam = static_cast<win::LPARAM>(hCall.Value());
    // A handle is 32 bits, traced as eight upper-case hexadecimal digits.
    win::TraceF("Call Handle: %08X\n", hCall.Value());
    win::LRESULT result = win::SendMessage(notifyWnd, msg, wParam, lParam);
    // SendMessage returns only after the window has handled the message, so the atom may go now.
    // The receiver must read the text while handling the message and not keep the atom for later.
    if (atom) win::GlobalDeleteAtom(atom);
    return result;
}

// ---------------------------------------------------------------- call control

line::LONG cBasicTapi::MakeCall(std::string number) {
    // An empty number returns 0 without dialing; the test also guards the look at the first
    // character further down.
    if (number.empty()) return 0;
    std::string dial = number;
    if (line::IsAddressText(dial)) {
        // An address is never a telephone number: it is dialed as typed,
        // and only by a line that dials addresses.
        if (hLine != 0 && !LineDialsAddresses()) {
            win::MessageBox(notifyWnd, kAddressNeedsSipLineText, "", win::MB_OK | win::MB_ICONEXCLAMATION);
            return LINEERR_INVALADDRESS;
        }
    } else if (dial[0] != '\'') {
        // Numbers that start with an apostrophe skip this step and are dialed exactly as typed,
        // the apostrophe included.
        ComposeDialString(dial);
    }
    const line::LONG result = lineMakeCall(hLine, &hCall, dial.c_str(), 0, nullptr);
    // It may hold the calling-card number.
    win::SecureZeroText(dial);
    return result;
}

bool cBasicTapi::LineDialsAddresses() {
    LineBuffer<LINEDEVCAPS> caps(kDevCapsBufferSize);
    // A negative deviceId names no device and is caught before the cast would turn it into a huge
    // index. A failed query counts as "no", so MakeCall then refuses the address.
    if (deviceId < 0 || lineGetDevCaps(hLineApp, static_cast<DWORD>(deviceId), apiVersion, 0, caps.get()) != 0)
        return false;
    return (caps->dwAddressTypes & line::LINEADDRESSTYPE_DOMAINNAME) != 0;
}

line::LONG cBasicTapi::AnswerCall() { return lineAnswer(hCall, nullptr, 0); }

// The operator's call takes precedence over hCall, which may by then belong to another call that
// is ringing. The call is dropped before its handle is released, since dropping needs the handle.
// The result is 1 whether or not there was a call.
line::LONG cBasicTapi::HangupCall() {
    const HCALL call = operatorCall != 0 ? operatorCall : hCall;
    if (call != 0) {
        lineDrop(call, nullptr, 0);
        lineDeallocateCall(call);
        win::OutputDebugString("Hanging Up Call.\n");
    }
    return 1;
}

int cBasicTapi::SendDigits(const std::string& digits) {
    // The tones belong to the call the operator is on, not to one that rings.
    return lineGenerateDigits(operatorCall != 0 ? operatorCall : hCall, LINEDIGITMODE_DTMF, digits.c_str(), 0);
}

// Returns 3 with name and number, 2 with the name only, 1 with the number only, and 0 when the
// number holds a reason such as "Blocked" in place of digits. A failed query also returns 1: the
// name then holds the error text or is empty, and number is left as the caller passed it.
line::LONG cBasicTapi::GetCallInfo(std::string& name, std::string& number) {
    LineBuffer<LINECALLINFO> info(kCallInfoBufferSize);
    LONG r = lineGetCallInfo(hCall, info.get());
    if (r != 0) {
        if (const char* text = CallInfoFailureText(r)) {
            win::OutputDebugString(text);
            name = text;
        } else {
            // A failure without a text of its own: nothing was read.
            name.clear();
        }
        return 1;
    }
    switch (info->dwOrigin) {
    case LINECALLORIGIN_OUTBOUND: win::OutputDebugString("Call Origin: Outbound\n"); break;
    case LINECALLORIGIN_INTERNAL: win::OutputDebugString("Call Origin: Internal\n"); break;
    case LINECALLORIGIN_EXTERNAL: win::OutputDebugString("Call Origin: External\n"); break;
    case LINECALLORIGIN_UNKNOWN: win::OutputDebugString("Call Origin: Unknown\n"); break;
    case LINECALLORIGIN_UNAVAIL: win::OutputDebugString("Call Origin: Unavailable\n"); break;
    case LINECALLORIGIN_CONFERENCE: win::OutputDebugString("Call Origin: Conference\n"); break;
    default: break;
    }
    const std::string callerNumber = info.Text(info->dwCallerIDOffset, info->dwCallerIDSize);
    const std::string callerName = info.Text(info->dwCallerIDNameOffset, info->dwCallerIDNameSize);
    const char* cls = nullptr;
    int result = 0;
    // The flags are compared as whole values, not bit by bit. A call with both name and address
    // bits set matches no single case and so reaches the default, which returns both.
    switch (info->dwCallerIDFlags) {
    case LINECALLPARTYID_BLOCKED: cls = "Party Blocked"; break;
    case LINECALLPARTYID_OUTOFAREA: cls = "Out of area"; break;
    case LINECALLPARTYID_PARTIAL: cls = "Partial"; break;
    case LINECALLPARTYID_UNKNOWN: cls = "Unknown"; break;
    case LINECALLPARTYID_UNAVAIL: cls = "Unavailable"; break;
    case LINECALLPARTYID_NAME:
        win::OutputDebugString("Name\n");
        name = callerName;
        number.clear();
        win::TraceF("CallerName -> '%s'\n", name.c_str());
        return 2;
    case LINECALLPARTYID_ADDRESS:
        win::OutputDebugString("Address\n");
        name.clear();
        number = callerNumber;
        win::TraceF("CallerIDString -> '%s'\n", number.c_str());
        return 1;
    default:
        win::OutputDebugString("Full Info\n");
        name = callerName;
        number = callerNumber;
        win::TraceF("CallerIDString -> '%s'\nCallerName -> '%s'\n", number.c_str(), name.c_str());
        return 3;
    }
    // Reached only by the cases that set cls, as the others have returned, so cls is never null
    // here.
    win::TraceF("%s\n", cls);
    name.clear();
    number = cls;
    win::OutputDebugString(cls);  // what was extracted: the class text alone
    return result;
}

// ---------------------------------------------------------------- number composition

int cBasicTapi::DigitsOnly(std::string& text) {
    // The keypad letters of A to Z.
    static const char kKeypad[] = "22233344455566677778889999";
    // Digits stay, capital letters become their keypad digit, and everything else goes, lower-case
    // letters included: "1-800-FLOWERS" gives "18003569377" and the result 11.
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            out += ch;
        else if (ch >= 'A' && ch <= 'Z')
            out += kKeypad[ch - 'A'];
    }
    text = out;
    return static_cast<int>(text.size());
}

// Replaces a typed number by what is dialed. With outside line "9", long distance "1" and local
// area code "212", "(212) 555-0123 x45" becomes "95550123,,,45" and "(415) 555-0123" becomes
// "914155550123".
void cBasicTapi::ComposeDialString(std::string& number) {
    enum { kLocal, kLongDistance, kInternational } kind = kLocal;
    // A plus sign anywhere makes the number international. It has to be looked for before
    // DigitsOnly removes it.
    if (number.find('+') != std::string::npos) kind = kInternational;
    // Only a lower-case x starts the extension; a capital X is a keypad letter and counts as 9.
    const std::size_t x = number.find('x');
    std::string base = x == std::string::npos ? number : number.substr(0, x);
    const int n = DigitsOnly(base);
    // Only ten digits are checked for an area code. Numbers of any other length without a plus
    // sign stay local and get just the outside-line prefix.
    if (kind != kInternational && n == 10) {
        if (base.compare(0, 3, localAreaCode) == 0 && localAreaCode.size() == 3)
            base = base.substr(3);
        else
            kind = kLongDistance;
    }
    // The head may come to hold the calling-card number (twice): it has room
    // for all of it from the start, so that no copy of the card is left in
    // memory given back as it grows, and it is wiped at the end.
    std::string head;
    // Each of the two card steps appends either the prefixed number or the card number, hence room
    // for two of both. The prefix is counted separately because it joins the base only later.
    head.reserve(cardAccessCode.size() + 2 * (std::max(cardLdPrefix.size(), cardIntlPrefix.size()) + base.size()) +
                 2 * cardNumber.size());
    head = base;
    if (kind != kLocal) {
        bool useCard = false;
        // 1 uses the card without asking, 2 asks the user for each call, and any other value dials
        // without it. Local calls never get this far.
        if (cardUse == 1)
            useCard = true;
        else if (cardUse == 2)
            useCard = win::MessageBox(notifyWnd, "Do you want to use your calling card?", "",
                                      win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
        if (!useCard) {
            head = kind == kInternational ? international : longDistance;
            head += base;
        } else {
            // From here on the base carries the card's prefix, also for the
            // pauses before the extension.
            base = (kind == kLongDistance ? cardLdPrefix : cardIntlPrefix) + base;
            head = cardAccessCode;
            auto append = [&](int choice) {
                if (choice == dialseq::kPhoneNumber)
                    head += base;
                else if (choice == dialseq::kCardNumber)
                    head += cardNumber;
            };
            // The access code always comes first; the sequence picks what follows. With prefix
            // "0", number 4155550123 and steps that choose phone number, then card, "04155550123"
            // and the card number are appended. An unknown sequence appends nothing.
            if (dialseq::IsKnown(dialSequence)) {
                append(dialseq::Step2(dialSequence));
                append(dialseq::Step3(dialSequence));
            }
        }
    }
    std::string extension;
    if (x != std::string::npos) {
        // The part still begins with the x itself, which DigitsOnly drops as a lower-case letter.
        extension = number.substr(x);
        DigitsOnly(extension);
    }
    constexpr const char* kPauses = ",,,";
    std::string dialed;
    // Reserved in full for the same reason as the head: growing would leave a partial copy,
    // possibly with card digits, in released memory.
    dialed.reserve(outsideLine.size() + head.size() + std::strlen(kPauses) + extension.size());
    if (!head.empty()) {
        dialed = outsideLine;
        dialed += head;
    }
    // The pauses separate the extension from a number dialed before it. For "x45" alone there is
    // no number, so just "45" is dialed, with neither outside line nor pauses.
    if (!extension.empty()) {
        if (!base.empty()) dialed += kPauses;
        dialed += extension;
    }
    win::SecureZeroText(head);
    // The composed text leaves through the caller's string, so wiping it falls to the caller, as
    // MakeCall does after dialing.
    number.swap(dialed);
}

// Sets the same five fields that LoadSettings fills, in memory only; a later successful
// LoadSettings replaces them.
void cBasicTapi::SetLocation(const std::string& countryCode, const std::string& areaCode, const std::string& outside,
                             const std::string& longDist, const std::string& intl) {
    localCountryCode = countryCode;
    localAreaCode = areaCode;
    outsideLine = outside;
    longDistance = longDist;
    international = intl;
}

// The international prefix comes before the long-distance one; both are strings, so the compiler
// will not notice a swap. The number must not refer to cardNumber itself, which is wiped before
// the copy.
void cBasicTapi::SetCallingCard(const std::string& accessCode, const std::string& number, const std::string& intlPrefix,
                                const std::string& ldPrefix, int sequence, int use) {
    cardAccessCode = accessCode;
    // The card held so far is wiped before the new one replaces it (a
    // larger one is given new memory).
    win::SecureZeroText(cardNumber);
    cardNumber = number;
    cardIntlPrefix = intlPrefix;
    cardLdPrefix = ldPrefix;
    dialSequence = sequence;
    cardUse = use;
}

// ---------------------------------------------------------------- device enumeration

void cBasicTapi::FillDeviceList(DeviceListControl& list, DeviceListing listing) {
    if (hLineApp == 0) {
        win::OutputDebugString("No App Handle.\n");
        // A selection list keeps its old entries when there is no application handle; the other
        // listing carries on and is emptied.
        if (listing == DeviceListing::kSelection) return;
    }
    list.ResetContent();
    for (DWORD i = 0; i < numDevs; ++i) {
        LineBuffer<LINEDEVCAPS> caps(kDevCapsBufferSize);
        LONG r = lineGetDevCaps(hLineApp, i, apiVersion, 0, caps.get());
        if (r != 0) {
            TraceText(DevCapsFailureText(r));
            continue;
        }
        std::string entry = caps.Text(caps->dwProviderInfoOffset, caps->dwProviderInfoSize);
        if (listing == DeviceListing::kSelection) {
            std::string lineName = caps.Text(caps->dwLineNameOffset, caps->dwLineNameSize);
            if (!lineName.empty()) entry = lineName;
        }
        // The device index is handed over with the text because devices whose query fails are
        // skipped: if device 0 fails, device 1 becomes the first row.
        list.AddDevice(entry, static_cast<int>(i));
        win::TraceF("Type->'%s'\n", entry.c_str());
    }
}

// Gives the line's own name, or the provider's text when the line has none. The result is empty
// when no line is open or the query fails.
std::string cBasicTapi::OpenLineName() {
    if (hLineApp == 0 || hLine == 0 || deviceId < 0) return {};
    LineBuffer<LINEDEVCAPS> caps(kDevCapsBufferSize);
    if (lineGetDevCaps(hLineApp, static_cast<DWORD>(deviceId), apiVersion, 0, caps.get()) != 0) return {};
    std::string name = caps.Text(caps->dwLineNameOffset, caps->dwLineNameSize);
    return name.empty() ? caps.Text(caps->dwProviderInfoOffset, caps->dwProviderInfoSize) : name;
}

// Returns the index of the first device whose provider text equals the given text exactly, or -1.
// The line name that a selection list prefers is not compared.
int cBasicTapi::FindDeviceByName(const std::string& text) {
    if (hLineApp == 0) {
        win::OutputDebugString("No App Handle.\n");
        return -1;
    }
    DWORD version = 0;
    for (DWORD i = 0; i < numDevs; ++i) {
        LINEEXTENSIONID ext;
        // Negotiated for each device into a local variable, so the lookup leaves apiVersion, which
        // belongs to the opened line, untouched.
        lineNegotiateAPIVersion(hLineApp, i, kLookupVersionLow, kLookupVersionHigh, &version, &ext);
        LineBuffer<LINEDEVCAPS> caps(kDevCapsBufferSize);
        LONG r = lineGetDevCaps(hLineApp, i, version, 0, caps.get());
        if (r != 0) {
            TraceText(DevCapsFailureText(r));
            continue;
        }
        if (caps.Text(caps->dwProviderInfoOffset, caps->dwProviderInfoSize) == text) return static_cast<int>(i);
    }
    return -1;
}

// Shows the provider's configuration dialog over the owner window. On failure the user gets a
// message box, and the caller still receives the error code.
int cBasicTapi::ShowDeviceProperties(int device, win::HWND owner) {
    LONG r = lineConfigDialog(static_cast<DWORD>(device), owner, "tapi/line");
    if (r != 0) win::MessageBox(owner, "There was an error retrieving the configuration information.", "", win::MB_OK);
    return r;
}
