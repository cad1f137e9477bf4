// SPDX-License-Identifier: GPL-3.0-or-later
// The provider registry, inside the line layer.
#pragma once

#include <memory>
#include <string>

#include "platform/line/provider.h"

namespace line {

// A new instance of the provider registered under the name, or null.
std::unique_ptr<Provider> CreateProvider(const std::string& name);

// The provider that takes the line configuration file's sections of this
// name, or empty.
std::string ProviderForSection(const std::string& section);
// The provider made from its sections, or null.
std::unique_ptr<Provider> CreateConfiguredProvider(const std::string& name, const LineConfig& file,
                                                   const ProviderSections& mine);

// Registers the providers built into the layer (defined with them).
void RegisterBuiltinProviders();

}  // namespace line
