// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP lines as the dialer has them: the SIP stack runs in a process of
// its own (qdline-sip-stack, sip_stack_main.cpp), which this provider
// starts, speaks to over a socket and watches. A stack that ends, for
// whatever a packet from the network did to it, cannot take the dialer with
// it: its end is traced once, its calls end as disconnected (so they are
// logged), and it is started again after a pause that grows while it keeps
// ending, its lines opened (and registered) again.
//
// The accounts are read here as well, so the devices, their texts and the
// checks of a dialed string are answered at once; what the stack does is
// reported as it happens. The dialer never maps the SIP stack's libraries,
// and its start does not wait for them.
#pragma once

#include <sys/types.h>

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

inline constexpr char kStackProgram[] = "qdline-sip-stack";
inline constexpr int kFirstRestartMs = 250;      // after the stack's first end
inline constexpr int kLongestRestartMs = 30000;  // the pause doubles up to this
inline constexpr int kSteadyRunMs = 60000;       // a stack that ran this long starts the count again

class SupervisedProvider : public Provider {
public:
    // program: the stack's program; sections: the "[sip]" sections, as
    // the stack is to read them.
    SupervisedProvider(std::string program, const LineConfig& file, std::string sections,
                       std::vector<Account> accounts);
    ~SupervisedProvider() override;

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

    // Inspection (tests)
    pid_t StackProcess() const;  // 0 while none runs
    bool StackReady() const;     // the stack said it runs
    int Restarts() const;        // how often the stack was started again

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// The supervised provider in use by the line layer, or null.
SupervisedProvider* CurrentSupervised();

// From the "[sip]" sections of a line configuration file; null when they
// give no account, or the stack's program or module is missing (traced).
std::unique_ptr<Provider> CreateSupervised(const LineConfig& file, const ProviderSections& mine);
// From the line configuration file, for the SIP provider chosen alone.
std::unique_ptr<Provider> CreateSupervisedFromEnvironment();

}  // namespace line::sip
