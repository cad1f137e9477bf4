// SPDX-License-Identifier: GPL-3.0-or-later
// The providers built into the line layer. The SIP provider is registered
// here too, but its stack runs in a process of its own, which opens the
// provider's module (sip/sip_supervisor.h).
#include "platform/line/config.h"
#include "platform/line/registry.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/line/sip/sip_supervisor.h"

namespace line {

void RegisterBuiltinProviders() {
    RegisterProvider("sim", [] { return sim::CreateFromEnvironment(); });
    RegisterConfiguredProvider("sim", "device", [](const LineConfig&, const ProviderSections& mine) {
        return sim::CreateFromSections(mine.text);
    });
    RegisterProvider("sip", [] { return sip::CreateSupervisedFromEnvironment(); });
    RegisterConfiguredProvider("sip", "sip", [](const LineConfig& file, const ProviderSections& mine) {
        return sip::CreateSupervised(file, mine);
    });
}

}  // namespace line
