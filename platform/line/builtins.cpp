// The providers built into the line layer. The SIP provider is registered
// here too, but its code is in a module of its own, opened only when it is
// first asked for (sip/sip_module.h).
#include "platform/line/config.h"
#include "platform/line/registry.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/line/sip/sip_loader.h"

namespace line {

void RegisterBuiltinProviders() {
    RegisterProvider("sim", [] { return sim::CreateFromEnvironment(); });
    RegisterConfiguredProvider("sim", "device", [](const LineConfig&, const ProviderSections& mine) {
        return sim::CreateFromSections(mine.text);
    });
    RegisterProvider("sip", []() -> std::unique_ptr<Provider> {
        const sip::Module* module = sip::LoadModule();
        return module ? module->createFromEnvironment() : nullptr;
    });
    RegisterConfiguredProvider("sip", "sip",
                               [](const LineConfig& file, const ProviderSections& mine) -> std::unique_ptr<Provider> {
                                   const sip::Module* module = sip::LoadModule();
                                   return module ? module->createFromConfig(file, mine) : nullptr;
                               });
}

}  // namespace line
