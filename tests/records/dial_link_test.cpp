// SPDX-License-Identifier: GPL-3.0-or-later
// tel: and callto: links and the numbers of a second start, as the desktop
// hands them over, to the texts that go into the console's Number and Ext.
#include <gtest/gtest.h>

#include <string>

#include "records/dial_link.h"

namespace {

// Each row is parsed with "1" as the local country code, and a fresh link and message per row keep
// one row's result from passing for the next.
TEST(DialLink, LinksBecomeTheNumberAndExtensionAnOperatorWouldType) {
    struct Case {
        const char* name;
        const char* text;
        const char* number;  // nullptr: refused
        const char* extension;
    };
    // With local code 1, "+1-612-555-0123" loses "+1" and the separator after it, while
    // "+44-20-7946-0958" stays whole. A numeric phone-context goes in front of a local number
    // first: "+1-612" and "555-0123" give "612-555-0123". In the escaped rows %2B is a plus, %3B a
    // semicolon, %3D an equals sign and %0A a line feed.
    const Case cases[] = {
        {"a global number of the local country", "tel:+1-612-555-0123", "612-555-0123", ""},
        {"the same without separators", "tel:+16125550123", "6125550123", ""},
        {"with an extension", "tel:+1-612-555-0123;ext=22", "612-555-0123", "22"},
        {"an extension with separators", "tel:+1-612-555-0123;ext=2-2", "612-555-0123", "22"},
        {"another country keeps its plus", "tel:+44-20-7946-0958", "+44-20-7946-0958", ""},
        {"visual separators kept", "tel:+1.(612).555.0123", "(612).555.0123", ""},
        {"a local number in a numeric context", "tel:555-0123;phone-context=+1-612", "612-555-0123", ""},
        {"a local number in a domain context", "tel:5550123;phone-context=example.com", "5550123", ""},
        {"parameters in any order", "tel:+1-612-555-0123;isub=7;ext=9;phone-context=x", "612-555-0123", "9"},
        {"percent-escapes", "tel:%2B1-612-555-0123%3Bext%3D4", "612-555-0123", "4"},
        {"scheme in capitals", "TEL:+1-612-555-0123", "612-555-0123", ""},
        {"callto with slashes", "callto://+16125550123", "6125550123", ""},
        {"callto without", "callto:5550123", "5550123", ""},
        {"a plain number from a shell", "  (612) 555-0123  ", "(612) 555-0123", ""},
        {"star and hash", "tel:*67-555-0123", "*67-555-0123", ""},
        {"empty", "tel:", nullptr, ""},
        {"only separators", "tel:--", nullptr, ""},
        {"a plus with nothing after", "tel:+", nullptr, ""},
        {"letters", "tel:1-800-FLOWERS", nullptr, ""},
        {"a SIP address", "callto:ann@example.com", nullptr, ""},
        {"a broken escape", "tel:555%2", nullptr, ""},
        {"an escaped control character", "tel:555%0A0123", nullptr, ""},
        {"a letter in the extension", "tel:5550123;ext=1a", nullptr, ""},
        {"a plus inside", "tel:555+0123", nullptr, ""},
        {"too long", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Only the "too long" row has a null text; its 300 digits are built here.
        const std::string text = c.text ? c.text : "tel:" + std::string(300, '5');
        records::DialLink link;
        std::string why;
        const int taken = records::ParseDialLink(text, "1", &link, &why);
        if (c.number == nullptr) {
            EXPECT_EQ(taken, 0) << c.name << ": " << link.number;
            EXPECT_NE(why.find("is not a telephone number."), std::string::npos) << c.name;
            // Leaving here keeps the null number out of the comparison with a std::string below;
            // the extension column of a refused row is not checked.
            continue;
        }
        ASSERT_EQ(taken, 1) << c.name << ": " << why;
        EXPECT_EQ(link.number, c.number) << c.name;
        EXPECT_EQ(link.extension, c.extension) << c.name;
    }
}

// The refusal quotes at most 254 characters of the text, never a part of one.
TEST(DialLink, ARefusalQuotesWholeCharacters) {
    std::string text;
    // A cut after 254 bytes would fall inside a character, since 254 = 84 * 3 + 2. Counted in
    // characters, the quote is 254 * 3 = 762 of the 900 bytes.
    for (int i = 0; i < 300; ++i) text += "\xE2\x82\xAC";  // three bytes each
    records::DialLink link;
    std::string why;
    EXPECT_EQ(records::ParseDialLink(text, "1", &link, &why), 0);
    EXPECT_EQ(why, "\"" + text.substr(0, 3 * records::kDialLinkLimit) + "\" is not a telephone number.");
}

// The local code is the caller's argument: an empty one matches no number, and "44" shortens a +44
// number just as "1" does a +1 number.
TEST(DialLink, WithoutALocalCountryCodeEveryGlobalNumberKeepsItsPlus) {
    records::DialLink link;
    std::string why;
    ASSERT_EQ(records::ParseDialLink("tel:+1-612-555-0123", "", &link, &why), 1);
    EXPECT_EQ(link.number, "+1-612-555-0123");
    // The link still holds the first number, so this parse must replace it.
    ASSERT_EQ(records::ParseDialLink("tel:+44-20-7946-0958", "44", &link, &why), 1);
    EXPECT_EQ(link.number, "20-7946-0958");
}

}  // namespace
