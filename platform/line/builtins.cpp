// The providers built into the line layer.
#include "platform/line/registry.h"
#include "platform/line/sim/sim_provider.h"

namespace line {

void RegisterBuiltinProviders() {
    RegisterProvider("sim", [] { return sim::CreateFromEnvironment(); });
}

}  // namespace line
