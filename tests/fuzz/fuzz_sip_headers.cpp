// SPDX-License-Identifier: GPL-3.0-or-later
// SIP messages as they come off the network, through the checks made
// before the SIP stack reads them: the refusal, the question whether a
// request deserves an answer, and the 400 answer made from its headers.
#include <string>

#include "platform/line/sip/sip_headers.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = qdfuzz::Text(data, size);
    QD_FUZZ_CHECK(line::sip::CharCount(message) <= message.size());
    const std::string refusal = line::sip::RefusalOf(message);
    // The refusal is one line of the trace: nothing the caller sent breaks
    // it into more.
    QD_FUZZ_CHECK(refusal.find('\n') == std::string::npos && refusal.find('\r') == std::string::npos);
    line::sip::AnswerableRequest(message);
    const std::string answer = line::sip::BadRequestAnswer(message);
    QD_FUZZ_CHECK(answer.empty() || answer.rfind("SIP/2.0 400 Bad Request\r\n", 0) == 0);
    QD_FUZZ_CHECK(answer.empty() || answer.size() >= 4);
    return 0;
}
