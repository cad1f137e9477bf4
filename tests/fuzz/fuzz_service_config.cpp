// SPDX-License-Identifier: GPL-3.0-or-later
// The database configuration file (databases.conf): its sections and keys.
#include <string>
#include <vector>

#include "platform/sqlclient/backend.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(qdfuzz::Text(data, size));
    std::vector<sqlclient::detail::ServiceEntry> services;
    sqlclient::detail::ParseServiceText(text, &services);
    for (const auto& s : services) {
        // Every value is one trimmed line of the file.
        for (const std::string* value : {&s.name, &s.backend, &s.host, &s.port, &s.dbname, &s.user, &s.passfile}) {
            QD_FUZZ_CHECK(value->find('\n') == std::string::npos);
            QD_FUZZ_CHECK(value->empty() || (value->front() != ' ' && value->back() != ' '));
        }
    }
    return 0;
}
