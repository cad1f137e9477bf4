// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/registry.h"

#include <map>

namespace line {
namespace {

struct Registry {
    std::map<std::string, ProviderFactory> factories;
    std::map<std::string, ConfiguredFactory> configured;  // by provider name
    std::map<std::string, std::string> sections;          // section name -> provider name
};

Registry& R() {
    static Registry registry;
    static bool builtins = false;
    if (!builtins) {
        builtins = true;
        RegisterBuiltinProviders();
    }
    return registry;
}

}  // namespace

void RegisterProvider(const std::string& name, ProviderFactory factory) { R().factories[name] = std::move(factory); }

void RegisterConfiguredProvider(const std::string& name, const std::string& section, ConfiguredFactory factory) {
    Registry& r = R();
    r.configured[name] = std::move(factory);
    r.sections[section] = name;
}

bool IsProviderRegistered(const std::string& name) { return R().factories.count(name) != 0; }

std::unique_ptr<Provider> CreateProvider(const std::string& name) {
    auto& f = R().factories;
    auto it = f.find(name);
    if (it == f.end() || !it->second) return nullptr;
    return it->second();
}

std::string ProviderForSection(const std::string& section) {
    auto& s = R().sections;
    auto it = s.find(section);
    return it == s.end() ? std::string() : it->second;
}

std::unique_ptr<Provider> CreateConfiguredProvider(const std::string& name, const LineConfig& file,
                                                   const ProviderSections& mine) {
    auto& c = R().configured;
    auto it = c.find(name);
    if (it == c.end() || !it->second) return nullptr;
    return it->second(file, mine);
}

}  // namespace line
