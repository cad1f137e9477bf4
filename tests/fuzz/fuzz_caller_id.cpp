// SPDX-License-Identifier: GPL-3.0-or-later
// The caller-ID atom: number and name separated by "~", the punctuated
// number, the lookup statement and the notice of a second call.
#include "platform/win/win_text.h"
#include "records/records.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qdfuzz::Text(data, size);
    const records::CallerId id = records::ParseCallerId(text);
    QD_FUZZ_CHECK(id.number.find('~') == std::string::npos && id.name.find('~') == std::string::npos);
    QD_FUZZ_CHECK(id.number.size() + id.name.size() <= text.size());
    const records::NumberFormat format{"+", " ", "(", ") ", "-"};
    const std::string shown = records::ShownNumber(id.number, format);
    // Lengths in characters, as the dialer counts them.
    QD_FUZZ_CHECK(win::CharCount(id.number) == 10 ? win::CharCount(shown) == 14 : shown == id.number);
    // Every text reaches the statement as a quoted literal: the quotes in it
    // come in pairs, so the statement ends where it should.
    const std::string statement = records::CallerNameStatement(id.number, id.name);
    std::size_t quotes = 0;
    for (char c : statement) quotes += c == '\'';
    QD_FUZZ_CHECK(quotes % 2 == 0);
    records::AnotherCallNotice(id.name, shown);
    return 0;
}
