// The line configuration file: the devices of every provider in one file,
// one section per device, "key = value" lines and "#" comments. The section
// name says whose device it is ("[device]" the simulator's, "[sip]" a SIP
// account's). Providers are used in the order the file first names them,
// and their devices are numbered in that order (docs/line-devices.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace line {

// The sections of one provider, in file order, as text: each section's
// header line and its lines, so the provider reads them with its own parser.
// Lines keep their place: a provider's error names the file's line number.
struct ProviderSections {
    std::string provider;
    std::string text;
};

struct LineConfig {
    std::string path;
    bool ownerOnly = false;  // the file is the user's own and nobody else may read or write it
    std::vector<ProviderSections> providers;
};

// A larger file is refused.
inline constexpr std::size_t kMaxLineConfigSize = 64 * 1024;

// QD_LINE_CONFIG when set, else $XDG_CONFIG_HOME/quillmont/lines.conf,
// else ~/.config/quillmont/lines.conf.
std::string LineConfigPath();

// Splits the text by provider. A section no provider claims is traced and
// skipped, like lines before the first section.
void SplitLineConfig(std::string_view text, LineConfig* config);

// Reads and splits the file; false when it is missing, unreadable or too
// large (the last two traced).
bool ReadLineConfig(const std::string& path, LineConfig* config);

}  // namespace line
