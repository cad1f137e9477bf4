// SPDX-License-Identifier: GPL-3.0-or-later
// Dial requests from the main application: the nine "~"-separated fields,
// the text to dial and the console's number made from them.
#include "platform/win/win_text.h"
#include "records/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qdfuzz::Text(data, size);
    const records::DialRequest request = records::ParseDialRequest(text);
    QD_FUZZ_CHECK(request.fielded == (!text.empty() && text[0] == '~'));
    for (int n = 1; n <= 9; ++n) QD_FUZZ_CHECK(request.field[n].find('~') == std::string::npos);
    const records::NumberFormat format{"+", " ", "(", ") ", "-"};
    records::DialText(request, "1");
    records::ConsoleNumber(request, format);
    const std::string exchange = records::ExchangeAndLine(request.LocalNumber());
    // Never more than its three and four characters and the dash.
    QD_FUZZ_CHECK(win::CharCount(exchange) <= 8);
    return 0;
}
