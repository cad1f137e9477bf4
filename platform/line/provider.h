// SPDX-License-Identifier: GPL-3.0-or-later
// The provider contract: what a line-device provider gives the line layer
// and what the layer gives back. One provider serves one device set,
// numbered from 0. Providers are found by name in a registry; the simulated
// provider is built in, others (and test fakes) register the same way.
//
// Calls are named between layer and provider by the provider's own call id
// (nonzero). The provider reports what happens to its calls through the
// Sink; the layer turns each report into a line message delivered later on
// the user-interface thread, so a provider may report from inside any of its
// operations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line.h"

namespace line {

class ProviderSink {
public:
    virtual ~ProviderSink() = default;
    // A call changed state. A call id the layer does not know, reported as
    // LINECALLSTATE_OFFERING on an open device, is a new incoming call.
    virtual void CallState(DWORD device, DWORD call, DWORD state, DWORD detail) = 0;
    // Some of the call's information changed (LINECALLINFOSTATE_ bits).
    virtual void CallInfoChanged(DWORD call, DWORD infoStates) = 0;
    // The media on the call were identified (a LINEMEDIAMODE_ value).
    virtual void MonitorMedia(DWORD call, DWORD mediaMode) = 0;
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual void Attach(ProviderSink* sink) = 0;  // once, before anything else

    virtual DWORD DeviceCount() = 0;
    // Fills the capabilities. The layer has checked the device id and the
    // buffer's size, cleared the fixed part and set dwNeededSize and
    // dwUsedSize to it; texts go in with PutText.
    virtual LONG GetDevCaps(DWORD device, LINEDEVCAPS* caps) = 0;
    // 0, or LINEERR_INVALMEDIAMODE, LINEERR_ALLOCATED, LINEERR_NODEVICE...
    virtual LONG Open(DWORD device, DWORD mediaModes) = 0;
    virtual void Close(DWORD device) = 0;

    // Starts a call to the destination; *call receives its id. Progress is
    // reported through the sink.
    virtual LONG MakeCall(DWORD device, const std::string& destination, DWORD* call) = 0;
    virtual LONG Answer(DWORD call) = 0;
    virtual LONG Drop(DWORD call) = 0;
    // The application is done with the call; drop it if it is still up.
    virtual void Release(DWORD call) = 0;
    virtual LONG GenerateDigits(DWORD call, const std::string& digits) = 0;
    // Fills the call information (prepared like GetDevCaps).
    virtual LONG GetCallInfo(DWORD call, LINECALLINFO* info) = 0;
    virtual LONG ConfigDialog(DWORD device, win::HWND owner) = 0;
};

using ProviderFactory = std::function<std::unique_ptr<Provider>()>;

struct LineConfig;
struct ProviderSections;
// Makes a provider from its sections of the line configuration file (and
// what is known of the file); null when they give it no device.
using ConfiguredFactory =
    std::function<std::unique_ptr<Provider>(const LineConfig& file, const ProviderSections& mine)>;

// Registers (or replaces) a provider under its name.
void RegisterProvider(const std::string& name, ProviderFactory factory);
bool IsProviderRegistered(const std::string& name);
// Lets the provider take the sections of the line configuration file with
// this name ("device" for "[device]").
void RegisterConfiguredProvider(const std::string& name, const std::string& section, ConfiguredFactory factory);
// The first provider in use, created by the first lineInitialize; null before.
Provider* CurrentProvider();
// The provider in use under that name, or null.
Provider* ProviderInUse(const std::string& name);

// Appends a text and its terminator to the variable part of a structure,
// inside dwTotalSize, and sets its size and offset fields; a text that does
// not fit gets size and offset 0. dwNeededSize grows either way.
template <class Struct>
void PutText(Struct* s, DWORD Struct::*sizeField, DWORD Struct::*offsetField, std::string_view text);

void PutTextRaw(void* base, DWORD total, DWORD* needed, DWORD* used, DWORD* sizeField, DWORD* offsetField,
                std::string_view text);

template <class Struct>
void PutText(Struct* s, DWORD Struct::*sizeField, DWORD Struct::*offsetField, std::string_view text) {
    PutTextRaw(s, s->dwTotalSize, &s->dwNeededSize, &s->dwUsedSize, &(s->*sizeField), &(s->*offsetField), text);
}

// The parties of a call in its information. An incoming call comes from
// origin, and its caller's number and name go in as callerFlags says
// (LINECALLPARTYID_ADDRESS, _NAME); the called party is not known. An
// outgoing call's caller is not known and its called party is the
// destination dialed.
struct CallParties {
    bool incoming = false;
    DWORD origin = 0;
    DWORD callerFlags = 0;
    std::string_view number, name;  // incoming
    std::string_view dialed;        // outgoing
};
void PutCallParties(LINECALLINFO* info, const CallParties& parties);

}  // namespace line
