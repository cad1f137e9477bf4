// The providers built into the line layer.
#include "platform/line/config.h"
#include "platform/line/registry.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/line/sip/sip_provider.h"

namespace line {

void RegisterBuiltinProviders() {
    RegisterProvider("sim", [] { return sim::CreateFromEnvironment(); });
    RegisterConfiguredProvider("sim", "device", [](const LineConfig&, const ProviderSections& mine) {
        return sim::CreateFromSections(mine.text);
    });
    RegisterProvider("sip", [] { return sip::CreateFromEnvironment(); });
    RegisterConfiguredProvider("sip", "sip", [](const LineConfig& file, const ProviderSections& mine) {
        return sip::CreateFromConfig(file, mine);
    });
}

}  // namespace line
