// SPDX-License-Identifier: GPL-3.0-or-later
// The product's configuration file (quillmont.conf): server name and log-in.
#include <string>

#include "siblings/product_config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(qdfuzz::Text(data, size));
    for (const bool privateFile : {false, true}) {
        siblings::ProductConfig config;
        siblings::ParseConfigText(text, privateFile, config);
        // A file others may read never gives a password.
        if (!privateFile) QD_FUZZ_CHECK(!config.hasPassword && config.password.empty());
        for (const std::string* value : {&config.server, &config.database, &config.user, &config.password})
            QD_FUZZ_CHECK(value->find('\n') == std::string::npos);
    }
    return 0;
}
