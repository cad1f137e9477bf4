// SPDX-License-Identifier: GPL-3.0-or-later
// The line layer: the telephony line API the dialer's engine is written
// against. An application initialises a usage handle, opens a line device,
// places and answers calls on it and receives line events through one
// callback. Below the API providers (platform/line/provider.h) supply the
// devices: every provider with devices in the line configuration file
// (platform/line/config.h), numbered in the file's order, or one chosen by
// name.
//
// Behaviour callers rely on:
// - Callbacks run on the user-interface thread from the event loop
//   (win::PostTask), one at a time, never from inside the line call that
//   caused them.
// - lineMakeCall, lineAnswer and lineDrop are asynchronous: they return a
//   positive request id at once and complete later with LINE_REPLY. For
//   lineMakeCall the new call's handle is written into the caller's variable
//   just before its LINE_REPLY; the variable must stay valid until then or
//   until the line is closed.
// - Every handle is checked; a stale or unknown one gives an error result.
// - The owner of a call can deallocate it only once its idle state has been
//   delivered (LINEERR_INVALCALLSTATE before): a dropped call still reports
//   its way to idle.
// - Structures with variable parts are caller-allocated: dwTotalSize is the
//   size of the caller's buffer, dwNeededSize what all texts would take.
//   Texts are at offsets from the start of the structure with sizes that
//   count their terminator.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/win/win.h"

namespace line {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using HLINEAPP = win::Handle<struct LineAppHandleTag>;
using HLINE = win::Handle<struct LineHandleTag>;
using HCALL = win::Handle<struct CallHandleTag>;
using HINSTANCE = std::uintptr_t;

// hDevice is the call handle for call messages, the line handle for line
// messages and 0 for LINE_REPLY.
using LINECALLBACK = void (*)(DWORD hDevice, DWORD dwMsg, DWORD dwCallbackInstance, DWORD dwParam1, DWORD dwParam2,
                              DWORD dwParam3);

// ---------------------------------------------------------------- versions
// An API version is (major << 16) | minor.
inline constexpr DWORD LINE_API_VERSION_1_0 = 0x00010000;
inline constexpr DWORD LINE_API_VERSION_1_3 = 0x00010003;
inline constexpr DWORD LINE_API_VERSION_2_1 = 0x00020001;
inline constexpr DWORD LINE_API_VERSION_2_2 = 0x00020002;
inline constexpr DWORD LINE_API_VERSION_3_1 = 0x00030001;
// The versions this layer speaks.
inline constexpr DWORD kLowestApiVersion = LINE_API_VERSION_1_3;
inline constexpr DWORD kHighestApiVersion = LINE_API_VERSION_2_2;

// ---------------------------------------------------------------- messages
// LINE_CALLSTATE: dwParam1 the state, dwParam2 the state's detail, dwParam3
//                 the application's privilege on the call.
// LINE_CALLINFO: dwParam1 the LINECALLINFOSTATE_ bits that changed.
// LINE_MONITORMEDIA: dwParam1 the media mode detected.
// LINE_REPLY: dwParam1 the request id, dwParam2 the request's result.
inline constexpr DWORD LINE_CALLINFO = 1;
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_LINEDEVSTATE = 3;
inline constexpr DWORD LINE_MONITORMEDIA = 4;
inline constexpr DWORD LINE_REPLY = 5;

// ---------------------------------------------------------------- call states
inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr DWORD LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr DWORD LINECALLSTATE_DIALTONE = 0x00000008;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x00000010;
inline constexpr DWORD LINECALLSTATE_RINGBACK = 0x00000020;
inline constexpr DWORD LINECALLSTATE_BUSY = 0x00000040;
inline constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x00000080;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr DWORD LINECALLSTATE_PROCEEDING = 0x00000200;
inline constexpr DWORD LINECALLSTATE_ONHOLD = 0x00000400;
inline constexpr DWORD LINECALLSTATE_CONFERENCED = 0x00000800;
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDCONF = 0x00001000;
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDTRANSFER = 0x00002000;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;
inline constexpr DWORD LINECALLSTATE_UNKNOWN = 0x00008000;

// Details of LINECALLSTATE_DISCONNECTED.
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x0001;
inline constexpr DWORD LINEDISCONNECTMODE_BUSY = 0x0002;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x0004;
inline constexpr DWORD LINEDISCONNECTMODE_REJECT = 0x0008;
inline constexpr DWORD LINEDISCONNECTMODE_UNAVAIL = 0x0010;

// ---------------------------------------------------------------- privileges
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x1;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x2;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x4;

// ---------------------------------------------------------------- media modes
inline constexpr DWORD LINEMEDIAMODE_UNKNOWN = 0x0002;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x0004;
inline constexpr DWORD LINEMEDIAMODE_AUTOMATEDVOICE = 0x0008;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x0010;
inline constexpr DWORD LINEMEDIAMODE_G3FAX = 0x0100;
inline constexpr DWORD LINEMEDIAMODE_G4FAX = 0x0200;
inline constexpr DWORD kAllMediaModes = LINEMEDIAMODE_UNKNOWN | LINEMEDIAMODE_INTERACTIVEVOICE |
                                        LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_DATAMODEM | LINEMEDIAMODE_G3FAX |
                                        LINEMEDIAMODE_G4FAX;

// ---------------------------------------------------------------- call information
inline constexpr DWORD LINECALLINFOSTATE_OTHER = 0x0001;
inline constexpr DWORD LINECALLINFOSTATE_MEDIAMODE = 0x0002;
inline constexpr DWORD LINECALLINFOSTATE_ORIGIN = 0x0004;
inline constexpr DWORD LINECALLINFOSTATE_REASON = 0x0008;
inline constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x0010;
inline constexpr DWORD LINECALLINFOSTATE_CALLEDID = 0x0020;

inline constexpr DWORD LINECALLORIGIN_OUTBOUND = 0x0001;
inline constexpr DWORD LINECALLORIGIN_INTERNAL = 0x0002;
inline constexpr DWORD LINECALLORIGIN_EXTERNAL = 0x0004;
inline constexpr DWORD LINECALLORIGIN_UNKNOWN = 0x0010;
inline constexpr DWORD LINECALLORIGIN_UNAVAIL = 0x0020;
inline constexpr DWORD LINECALLORIGIN_CONFERENCE = 0x0040;
inline constexpr DWORD LINECALLORIGIN_INBOUND = 0x0080;

// What is known of the other party.
inline constexpr DWORD LINECALLPARTYID_BLOCKED = 0x0001;
inline constexpr DWORD LINECALLPARTYID_OUTOFAREA = 0x0002;
inline constexpr DWORD LINECALLPARTYID_NAME = 0x0004;
inline constexpr DWORD LINECALLPARTYID_ADDRESS = 0x0008;
inline constexpr DWORD LINECALLPARTYID_PARTIAL = 0x0010;
inline constexpr DWORD LINECALLPARTYID_UNKNOWN = 0x0020;
inline constexpr DWORD LINECALLPARTYID_UNAVAIL = 0x0040;

inline constexpr DWORD LINEDIGITMODE_PULSE = 0x0001;
inline constexpr DWORD LINEDIGITMODE_DTMF = 0x0002;

inline constexpr DWORD STRINGFORMAT_ASCII = 0x0001;

// What a line dials (LINEDEVCAPS::dwAddressTypes).
inline constexpr DWORD LINEADDRESSTYPE_PHONENUMBER = 0x0001;
inline constexpr DWORD LINEADDRESSTYPE_DOMAINNAME = 0x0008;  // addresses such as sip:user@host

// ---------------------------------------------------------------- results
// 0 is success; lineMakeCall, lineAnswer and lineDrop return a positive
// request id; every failure is negative.
inline constexpr LONG LINEERR_ALLOCATED = -1;
inline constexpr LONG LINEERR_BADDEVICEID = -2;
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = -3;
inline constexpr LONG LINEERR_INCOMPATIBLEEXTVERSION = -4;
inline constexpr LONG LINEERR_INVALAPPHANDLE = -5;
inline constexpr LONG LINEERR_INVALMEDIAMODE = -6;
inline constexpr LONG LINEERR_INVALPOINTER = -7;
inline constexpr LONG LINEERR_INVALPRIVSELECT = -8;
inline constexpr LONG LINEERR_LINEMAPPERFAILED = -9;
inline constexpr LONG LINEERR_NODEVICE = -10;
inline constexpr LONG LINEERR_NODRIVER = -11;
inline constexpr LONG LINEERR_NOMEM = -12;
inline constexpr LONG LINEERR_OPERATIONFAILED = -13;
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = -14;
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = -15;
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = -16;
inline constexpr LONG LINEERR_UNINITIALIZED = -17;
inline constexpr LONG LINEERR_REINIT = -18;
inline constexpr LONG LINEERR_INVALCALLHANDLE = -19;
inline constexpr LONG LINEERR_INVALLINEHANDLE = -20;
inline constexpr LONG LINEERR_INVALCALLSTATE = -21;
inline constexpr LONG LINEERR_INVALADDRESS = -22;
inline constexpr LONG LINEERR_INVALDIGITMODE = -23;
inline constexpr LONG LINEERR_INVALDIGITS = -24;
inline constexpr LONG LINEERR_INVALPARAM = -25;
inline constexpr LONG LINEERR_INVALAPPNAME = -26;
inline constexpr LONG LINEERR_INVALDEVICECLASS = -27;
inline constexpr LONG LINEERR_CALLUNAVAIL = -28;

// ---------------------------------------------------------------- structures

struct LINEEXTENSIONID {
    DWORD dwExtensionID0 = 0;
    DWORD dwExtensionID1 = 0;
    DWORD dwExtensionID2 = 0;
    DWORD dwExtensionID3 = 0;
};

// Parameters of a new call; the dialer passes none.
struct LINECALLPARAMS {
    DWORD dwTotalSize;
    DWORD dwMediaMode;
};

struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMediaModes;
    DWORD dwGenerateDigitModes;
    DWORD dwMaxNumActiveCalls;
    DWORD dwDevCapFlags;
    DWORD dwAddressTypes;  // LINEADDRESSTYPE_ bits: what the line dials; 0 telephone numbers alone
};

struct LINECALLINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    HLINE hLine;
    DWORD dwLineDeviceID;
    DWORD dwAddressID;
    DWORD dwBearerMode;
    DWORD dwMediaMode;
    DWORD dwCallID;
    DWORD dwCallStates;
    DWORD dwOrigin;
    DWORD dwReason;
    DWORD dwCountryCode;
    DWORD dwCallerIDFlags;
    DWORD dwCallerIDSize;
    DWORD dwCallerIDOffset;
    DWORD dwCallerIDNameSize;
    DWORD dwCallerIDNameOffset;
    DWORD dwCalledIDFlags;
    DWORD dwCalledIDSize;
    DWORD dwCalledIDOffset;
    DWORD dwCalledIDNameSize;
    DWORD dwCalledIDNameOffset;
};

// ---------------------------------------------------------------- operations

LONG lineInitialize(HLINEAPP* lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback, const char* lpszAppName,
                    DWORD* lpdwNumDevs);
LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion, DWORD dwAPIHighVersion,
                             DWORD* lpdwAPIVersion, LINEEXTENSIONID* lpExtensionID);
LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion, DWORD dwExtVersion,
              DWORD dwCallbackInstance, DWORD dwPrivileges, DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams);
LONG lineClose(HLINE hLine);
LONG lineShutdown(HLINEAPP hLineApp);
LONG lineMakeCall(HLINE hLine, HCALL* lphCall, const char* lpszDestAddress, DWORD dwCountryCode,
                  const LINECALLPARAMS* lpCallParams);
LONG lineAnswer(HCALL hCall, const char* lpsUserUserInfo, DWORD dwSize);
LONG lineDrop(HCALL hCall, const char* lpsUserUserInfo, DWORD dwSize);
LONG lineDeallocateCall(HCALL hCall);
LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, const char* lpszDigits, DWORD dwDuration);
LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo);
LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps);
LONG lineConfigDialog(DWORD dwDeviceID, win::HWND hwndOwner, const char* lpszDeviceClass);

// ---------------------------------------------------------------- configuration

// Chooses one provider alone, by its registered name, for the next
// lineInitialize that finds no provider in use. Without a choice the
// environment variable QD_LINE_PROVIDER names it; without that, every
// provider that has devices in the line configuration file is used, else
// "sim". Returns false for an unknown name.
bool SelectProvider(const char* name);

// Whether a dialed text is an address rather than a telephone number: it
// has a sip:, sips: or tel: scheme (in any case) or an "@". A leading
// apostrophe (dialed as typed) and blanks around it are not looked at.
// (Inline: the SIP provider's module, which has no line layer of its own,
// uses it too.)
inline bool IsAddressText(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t'");
    if (start == std::string_view::npos) return false;
    std::string_view t = text.substr(start);
    if (t.find('@') != std::string_view::npos) return true;
    char scheme[5] = {};
    for (std::size_t i = 0; i < t.size() && i < sizeof scheme; ++i)
        scheme[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    std::string_view s(scheme, std::min(t.size(), sizeof scheme));
    return s.starts_with("sip:") || s.starts_with("sips:") || s.starts_with("tel:");
}

}  // namespace line
