// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of a SIP message as it comes off the network, before the SIP stack
// reads it: what no real caller sends (header texts far longer than any
// in use, lines that are not headers) is refused here, so that the stack's
// parser and what it builds from the headers never see it. Plain functions
// of the message's text, with no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace line::sip {

// Lengths in characters (UTF-8 sequences), never bytes.
inline constexpr std::size_t kMaxMessageBytes = 65535;    // a UDP datagram's payload
inline constexpr std::size_t kMaxHeaderChars = 4096;      // one header's value
inline constexpr std::size_t kMaxDisplayNameChars = 256;  // in From, To, Contact and the identity headers
inline constexpr std::size_t kMaxAddressChars = 512;      // the address in those headers

// Why a message must not reach the stack ("" when it may): a text for the
// trace, naming the header, never its contents.
std::string RefusalOf(std::string_view message);

// Whether the message is a request that deserves an answer (not an ACK).
bool AnswerableRequest(std::string_view message);

// The "400 Bad Request" answer to a refused request: its Via, From, To,
// Call-ID and CSeq headers copied, the To given a tag; "" when the request
// lacks one of them.
std::string BadRequestAnswer(std::string_view request);

// The text as valid UTF-8: each byte that is not part of a well-formed
// sequence becomes U+FFFD, so a name from the network is never raw bytes in
// the trace or on the console.
std::string ValidUtf8(std::string_view text);

// Whether the message is an OPTIONS request.
bool IsOptionsRequest(std::string_view message);

// The "200 OK" answer to an OPTIONS request, with the methods the lines
// take; "" when the request lacks a header an answer copies.
std::string OptionsAnswer(std::string_view request);

// Characters in a text (UTF-8 sequences; a stray byte counts as one).
std::size_t CharCount(std::string_view text);

}  // namespace line::sip
