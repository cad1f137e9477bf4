#include "platform/line/registry.h"

#include <map>

namespace line {
namespace {

std::map<std::string, ProviderFactory>& Factories() {
    static std::map<std::string, ProviderFactory> factories;
    static bool builtins = false;
    if (!builtins) {
        builtins = true;
        RegisterBuiltinProviders();
    }
    return factories;
}

}  // namespace

void RegisterProvider(const std::string& name, ProviderFactory factory) {
    Factories()[name] = std::move(factory);
}

bool IsProviderRegistered(const std::string& name) { return Factories().count(name) != 0; }

std::unique_ptr<Provider> CreateProvider(const std::string& name) {
    auto& f = Factories();
    auto it = f.find(name);
    if (it == f.end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace line
