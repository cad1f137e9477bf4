// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/config.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/files/config_file.h"
#include "platform/line/registry.h"
#include "platform/win/win_trace.h"

namespace line {

// A variable that is set but empty counts as unset. With none of the three usable the path is
// empty, which ReadConfigFile reports as missing, so nothing is traced.
std::string LineConfigPath() {
    if (const char* p = std::getenv("QD_LINE_CONFIG"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/quillmont/lines.conf";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/quillmont/lines.conf";
    return {};
}

// Appends to config->providers without clearing it; ReadLineConfig empties the list first.
void SplitLineConfig(std::string_view text, LineConfig* config) {
    std::stringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    ProviderSections* current = nullptr;
    bool skipping = false;  // inside a section nobody claims
    while (std::getline(in, raw)) {
        ++number;
        std::string line = Trim(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string provider = ProviderForSection(line.substr(1, line.size() - 2));
            // Cleared before the lookup, so that lines after an unknown header never land in the
            // previous provider's text.
            current = nullptr;
            skipping = provider.empty();
            if (skipping) {
                win::TraceF("line config: line %d: unknown section %s\n", number, line.c_str());
                continue;
            }
            // A provider named again later in the file continues its existing entry, so the list
            // keeps the order of first mention.
            for (ProviderSections& p : config->providers)
                if (p.provider == provider) current = &p;
            if (!current) {
                config->providers.push_back({provider, {}});
                // Taken after push_back, which may move the vector's elements and leave older
                // pointers dangling.
                current = &config->providers.back();
            }
        } else if (!current) {
            // Inside an unknown section the header's trace is enough, so its settings are dropped
            // quietly.
            if (!skipping && !line.empty() && line[0] != '#')
                win::TraceF("line config: line %d: setting outside a section\n", number);
            continue;
        }
        // Keep the numbering: a provider's parser counts lines from the
        // top of the file, so its messages name the file's own lines.
        std::size_t have = static_cast<std::size_t>(std::count(current->text.begin(), current->text.end(), '\n'));
        while (have + 1 < static_cast<std::size_t>(number)) {
            current->text += '\n';
            ++have;
        }
        current->text += raw;
        current->text += '\n';
    }
}

// On failure *config is left as it was.
bool ReadLineConfig(const std::string& path, LineConfig* config) {
    files::ConfigText file;
    const files::ConfigRead read = files::ReadConfigFile(path, &file, kMaxLineConfigSize);
    if (read != files::ConfigRead::kRead) {
        if (read != files::ConfigRead::kMissing)
            win::TraceF("line config: %s; not used\n", files::ConfigProblem(path, read, kMaxLineConfigSize).c_str());
        return false;
    }
    config->path = path;
    config->ownerOnly = file.ownerOnly;
    config->providers.clear();
    SplitLineConfig(file.text, config);
    return true;
}

std::string Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    // Cannot fail here, since b already found a character to keep. For " ab " b is 1 and e is 2,
    // giving a length of 2.
    std::size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The match is case-sensitive, and *value is untouched when the text is not recognised.
bool ParseYesNo(const std::string& text, bool* value) {
    if (text == "yes" || text == "true" || text == "1") {
        *value = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "0") {
        *value = false;
        return true;
    }
    return false;
}

std::string LineError(int line, const std::string& why) { return "line " + std::to_string(line) + ": " + why; }

// The callbacks run as the lines are read, so when a later line fails, what begin and set did for
// earlier ones has already happened.
bool ReadSections(std::string_view text, std::string_view header, const std::function<void(int line)>& begin,
                  const std::function<Setting(const std::string& key, const std::string& value)>& set,
                  std::string* error) {
    std::stringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    bool inSection = false;
    auto fail = [&](const std::string& why) {
        if (error) *error = LineError(number, why);
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line == header) {
            inSection = true;
            begin(number);
            continue;
        }
        // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". A '#' further
        // along the line belongs to the value.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        if (!inSection) return fail("setting before the first " + std::string(header));
        std::string key = Trim(line.substr(0, eq));
        switch (set(key, Trim(line.substr(eq + 1)))) {
        case Setting::kTaken: break;
        case Setting::kUnknownKey: return fail("unknown key '" + key + "'");
        case Setting::kBadValue: return fail("bad value for '" + key + "'");
        }
    }
    return true;
}

}  // namespace line
