// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_config.h"

#include <cctype>
#include <sstream>

#include "platform/line/config.h"
#include "platform/line/provider.h"
#include "platform/line/sip/sip_headers.h"
#include "platform/win/win_trace.h"

namespace line::sip {
namespace {

// The cast to unsigned char matters: tolower is undefined for a negative char, which a UTF-8 byte
// can be.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes plain decimal digits only, with no sign or blank. The limit of six characters keeps n at
// 999999 or less, so it cannot overflow. "005060" passes as 5060, and *out stays untouched on
// failure.
bool ParseInt(const std::string& v, int lo, int hi, int* out) {
    if (v.empty() || v.size() > 6) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < lo || n > hi) return false;
    *out = n;
    return true;
}

}  // namespace

// Looks at the start only, and five characters are enough for the longer scheme. An address behind
// a display name or an angle bracket is therefore not a URI here, although UserOf would read it.
bool IsSipUri(std::string_view s) {
    std::string l = Lower(s.substr(0, 5));
    return l.rfind("sip:", 0) == 0 || l.rfind("sips:", 0) == 0;
}

namespace {

// The address inside angle brackets, or the whole text.
std::string_view Bare(std::string_view a) {
    std::size_t lt = a.find('<');
    if (lt != std::string_view::npos) {
        // Without a closing bracket the rest of the text is taken, so "<sip:a@b" still gives
        // "sip:a@b".
        std::size_t gt = a.find('>', lt);
        return a.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1);
    }
    return a;
}

// The part after the scheme of a sip:/sips: address, or npos.
std::size_t AfterScheme(std::string_view a) {
    std::string l = Lower(a.substr(0, 5));
    if (l.rfind("sips:", 0) == 0) return 5;
    if (l.rfind("sip:", 0) == 0) return 4;
    return std::string_view::npos;
}

// "%2B49" becomes "+49". A percent sign without two hex digits after it is copied as it is, and
// that same check keeps stoi from throwing.
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

namespace {

// A setting's text and the value it stands for.
template <class T>
struct Choice {
    const char* text;
    T value;
};
constexpr Choice<Transport> kTransports[] = {{"udp", Transport::Udp}, {"tcp", Transport::Tcp}, {"tls", Transport::Tls}};
constexpr Choice<DtmfMethod> kDtmfMethods[] = {{"rfc4733", DtmfMethod::Rfc4733}, {"info", DtmfMethod::Info}};
constexpr Choice<bool> kAudio[] = {{"sound", true}, {"none", false}};  // with sound or without

// The longest pause a setting may name.
constexpr int kMaxPauseMs = 60000;
constexpr int kMsPerSecond = 1000;

// The value that a text stands for in a table; false when it is none of them.
template <class T, std::size_t N>
bool Choose(const std::string& text, const Choice<T> (&table)[N], T* out) {
    for (const Choice<T>& c : table)
        if (text == c.text) {
            *out = c.value;
            return true;
        }
    return false;
}

// A bad value is named by its key alone: a password is never repeated in a
// message.
Setting Taken(bool ok) { return ok ? Setting::kTaken : Setting::kBadValue; }

// A key of the account's own; kUnknownKey for any other key.
Setting TakeAccountKey(Account& a, const std::string& key, const std::string& value) {
    if (key == "name") {
        a.name = value;
        return Setting::kTaken;
    }
    if (key == "identity") {
        a.identity = value;
        return Taken(IsSipUri(value) && !UserOf(value).empty() && !DomainOf(value).empty());
    }
    if (key == "registrar") {
        a.registrar = value;
        return Taken(IsSipUri(value) && !DomainOf(value).empty());
    }
    if (key == "user") {
        a.user = value;
        return Setting::kTaken;
    }
    if (key == "password") {
        a.password = value;
        return Setting::kTaken;
    }
    if (key == "transport") return Taken(Choose(value, kTransports, &a.transport));
    if (key == "register") return Taken(ParseYesNo(value, &a.registerOn));
    if (key == "dtmf") return Taken(Choose(value, kDtmfMethods, &a.dtmf));
    return Setting::kUnknownKey;
}

// The settings of the one stack as the sections give them: every section
// may name them, and the first that sets a key with a good value decides it.
class SharedSettings {
public:
    // kUnknownKey for a key that is not one of them.
    Setting Take(const std::string& key, const std::string& value) {
        // Each value is read before it is handed on.
        if (key == "port") {
            int p = 0;
            const bool ok = ParseInt(value, 0, kMaxPort, &p);
            return First(ok, &portSet_, &set_.port, p);
        }
        if (key == "audio") {
            bool sound = true;
            const bool ok = Choose(value, kAudio, &sound);
            return First(ok, &audioSet_, &set_.sound, sound);
        }
        if (key == "pause") {
            int ms = 0;
            const bool ok = ParseInt(value, 0, kMaxPauseMs, &ms);
            return First(ok, &pauseSet_, &set_.pauseMs, ms);
        }
        if (key == "retry") {
            int seconds = 0;
            const bool ok = ParseInt(value, 1, kMaxRetryMs / kMsPerSecond, &seconds);
            return First(ok, &retrySet_, &set_.retryMs, seconds * kMsPerSecond);
        }
        return Setting::kUnknownKey;
    }
    [[nodiscard]] const Settings& Get() const { return set_; }

private:
    template <class T>
    static Setting First(bool ok, bool* seen, T* field, T value) {
        if (ok && !*seen) {
            *field = value;
            *seen = true;
        }
        return Taken(ok);
    }

    Settings set_;
    bool portSet_ = false, audioSet_ = false, pauseSet_ = false, retrySet_ = false;
};

}  // namespace

bool ParseAccounts(std::string_view text, std::vector<Account>* accounts, Settings* settings, std::string* error) {
    std::vector<Account> out;
    SharedSettings shared;
    auto begin = [&](int line) {
        out.emplace_back();
        out.back().line = line;
    };
    auto take = [&](const std::string& key, const std::string& value) {
        const Setting own = TakeAccountKey(out.back(), key, value);
        return own != Setting::kUnknownKey ? own : shared.Take(key, value);
    };
    if (!ReadSections(text, "[sip]", begin, take, error)) return false;
    for (const Account& a : out)
        if (a.identity.empty()) {
            if (error) *error = LineError(a.line, "the account has no identity");
            return false;
        }
    *accounts = std::move(out);
    *settings = shared.Get();
    return true;
}

std::string UserOf(std::string_view address) {
    std::string_view a = Bare(address);
    std::size_t s = AfterScheme(a);
    if (s == std::string_view::npos) {
        // A tel: number has no domain, so the user is all up to the first parameter:
        // "tel:+4930;ext=5" gives "+4930".
        if (Lower(a.substr(0, 4)) == "tel:") {
            std::string_view t = a.substr(4);
            return PercentDecode(t.substr(0, t.find(';')));
        }
        return {};
    }
    std::string_view rest = a.substr(s);
    std::size_t at = rest.find('@');
    if (at == std::string_view::npos) return {};
    std::string_view user = rest.substr(0, at);
    // The cut at the colon comes before the decoding, so an encoded colon stays part of the user.
    return PercentDecode(user.substr(0, user.find(':')));  // no password part
}

// Keeps a port: "sip:101@pbx:5070;transport=tcp" gives "pbx:5070". The registrar derived from an
// identity depends on that.
std::string DomainOf(std::string_view address) {
    std::string_view a = Bare(address);
    std::size_t s = AfterScheme(a);
    if (s == std::string_view::npos) return {};
    std::string_view rest = a.substr(s);
    std::size_t at = rest.find('@');
    std::string_view host = at == std::string_view::npos ? rest : rest.substr(at + 1);
    std::size_t end = host.find_first_of(";?>");
    return std::string(host.substr(0, end));
}

std::string Unquote(std::string_view name) {
    std::string n = Trim(name);
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < n.size(); ++i) {
            // A backslash takes the next character literally, but not the closing quote: in a name
            // ending in a backslash and the quote, the backslash itself is kept.
            if (n[i] == '\\' && i + 2 < n.size()) ++i;
            out += n[i];
        }
        return Trim(out);
    }
    return n;
}

CallerId ClassifyCaller(std::string_view fromDisplayName, std::string_view fromUser, std::string_view fromDomain,
                        std::string_view assertedIdentity, std::string_view privacy) {
    CallerId id;
    std::string p = Lower(privacy);
    for (const char* word : {"id", "user", "header"}) {
        std::stringstream in(p);
        std::string item;
        while (std::getline(in, item, ';'))
            if (Trim(item) == word) id.blocked = true;
    }
    if (Lower(fromUser) == "anonymous" || Lower(fromDomain) == "anonymous.invalid") {
        // A withheld caller, unless the network asserts who it is.
        if (assertedIdentity.empty()) id.blocked = true;
    }
    if (id.blocked) return id;
    std::string asserted = Trim(assertedIdentity);
    // Several values: the first sip: or tel: one.
    std::string first = asserted.substr(0, asserted.find(','));
    std::string assertedNumber = UserOf(first);
    std::string assertedName;
    std::size_t lt = first.find('<');
    if (lt != std::string::npos) assertedName = Unquote(std::string_view(first).substr(0, lt));
    id.number = ValidUtf8(!assertedNumber.empty() ? assertedNumber : std::string(fromUser));
    id.name = ValidUtf8(Unquote(fromDisplayName));
    if (id.name.empty()) id.name = ValidUtf8(assertedName);
    return id;
}

void SplitDialString(std::string_view dialed, std::string* destination, std::string* afterConnect) {
    std::string d = Trim(dialed);
    // A leading apostrophe is the engine's mark of a string dialed as typed:
    // no prefixes were added, and it is not part of the address.
    if (!d.empty() && d[0] == '\'') d.erase(0, 1);
    if (IsAddressText(d)) {
        *destination = d;
        afterConnect->clear();
        return;
    }
    std::size_t comma = d.find(',');
    *destination = d.substr(0, comma);
    *afterConnect = comma == std::string::npos ? std::string() : d.substr(comma);
}

std::string AddressUri(std::string_view address, std::string_view domain) {
    if (IsSipUri(address)) return std::string(address);
    if (Lower(address.substr(0, 4)) == "tel:") {
        std::string user = DialUser(UserOf(address));
        return user.empty() ? std::string() : "sip:" + user + "@" + std::string(domain) + ";user=phone";
    }
    std::size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return {};
    return "sip:" + std::string(address);
}

// "+49 (30) 12-34" becomes "+49301234". Letters are kept too, and a text with nothing dialable
// gives an empty string, which the caller must check.
std::string DialUser(std::string_view destination) {
    std::string out;
    for (char c : destination)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '*' || c == '#' || c == '+') out += c;
    return out;
}

std::string AccountSummary(const Account& a, const std::string& registration) {
    const char* transport = a.transport == Transport::Tcp ? "TCP" : a.transport == Transport::Tls ? "TLS" : "UDP";
    return (a.name.empty() ? a.identity : a.name) + "\n" + a.identity +
           "\nRegistrar: " + (a.registrar.empty() ? "sip:" + DomainOf(a.identity) : a.registrar) + " (" + transport +
           ")\n" + registration + "\n\nThe account is set up in the line configuration file.";
}

void FillAccountCaps(const Account& account, DWORD device, const std::string& registration, LINEDEVCAPS* caps) {
    const std::string address = UserOf(account.identity) + "@" + DomainOf(account.identity);
    caps->dwPermanentLineID = kFirstPermanentLineId + device;
    caps->dwStringFormat = STRINGFORMAT_ASCII;
    caps->dwNumAddresses = 1;
    caps->dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    caps->dwGenerateDigitModes = LINEDIGITMODE_DTMF;
    caps->dwMaxNumActiveCalls = 1;
    caps->dwAddressTypes = LINEADDRESSTYPE_PHONENUMBER | LINEADDRESSTYPE_DOMAINNAME;
    PutText(caps, &LINEDEVCAPS::dwProviderInfoSize, &LINEDEVCAPS::dwProviderInfoOffset,
            std::string(kProviderName) + ": " + address);
    PutText(caps, &LINEDEVCAPS::dwSwitchInfoSize, &LINEDEVCAPS::dwSwitchInfoOffset, registration);
    PutText(caps, &LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset,
            account.name.empty() ? address : account.name);
}

bool ReadAccounts(std::string_view sections, std::vector<Account>* accounts, Settings* settings) {
    std::string error;
    if (!ParseAccounts(sections, accounts, settings, &error)) {
        win::TraceF("SIP: line config: %s; no SIP lines\n", error.c_str());
        return false;
    }
    return !accounts->empty();
}

}  // namespace line::sip
