// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP line provider: each configured SIP account is a line device, on
// one SIP stack (liblinphone) driven from the user-interface thread's event
// loop. Registered in the line layer as "sip"; it takes the "[sip]"
// sections of the line configuration file. It is built as a module of its
// own, opened by the layer when first asked for (sip_module.h).
//
// The stack is iterated by a timer: every 10 ms while a call is being set
// up, is up or has touch tones to send; every kIdleIterateMs otherwise, so
// an idle desktop is not woken often. While an account waits for its
// registrar's answer the period starts at 10 ms and doubles up to
// kIdleIterateMs (the answer wakes the stack anyway). A message arriving
// on one of its SIP sockets wakes it at once (and keeps it fast for
// kBurstMs), so an incoming call is not kept waiting. A registration that
// failed for any reason but refused credentials is tried again after the
// account's retry time, doubling up to kMaxRetryMs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/line/provider.h"
#include "platform/line/sip/sip_config.h"

namespace line {
struct LineConfig;
struct ProviderSections;
}  // namespace line

namespace line::sip {

inline constexpr int kBusyIterateMs = 10;
inline constexpr int kIdleIterateMs = 1000;
inline constexpr int kBurstMs = 300;
inline constexpr int kDigitGapMs = 250;  // between two touch tones

class SipProvider : public Provider {
public:
    SipProvider(std::vector<Account> accounts, Settings settings);
    ~SipProvider() override;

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

    // Inspection (tests, benchmarks)
    bool Started() const;  // the SIP stack runs
    bool Registered(DWORD device) const;
    std::string RegistrationText(DWORD device) const;
    int IterateInterval() const;      // the timer's current period, ms
    long Iterations() const;          // how often the stack was iterated
    std::string StateFolder() const;  // the stack's private folder, removed with the provider

    struct Impl;

private:
    // The phases of construction, in this order; the stack stays off when
    // it cannot be made or started.
    void MakeStateFolder();
    bool CreateCore();
    bool StartCore(const Settings& settings);
    void SetUpMedia(const Settings& settings);
    void AddAccounts();
    void NotePorts(const Settings& settings);
    void StartTimer();

    std::unique_ptr<Impl> d_;
};

// The SIP provider in use by the line layer, or null.
SipProvider* Current();

// From the "[sip]" sections of a line configuration file; null when they
// give no account. A password is used only when the file is private.
std::unique_ptr<Provider> CreateFromConfig(const LineConfig& file, const ProviderSections& mine);
// From the line configuration file (LineConfigPath), for the SIP provider
// chosen alone.
std::unique_ptr<Provider> CreateFromEnvironment();

// Registers the provider linked into the program as "sip", in place of the
// module: for tests and benchmarks that look inside it (Current()), which
// link qd_line_sip.
void UseLinkedProvider();

}  // namespace line::sip
