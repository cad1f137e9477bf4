// SPDX-License-Identifier: GPL-3.0-or-later
// A line provider for tests: scripted results, raw structure filling (so a
// test can give hostile offsets), and a log of what the layer asked of it.
// Registered under "fake" like any provider.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/provider.h"

namespace qdtest {

// Stands in for a telephone line driver: devices and results are set up beforehand, and requests
// such as open, dial and drop are recorded in a text log. UseFakeProvider registers a factory;
// when the line layer runs it, the new FakeProvider is also noted in LastFake, so a test can reach
// the object the layer owns. Requests come down through the overridden methods, while Offer sends
// events up through the sink, which Attach must have set first. Outgoing and incoming calls draw
// their ids from the same counter.
struct FakeDevice {
    std::string lineName;
    std::string providerInfo;
    line::DWORD mediaModes = line::LINEMEDIAMODE_INTERACTIVEVOICE;
    line::LONG openResult = 0;  // returned by Open when the media modes are accepted
    line::LONG capsResult = 0;
    std::function<void(line::LINEDEVCAPS*)> fillCaps;  // replaces the honest filling
};

// Leaves fillCaps empty, so the device reports its two texts through PutText; a test that wants
// other contents sets fillCaps on the returned value.
inline FakeDevice Device(const std::string& lineName, const std::string& providerInfo,
                         line::DWORD mediaModes = line::LINEMEDIAMODE_INTERACTIVEVOICE, line::LONG openResult = 0,
                         line::LONG capsResult = 0) {
    FakeDevice d;
    d.lineName = lineName;
    d.providerInfo = providerInfo;
    d.mediaModes = mediaModes;
    d.openResult = openResult;
    d.capsResult = capsResult;
    return d;
}

class FakeProvider : public line::Provider {
public:
    explicit FakeProvider(std::vector<FakeDevice> d) : devices(std::move(d)) {}

    std::vector<FakeDevice> devices;
    std::vector<std::string> log;
    // Not owned. Offer calls through it without a null check, so Attach has to come first.
    line::ProviderSink* sink = nullptr;
    line::LONG callInfoResult = 0;
    std::function<void(line::LINECALLINFO*)> fillCallInfo;
    std::vector<line::DWORD> released;
    std::string lastDialed;
    // Starts at 100 in each new provider, so the first call of a fresh fake is 100 and the next
    // 101, whether dialed or offered; tests rely on this number.
    line::DWORD nextCall = 100;

    void Attach(line::ProviderSink* s) override { sink = s; }
    line::DWORD DeviceCount() override { return static_cast<line::DWORD>(devices.size()); }
    line::LONG GetDevCaps(line::DWORD device, line::LINEDEVCAPS* caps) override {
        // No range check: the caller must pass an index below DeviceCount().
        const FakeDevice& d = devices[device];
        if (d.capsResult) return d.capsResult;
        if (d.fillCaps) {
            d.fillCaps(caps);
            return 0;
        }
        line::PutText(caps, &line::LINEDEVCAPS::dwProviderInfoSize, &line::LINEDEVCAPS::dwProviderInfoOffset,
                      d.providerInfo);
        line::PutText(caps, &line::LINEDEVCAPS::dwLineNameSize, &line::LINEDEVCAPS::dwLineNameOffset, d.lineName);
        return 0;
    }
    line::LONG Open(line::DWORD device, line::DWORD modes) override {
        const FakeDevice& d = devices[device];
        // A mode bit outside the device's set refuses the open, whatever openResult says. A voice
        // device (4) asked for 4 gives 4 & ~4 = 0 and returns openResult; asked for a mode it
        // lacks, a bit remains. Modes of 0 pass this test.
        line::LONG r = (modes & ~d.mediaModes) ? line::LINEERR_INVALMEDIAMODE : d.openResult;
        log.push_back("open " + std::to_string(device) + " " + std::to_string(modes) + " -> " + std::to_string(r));
        return r;
    }
    void Close(line::DWORD device) override { log.push_back("close " + std::to_string(device)); }
    line::LONG MakeCall(line::DWORD, const std::string& dest, line::DWORD* call) override {
        lastDialed = dest;
        *call = nextCall++;
        log.push_back("make " + dest);
        return 0;
    }
    line::LONG Answer(line::DWORD call) override {
        log.push_back("answer " + std::to_string(call));
        return 0;
    }
    line::LONG Drop(line::DWORD call) override {
        log.push_back("drop " + std::to_string(call));
        return 0;
    }
    void Release(line::DWORD call) override {
        released.push_back(call);
        log.push_back("release " + std::to_string(call));
    }
    line::LONG GenerateDigits(line::DWORD call, const std::string& digits) override {
        log.push_back("digits " + std::to_string(call) + " " + digits);
        return 0;
    }
    line::LONG GetCallInfo(line::DWORD, line::LINECALLINFO* info) override {
        if (callInfoResult) return callInfoResult;
        if (fillCallInfo) fillCallInfo(info);
        return 0;
    }
    line::LONG ConfigDialog(line::DWORD device, win::HWND) override {
        log.push_back("config " + std::to_string(device));
        return 0;
    }

    // A new incoming call offered on the device; returns its provider id.
    line::DWORD Offer(line::DWORD device) {
        line::DWORD id = nextCall++;
        sink->CallState(device, id, line::LINECALLSTATE_OFFERING, 0);
        return id;
    }
};

// The fake created by the last lineInitialize that found no provider.
inline FakeProvider*& LastFake() {
    // Returned by reference so the factory can set it. The pointer owns nothing and is not cleared
    // when the fake is destroyed, so fetch it again after a new lineInitialize.
    static FakeProvider* fake = nullptr;
    return fake;
}

// Makes "fake" with these devices the provider of the next lineInitialize.
inline void UseFakeProvider(std::vector<FakeDevice> devices) {
    // The factory holds its own copy of the device list, so a later run starts from the same
    // devices even if a test changed those of the previous fake.
    line::RegisterProvider("fake", [devices] {
        auto p = std::make_unique<FakeProvider>(devices);
        LastFake() = p.get();
        return std::unique_ptr<line::Provider>(std::move(p));
    });
    line::SelectProvider("fake");
}

// Caller-ID fill: number and name as honest texts, with flags and origin.
inline std::function<void(line::LINECALLINFO*)> CallerInfo(line::DWORD flags, const std::string& number,
                                                           const std::string& name,
                                                           line::DWORD origin = line::LINECALLORIGIN_EXTERNAL) {
    // Captured by value, since the filler runs when call information is asked for, after the
    // arguments are gone.
    return [=](line::LINECALLINFO* info) {
        info->dwCallerIDFlags = flags;
        info->dwOrigin = origin;
        line::PutText(info, &line::LINECALLINFO::dwCallerIDSize, &line::LINECALLINFO::dwCallerIDOffset, number);
        line::PutText(info, &line::LINECALLINFO::dwCallerIDNameSize, &line::LINECALLINFO::dwCallerIDNameOffset, name);
    };
}

}  // namespace qdtest
