// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP provider's pieces that need no network: the account sections, the
// caller's identity from the headers, the split of a dialed string, and the
// line configuration file that puts providers in order.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/line/config.h"
#include "platform/line/sip/sip_config.h"
#include "platform/line/sip/sip_headers.h"
#include "tests/support/fixtures.h"

using namespace line;
using namespace line::sip;

namespace {

// Two sections are parsed into two accounts in file order, while port, audio and pause go into the
// one Settings they share.
TEST(SipAccounts, ParsesAccountsAndSharedSettings) {
    std::vector<Account> accounts;
    Settings settings;
    std::string error;
    ASSERT_TRUE(
        ParseAccounts("# the office PBX\n[sip]\nname = Front Desk\nidentity = sip:1001@pbx.example.com\n"
                      "password = s3cret\ntransport = tcp\nport = 5062\n"
                      "[sip]\nidentity = sips:1002@pbx.example.com\nregistrar = sip:10.0.0.5:5080\n"
                      "user = auth1002\nregister = no\ndtmf = info\naudio = none\nport = 6000\n",
                      &accounts, &settings, &error))
        << error;
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].name, "Front Desk");
    EXPECT_EQ(accounts[0].password, "s3cret");
    EXPECT_EQ(accounts[0].transport, Transport::Tcp);
    EXPECT_TRUE(accounts[0].registerOn);
    EXPECT_EQ(accounts[0].line, 2);
    EXPECT_EQ(accounts[1].registrar, "sip:10.0.0.5:5080");
    EXPECT_EQ(accounts[1].dtmf, DtmfMethod::Info);
    EXPECT_FALSE(accounts[1].registerOn);
    EXPECT_EQ(settings.port, 5062);  // the first section that sets it
    // Only the second section sets audio, so a shared setting need not come from the first
    // account.
    EXPECT_FALSE(settings.sound);
    // Neither section has a pause key, so this is the default.
    EXPECT_EQ(settings.pauseMs, 2000);
}

// Each of the stack's settings is read, from the first section that sets
// it; a later section's value, or a bad one, changes nothing.
TEST(SipAccounts, EachSharedSettingComesFromTheFirstSectionThatSetsIt) {
    std::vector<Account> accounts;
    Settings settings;
    std::string error;
    ASSERT_TRUE(
        ParseAccounts("[sip]\nidentity = sip:a@b\npause = 750\n"
                      "[sip]\nidentity = sip:c@d\nretry = 45\naudio = sound\npause = 100\nport = 0\n"
                      "[sip]\nidentity = sip:e@f\nretry = 5\naudio = none\nport = 7000\n",
                      &accounts, &settings, &error))
        << error;
    // 750 from the first section holds against 100 from the second. Pause is given in milliseconds
    // and kept as is.
    EXPECT_EQ(settings.pauseMs, 750);
    // Retry is given in seconds and kept in milliseconds: 45 becomes 45000, and the third
    // section's 5 is passed over.
    EXPECT_EQ(settings.retryMs, 45000);
    EXPECT_TRUE(settings.sound);
    // The second section's 0 counts as set, so the third section's 7000 does not replace it. A
    // zero port must not be taken for "not set yet".
    EXPECT_EQ(settings.port, 0);
    // Zero is a valid port but not a valid retry.
    EXPECT_FALSE(ParseAccounts("[sip]\nidentity = sip:a@b\nretry = 0\n", &accounts, &settings, &error));
    EXPECT_EQ(error, "line 3: bad value for 'retry'");
}

TEST(SipAccounts, NamesTheLineOfAnErrorAndNeverRepeatsAPassword) {
    // A bad value or key is reported at its own line, but a missing identity has no line, so the
    // section's header is named instead. An identity needs both a scheme and a user: 1001@pbx
    // lacks the first, sip:pbx.example.com the second. Port 70000 is above the 65535 that a port
    // can hold.
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"identity = sip:a@b\n", "line 1: setting before the first [sip]"},
        {"[sip]\nidentity = 1001@pbx\n", "line 2: bad value for 'identity'"},
        {"[sip]\nidentity = sip:pbx.example.com\n", "line 2: bad value for 'identity'"},
        {"[sip]\nidentity = sip:a@b\ntransport = carrier pigeon\n", "line 3: bad value for 'transport'"},
        {"[sip]\nidentity = sip:a@b\nport = 70000\n", "line 3: bad value for 'port'"},
        {"[sip]\nidentity = sip:a@b\npasword = hunter2\n", "line 3: unknown key 'pasword'"},
        {"[sip]\nname = No Identity\n", "line 1: the account has no identity"},
        {"[sip]\nidentity = sip:a@b\nnonsense\n", "line 3: expected key = value"},
    };
    for (const Row& r : rows) {
        std::vector<Account> accounts;
        Settings settings;
        std::string error;
        EXPECT_FALSE(ParseAccounts(r.text, &accounts, &settings, &error)) << r.text;
        EXPECT_EQ(error, r.error) << r.text;
        // The row with the misspelt key is the one that carries hunter2: the message may quote the
        // unknown key but not the value beside it, which may well be a password.
        EXPECT_EQ(error.find("hunter2"), std::string::npos);
    }
}

TEST(SipCallerId, NumberFromAssertedIdentityElseFromAndAWithheldCallerIsBlocked) {
    // The asserted identity's number wins over the From user, as "trunk" gives way to 6125550123.
    // The name can come from either: Ann Smith from the From display, Bob Jones from the asserted
    // header when the display is empty. Of several asserted identities the first is taken, without
    // its parameters. Quotes around a name are removed and escaped ones inside it restored.
    struct Row {
        const char* name;
        const char* display;
        const char* user;
        const char* domain;
        const char* asserted;
        const char* privacy;
        const char* number;
        const char* callerName;
        bool blocked;
    } rows[] = {
        {"asserted", "Ann Smith", "trunk", "pbx", "<sip:6125550123@pbx>", "", "6125550123", "Ann Smith", false},
        {"from only", "", "7155550123", "pbx", "", "", "7155550123", "", false},
        {"quoted name", "\"Smith, Ann \\\"Jr\\\"\"", "100", "pbx", "", "", "100", "Smith, Ann \"Jr\"", false},
        {"asserted name", "", "trunk", "pbx", "\"Bob Jones\" <sip:+16125550199@pbx;user=phone>", "", "+16125550199",
         "Bob Jones", false},
        {"tel first", "Ann", "x", "pbx", "<tel:+16125550123;phone-context=x>, <sip:1@pbx>", "", "+16125550123", "Ann",
         false},
        {"anonymous", "Anonymous", "anonymous", "anonymous.invalid", "", "", "", "", true},
        {"privacy id", "Ann", "trunk", "pbx", "<sip:6125550123@pbx>", "id", "", "", true},
        {"privacy header;user", "Ann", "trunk", "pbx", "", "header; user", "", "", true},
        {"privacy none", "Ann", "6125550123", "pbx", "", "none", "6125550123", "Ann", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CallerId id = ClassifyCaller(r.display, r.user, r.domain, r.asserted, r.privacy);
        // A caller is blocked by a Privacy value such as id, or by the anonymous From address with
        // no Privacy header at all; "none" blocks nothing. A blocked row expects number and name
        // both empty, even where the headers carried them.
        EXPECT_EQ(id.blocked, r.blocked);
        EXPECT_EQ(id.number, r.number);
        EXPECT_EQ(id.name, r.callerName);
    }
}

TEST(SipDialString, PausesAndWhatFollowsGoAfterTheAnswerAndAUriIsDialedAsIs) {
    // A number is split at its first comma, and the commas stay with the second part because each
    // one is a pause: 917155550123,,,22 gives ",,,22". An address is not split, so its comma stays
    // in the destination. A leading apostrophe is dropped in both cases.
    struct Row {
        const char* dialed;
        const char* destination;
        const char* after;
        const char* user;
    } rows[] = {
        {"917155550123,,,22", "917155550123", ",,,22", "917155550123"},
        {"95550123", "95550123", "", "95550123"},
        {"9 (612) 555-0123", "9 (612) 555-0123", "", "96125550123"},
        {"*72#", "*72#", "", "*72#"},
        {"sip:reception@pbx.example.com", "sip:reception@pbx.example.com", "", "sipreceptionpbxexamplecom"},
        {"'sip:Ann.Smith@pbx.example.com", "sip:Ann.Smith@pbx.example.com", "", "sipAnnSmithpbxexamplecom"},
        {"SIPS:reception@pbx.example.com,22", "SIPS:reception@pbx.example.com,22", "", "SIPSreceptionpbxexamplecom22"},
        {"'5550123,,22", "5550123", ",,22", "5550123"},
    };
    for (const Row& r : rows) {
        std::string destination, after;
        SplitDialString(r.dialed, &destination, &after);
        EXPECT_EQ(destination, r.destination) << r.dialed;
        EXPECT_EQ(after, r.after) << r.dialed;
        // DialUser keeps letters, digits, * and #, so 9 (612) 555-0123 becomes 96125550123. An
        // address loses its colon, @ and dots this way and can no longer be called, which is why
        // AddressUri exists beside it.
        EXPECT_EQ(DialUser(destination), r.user) << r.dialed;
    }
}

TEST(SipDialString, AnAddressIsCalledAtItsOwnUriAndOneThatNamesNobodyIsNot) {
    // A URI with a sip scheme is kept as written, and user@host gets "sip:" in front. A tel number
    // loses its dashes and parameters and is placed at the domain passed in, marked user=phone. An
    // empty URI means there is nobody to call: the number, the user or the host is missing.
    struct Row {
        const char* dialed;
        const char* uri;
    } rows[] = {
        {"SIPS:reception@pbx.example.com", "SIPS:reception@pbx.example.com"},
        {"'2000@10.0.0.5", "sip:2000@10.0.0.5"},
        {"tel:+1-612-555-0123;phone-context=example.com", "sip:+16125550123@pbx.example.com;user=phone"},
        {"tel:", ""},
        {"@pbx.example.com", ""},
        {"2000@", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dialed);
        // The incomplete addresses must pass here too, so that they end in an empty URI instead of
        // being dialed as numbers.
        ASSERT_TRUE(IsAddressText(r.dialed));
        std::string destination, after;
        SplitDialString(r.dialed, &destination, &after);
        EXPECT_EQ(after, "");
        EXPECT_EQ(AddressUri(destination, "pbx.example.com"), r.uri);
    }
    // Starting with "tel" is not enough without the colon, and letters such as the x of an
    // extension do not make an address without a scheme or an @.
    EXPECT_FALSE(IsAddressText("telephone 555-0123"));
    EXPECT_FALSE(IsAddressText("(715) 555-0123 x22"));
}

// The fixture is needed for its trace, where the line configuration code reports what it does not
// use.
class LineConfigFile : public qdtest::WinTest {};

TEST_F(LineConfigFile, ProvidersComeInTheOrderTheFileFirstNamesThemAndKeepTheirLineNumbers) {
    LineConfig config;
    SplitLineConfig(
        "# lines\n[sip]\nidentity = sip:a@b\n[device]\nname = Sim\n[fax]\nx = 1\n[sip]\nidentity = sip:c@d\n", &config);
    // Both [sip] sections share one entry, [device] belongs to the provider "sim", and the unknown
    // [fax] is traced and adds none.
    ASSERT_EQ(config.providers.size(), 2u);
    EXPECT_EQ(config.providers[0].provider, "sip");
    EXPECT_EQ(config.providers[1].provider, "sim");
    EXPECT_TRUE(trace->Contains("line config: line 6: unknown section [fax]\n"));
    // The second account is still on line 8 for the SIP parser.
    std::vector<Account> accounts;
    Settings settings;
    std::string error;
    ASSERT_TRUE(ParseAccounts(config.providers[0].text, &accounts, &settings, &error)) << error;
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1].line, 8);
}

TEST_F(LineConfigFile, AFileOthersCanReadIsNotPrivateAndAnOversizedOneIsRefused) {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qd-lines-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/lines.conf";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the file is read.
    std::ofstream(path) << "[sip]\nidentity = sip:a@b\npassword = x\n";
    LineConfig config;
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(ReadLineConfig(path, &config));
    EXPECT_TRUE(config.ownerOnly);
    ::chmod(path.c_str(), 0640);
    // Group read is enough to lose ownerOnly, yet the file is still read; what to do about its
    // passwords is left to the caller. The same config is used again, so the flag must be set anew
    // on each read.
    ASSERT_TRUE(ReadLineConfig(path, &config));
    EXPECT_FALSE(config.ownerOnly);
    // One byte over the limit. Opening the stream again empties the file first, so the old text
    // does not count towards the size.
    std::ofstream(path) << std::string(kMaxLineConfigSize + 1, '#');
    EXPECT_FALSE(ReadLineConfig(path, &config));
    EXPECT_TRUE(trace->Contains("line config: " + path + " is larger than 65536 bytes; not used\n"));
    EXPECT_FALSE(ReadLineConfig(std::string(tmpl) + "/missing.conf", &config));
    // The file goes first, as rmdir removes only an empty directory.
    std::remove(path.c_str());
    ::rmdir(tmpl);
}

// An INVITE with the given From value and extra header lines.
std::string Invite(const std::string& from, const std::string& extra = "") {
    // The tag is added after the given From value, and extra goes in just before Content-Length,
    // so each extra line must bring its own CRLF.
    return "INVITE sip:1001@pbx SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.9;branch=z9hG4bK1\r\nFrom: " + from +
           ";tag=9\r\nTo: <sip:1001@pbx>\r\nCall-ID: c1\r\nCSeq: 1 INVITE\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

TEST(SipHeaders, RefusesWhatNoRealCallerSendsAndCountsCharactersNotBytes) {
    const std::string e = "\xc3\xa9";  // one character, two bytes
    std::string manyE;
    // 256 characters in 512 bytes: a limit counted in bytes would refuse this name.
    for (int i = 0; i < 256; ++i) manyE += e;
    // An empty refusal means the message is let through. Names of exactly 256 characters pass and
    // 257 do not. The short header form "t" is reported under its full name, To. Bare line ends
    // pass as a keep-alive, but an empty message does not.
    struct Row {
        std::string message;
        std::string refusal;
    } rows[] = {
        {Invite("\"Ann Smith\" <sip:6125550123@pbx>"), ""},
        {Invite("\"" + std::string(256, 'A') + "\" <sip:a@pbx>"), ""},
        {Invite("\"" + manyE + "\" <sip:a@pbx>"), ""},
        {Invite("<sip:a@pbx>", "P-Asserted-Identity: \"Ann\"\r\n <sip:1@pbx>\r\n"), ""},  // a folded line
        {"SIP/2.0 180 Ringing\r\nVia: x\r\n\r\n", ""},
        {"\r\n\r\n", ""},  // a keep-alive
        {Invite("\"" + std::string(257, 'A') + "\" <sip:a@pbx>"),
         "the From header's display name is longer than 256 characters"},
        {Invite("<sip:a@pbx>", "t: \"" + std::string(1015, 'B') + "\" <sip:b@pbx>\r\n"),
         "the To header's display name is longer than 256 characters"},
        {Invite("<sip:" + std::string(600, '1') + "@pbx>"), "the From header's address is longer than 512 characters"},
        {Invite("<sip:a@pbx>", "Subject: " + std::string(4097, 'x') + "\r\n"),
         "the Subject header is longer than 4096 characters"},
        {Invite("<sip:a@pbx>", "this is no header\r\n"), "a header line is not NAME: VALUE"},
        {Invite("<sip:a@pbx>", std::string("X-Nul: a\0b\r\n", 13)), "a header holds a NUL byte"},
        {"HELLO THERE\r\n\r\n", "not a SIP request or response"},
        {"", "not a SIP request or response"},
        {"\r\nINVITE\r\n\r\n", "not a SIP request or response"},
    };
    for (const Row& r : rows) {
        // Some messages run to thousands of characters, so only the start is shown on a failure.
        SCOPED_TRACE(r.message.substr(0, 80));
        EXPECT_EQ(RefusalOf(r.message), r.refusal);
    }
}

TEST(SipHeaders, TextsFromTheNetworkBecomeValidUtf8) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // Each byte that is not part of a valid character becomes one U+FFFD, so the three bytes of a
    // surrogate give three. Some literals are broken in two because a hex escape would otherwise
    // take in a following letter such as e or A.
    struct Row {
        std::string in, out;
    } rows[] = {
        {"Ann Smith", "Ann Smith"},
        {"Ren\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x93\x9e",
         "Ren\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x93\x9e"},
        {"\xff\xfe"
         "Ann",
         r + r + "Ann"},
        {"Ren\xe9"
         "e",
         "Ren" + r + "e"},            // Latin-1
        {"\xc0\xaf", r + r},          // an overlong "/"
        {"\xed\xa0\x80", r + r + r},  // a surrogate
        {"\xe2\x82", r + r},          // cut short
    };
    for (const Row& row : rows) EXPECT_EQ(ValidUtf8(row.in), row.out) << row.in;
    // The caller's name is cleaned on this path as well, after its quotes are removed.
    EXPECT_EQ(ClassifyCaller("\"\xff"
                             "Ann\"",
                             "612\xff", "pbx", "", "")
                  .name,
              r + "Ann");
}

TEST(SipHeaders, ARefusedRequestIsAnsweredFromItsOwnHeaders) {
    // 300 characters is over the 256 allowed for a display name, so this is a request that
    // RefusalOf turns down.
    std::string invite = Invite("\"" + std::string(300, 'A') + "\" <sip:a@pbx>");
    ASSERT_TRUE(AnswerableRequest(invite));
    std::string answer = BadRequestAnswer(invite);
    // Searching backwards from position 0 can match only at the start, so the Via must come
    // straight after the status line.
    EXPECT_EQ(answer.rfind("SIP/2.0 400 Bad Request\r\nVia: SIP/2.0/UDP 10.0.0.9;branch=z9hG4bK1\r\n", 0), 0u)
        << answer;
    // To, Call-ID and CSeq are copied so that the sender can match the answer to its request, and
    // To gains the tag that the request did not have.
    EXPECT_NE(answer.find("\r\nTo: <sip:1001@pbx>;tag=qd-refused\r\nCall-ID: c1\r\nCSeq: 1 INVITE\r\n"),
              std::string::npos)
        << answer;
    // SIP gives no answer to an ACK or to a response, so neither may be answered even when it is
    // refused.
    EXPECT_FALSE(AnswerableRequest("ACK sip:1001@pbx SIP/2.0\r\n\r\n"));
    EXPECT_FALSE(AnswerableRequest("SIP/2.0 200 OK\r\n\r\n"));
    // The Via says where an answer goes; without one the result is empty, and a caller must be
    // ready for that.
    EXPECT_EQ(BadRequestAnswer("INVITE sip:1001@pbx SIP/2.0\r\nFrom: <sip:a@pbx>\r\n\r\n"), "");  // no Via
}

}  // namespace
