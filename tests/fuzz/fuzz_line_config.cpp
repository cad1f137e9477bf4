// SPDX-License-Identifier: GPL-3.0-or-later
// The line configuration file: its split by provider, and the simulator's
// reading of its [device] sections.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/line/config.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/win/win_trace.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        win::SetTraceToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text = qdfuzz::Text(data, size);
    line::LineConfig config;
    line::SplitLineConfig(text, &config);
    const auto lines = [](std::string_view t) { return std::count(t.begin(), t.end(), '\n'); };
    for (const line::ProviderSections& p : config.providers) {
        // A provider's text keeps the file's line numbers, and never has
        // more lines than the file.
        QD_FUZZ_CHECK(!p.provider.empty());
        QD_FUZZ_CHECK(lines(p.text) <= lines(text) + 1);
    }
    std::vector<line::sim::DeviceConfig> devices;
    std::string error;
    if (!line::sim::ParseConfig(text, &devices, &error)) QD_FUZZ_CHECK(error.rfind("line ", 0) == 0);
    return 0;
}
