// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/registry.h"

#include <map>

namespace line {
namespace {

// The providers that can be made, by name.
struct ProviderFactories {
    std::map<std::string, ProviderFactory> factories;
    std::map<std::string, ConfiguredFactory> configured;  // by provider name
    std::map<std::string, std::string> sections;          // section name -> provider name
};

ProviderFactories& Factories() {
    static ProviderFactories registry;
    static bool builtins = false;
    if (!builtins) {
        // Set before the call below, because registering a built-in comes back through
        // Factories(); with the flag still false that would recurse without end.
        builtins = true;
        RegisterBuiltinProviders();
    }
    return registry;
}

}  // namespace

// Outside the built-in registration itself, Factories() has put the built-ins in before this
// assignment runs, so registering a built-in's name again replaces it.
void RegisterProvider(const std::string& name, ProviderFactory factory) {
    Factories().factories[name] = std::move(factory);
}

void RegisterConfiguredProvider(const std::string& name, const std::string& section, ConfiguredFactory factory) {
    ProviderFactories& r = Factories();
    r.configured[name] = std::move(factory);
    // A section leads to one provider and the last registration wins; a provider takes several
    // sections by registering once for each.
    r.sections[section] = name;
}

bool IsProviderRegistered(const std::string& name) { return Factories().factories.count(name) != 0; }

std::unique_ptr<Provider> CreateProvider(const std::string& name) {
    auto& f = Factories().factories;
    auto it = f.find(name);
    // An entry that holds an empty factory gives null here, although IsProviderRegistered counts
    // the key alone.
    if (it == f.end() || !it->second) return nullptr;
    return it->second();
}

std::string ProviderForSection(const std::string& section) {
    auto& s = Factories().sections;
    auto it = s.find(section);
    return it == s.end() ? std::string() : it->second;
}

std::unique_ptr<Provider> CreateConfiguredProvider(const std::string& name, const LineConfig& file,
                                                   const ProviderSections& mine) {
    auto& c = Factories().configured;
    auto it = c.find(name);
    if (it == c.end() || !it->second) return nullptr;
    return it->second(file, mine);
}

}  // namespace line
