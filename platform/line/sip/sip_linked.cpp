// SPDX-License-Identifier: GPL-3.0-or-later
// The provider linked into the program instead of opened as the module.
#include "platform/line/config.h"
#include "platform/line/sip/sip_provider.h"

namespace line::sip {

void UseLinkedProvider() {
    RegisterProvider("sip", [] { return CreateFromEnvironment(); });
    RegisterConfiguredProvider("sip", "sip", [](const LineConfig& file, const ProviderSections& mine) {
        return CreateFromConfig(file, mine);
    });
}

}  // namespace line::sip
