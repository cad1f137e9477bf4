// SPDX-License-Identifier: GPL-3.0-or-later
// Dialable number composition: every text a user types (or the main
// application sends) becomes a string of dialable characters only.
#include <memory>
#include <string>

#include "platform/line/line_testing.h"
#include "platform/win/win_testing.h"
#include "telephony/basic_tapi.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/line/fake_provider.h"

namespace {

bool Dialable(const std::string& text) {
    for (char c : text) {
        if ((c < '0' || c > '9') && c != ',') return false;
    }
    return true;
}

cBasicTapi* Engine() {
    static std::unique_ptr<cBasicTapi> engine = [] {
        win::SetTraceToStderr(false);
        qdtest::UseFakeProvider({});
        auto e = std::make_unique<cBasicTapi>();
        e->SetLocation("1", "612", "9", "1", "011");
        // The card's own texts as a user stores them: digits and pauses.
        e->SetCallingCard("1800,,", "41112222", "01", "1", 32, 1);
        return e;
    }();
    return engine.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string digits(qdfuzz::Text(data, size));
    const int length = cBasicTapi::DigitsOnly(digits);
    QD_FUZZ_CHECK(length == static_cast<int>(digits.size()));
    for (char c : digits) QD_FUZZ_CHECK(c >= '0' && c <= '9');
    std::string again = digits;
    QD_FUZZ_CHECK(cBasicTapi::DigitsOnly(again) == length && again == digits);

    cBasicTapi* engine = Engine();
    for (const int use : {0, 1}) {
        engine->cardUse = use;
        std::string number(qdfuzz::Text(data, size));
        engine->ComposeDialString(number);
        QD_FUZZ_CHECK(Dialable(number));
    }
    return 0;
}
