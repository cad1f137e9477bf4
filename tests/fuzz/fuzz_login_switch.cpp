// SPDX-License-Identifier: GPL-3.0-or-later
// The log-in switch from the main application: database, user and password
// separated by "~" (the password is the rest, "~" and all).
#include "records/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qdfuzz::Text(data, size);
    const records::LoginSwitch login = records::ParseLoginSwitch(text);
    QD_FUZZ_CHECK(login.database.find('~') == std::string::npos);
    QD_FUZZ_CHECK(login.user.find('~') == std::string::npos);
    // Nothing is lost or added: the pieces put together again are the text.
    std::string again = login.database;
    if (text.find('~') != std::string_view::npos) again += "~" + login.user;
    if (text.find('~', login.database.size() + 1) != std::string_view::npos) again += "~" + login.password;
    QD_FUZZ_CHECK(again == text);
    return 0;
}
