// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP accounts of the line configuration file: one "[sip]" section per
// account, each a line device of the SIP provider (docs/line-devices.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line.h"

namespace line::sip {

enum class Transport { Udp, Tcp, Tls };

// SIP's own ports: plain SIP (UDP and TCP), and SIP over TLS. A registrar
// address without a port is reached at the one of its transport.
inline constexpr int kSipPort = 5060;
inline constexpr int kSipsPort = 5061;
// The highest port number a setting may name.
inline constexpr int kMaxPort = 65535;

// The port a registrar without one of its own listens on.
constexpr int DefaultPort(Transport t) { return t == Transport::Tls ? kSipsPort : kSipPort; }
enum class DtmfMethod { Rfc4733, Info };

struct Account {
    std::string name;       // display name; the line name when set
    std::string identity;   // sip:user@domain
    std::string registrar;  // sip:host[:port]; empty: the identity's domain
    std::string user;       // authentication user; empty: the identity's user
    std::string password;
    Transport transport = Transport::Udp;
    bool registerOn = true;  // "register = no": no registration, calls still go through the registrar
    DtmfMethod dtmf = DtmfMethod::Rfc4733;
    int line = 0;  // where the section starts in the file
};

// Settings of the one SIP stack all accounts share; the first section that
// sets a key decides it.
struct Settings {
    int port = kSipPort;  // local SIP port (UDP, and TCP when an account uses it); 0: any free port
    bool sound = true;    // false: no audio device at all
    int pauseMs = 2000;   // one "," of a dialed string
    int retryMs = 30000;  // before the first new attempt after a failed registration; doubles up to kMaxRetryMs
};

// The longest wait between two attempts to register.
inline constexpr int kMaxRetryMs = 300000;

// The permanent line id of device 0; the others follow it.
inline constexpr unsigned kFirstPermanentLineId = 0x5A000;

// The provider text's lead: "Quillmont SIP: user@domain".
inline constexpr char kProviderName[] = "Quillmont SIP";

// The capabilities of an account's line, the same wherever the stack runs:
// registration is the switch text that says how its registration stands.
void FillAccountCaps(const Account& account, DWORD device, const std::string& registration, LINEDEVCAPS* caps);

// Parses the "[sip]" sections; other lines must not be there. On error
// *error names the line and nothing is returned.
bool ParseAccounts(std::string_view text, std::vector<Account>* accounts, Settings* settings, std::string* error);
// The accounts of the line configuration file's "[sip]" sections; false
// (an error traced) when they do not parse or there are none.
bool ReadAccounts(std::string_view sections, std::vector<Account>* accounts, Settings* settings);

// The user part and the domain of a sip: or sips: address ("" when it has
// none); the address may carry a display name and angle brackets.
std::string UserOf(std::string_view address);
std::string DomainOf(std::string_view address);

// A display name as received, with its quotes and escapes removed.
std::string Unquote(std::string_view name);

// What the caller of an incoming call is known as.
struct CallerId {
    std::string number;
    std::string name;
    bool blocked = false;
};
// From the From header and, when present, P-Asserted-Identity and Privacy:
// the number is the user part of P-Asserted-Identity (its first sip: or tel:
// value) when there is one, else of From; the name From's display name,
// else the asserted one. An anonymous From or a Privacy of id, user or
// header withholds the caller.
CallerId ClassifyCaller(std::string_view fromDisplayName, std::string_view fromUser, std::string_view fromDomain,
                        std::string_view assertedIdentity, std::string_view privacy);

// Whether a text is a sip: or sips: address (the scheme in any case).
bool IsSipUri(std::string_view s);

// Splits what the application dialed: the part before the first "," is the
// destination, the rest (the pauses and the digits after them) goes as
// touch tones once the call is connected. An address (line::IsAddressText:
// a sip:, sips: or tel: URI, or a text with an "@") is the destination
// whole, with nothing after; a leading apostrophe (dialed as typed) is not
// part of the destination.
void SplitDialString(std::string_view dialed, std::string* destination, std::string* afterConnect);

// The SIP URI an address is called at: a sip: or sips: URI as it is; a
// tel: URI's number at the account's domain, as a telephone number; a
// "user@host" text at that host. "" when it names nobody.
std::string AddressUri(std::string_view address, std::string_view domain);

// The user part dialed for a destination: the dialable characters, without
// the blanks and punctuation of a written number.
std::string DialUser(std::string_view destination);

// What the line's properties say of the account: its names, registrar and
// transport, and the registration text.
std::string AccountSummary(const Account& account, const std::string& registration);

}  // namespace line::sip
