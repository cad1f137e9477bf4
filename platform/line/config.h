// SPDX-License-Identifier: GPL-3.0-or-later
// The line configuration file: the devices of every provider in one file,
// one section per device, "key = value" lines and "#" comments. The section
// name says whose device it is ("[device]" the simulator's, "[sip]" a SIP
// account's). Providers are used in the order the file first names them,
// and their devices are numbered in that order (docs/line-devices.md).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/config_file.h"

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
inline constexpr std::size_t kMaxLineConfigSize = files::kMaxConfigFileSize;

// QD_LINE_CONFIG when set, else $XDG_CONFIG_HOME/quillmont/lines.conf,
// else ~/.config/quillmont/lines.conf.
std::string LineConfigPath();

// Splits the text by provider. A section no provider claims is traced and
// skipped, like lines before the first section.
void SplitLineConfig(std::string_view text, LineConfig* config);

// Reads and splits the file by the configuration files' reader; false
// when it is missing, not a regular file, unreadable or too large (all but
// the first traced).
bool ReadLineConfig(const std::string& path, LineConfig* config);

// --- A provider's sections -------------------------------------------------

// The text without the blanks, tabs and carriage returns at either end.
std::string Trim(std::string_view s);
// "yes", "true" or "1", and "no", "false" or "0"; false for any other text.
bool ParseYesNo(const std::string& text, bool* value);

// What a provider made of one "key = value" line of its section.
enum class Setting { kTaken, kUnknownKey, kBadValue };

// Reads a provider's sections in the file's syntax. Blank lines and "#"
// comments are skipped; a line that is the header (such as "[device]")
// begins a section, and begin gets its line number; every other line must
// be "key = value" inside a section, and set gets the key and the value
// trimmed. At the first line that is none of these, or that set does not
// take, false, and *error (when given) names the line and why: "line 4:
// expected key = value", "line 1: setting before the first [device]",
// "line 2: unknown key 'colour'", "line 2: bad value for 'media'" (the key
// only: a value may be a password).
bool ReadSections(std::string_view text, std::string_view header, const std::function<void(int line)>& begin,
                  const std::function<Setting(const std::string& key, const std::string& value)>& set,
                  std::string* error);
// An error of line number `line`, worded as ReadSections words its own.
std::string LineError(int line, const std::string& why);

}  // namespace line
