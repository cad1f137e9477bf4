// The provider registry, inside the line layer.
#pragma once

#include <memory>
#include <string>

#include "platform/line/provider.h"

namespace line {

// A new instance of the provider registered under the name, or null.
std::unique_ptr<Provider> CreateProvider(const std::string& name);

// Registers the providers built into the layer (defined with them).
void RegisterBuiltinProviders();

}  // namespace line
