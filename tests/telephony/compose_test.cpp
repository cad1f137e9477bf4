// SPDX-License-Identifier: GPL-3.0-or-later
// Reduction to keypad digits and composition of the dialable string.
#include <string>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "telephony/basic_tapi.h"
#include "tests/platform/line/fake_provider.h"
#include "tests/support/fixtures.h"

namespace {

// DigitsOnly edits its argument in place and returns the length of what is left, so each row
// checks both. Capitals follow the keypad, with Q on 7 and Z on 9: CALLNOW becomes 2255669, while
// the lower-case callnow is dropped. Bytes above 0x7F are dropped like punctuation.
TEST(DigitsOnly, KeepsDigitsMapsCapitalsAndDropsTheRest) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"(612) 555-0123", "6125550123"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "22233344455566677778889999"},
        {"1-800-CALLNOW", "18002255669"},
        {"1-800-callnow", "1800"},
        {"+44 20 7946 0000", "442079460000"},
        {"*#,x22", "22"},
        {"12\xE9\xFF"
         "3",
         "123"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(cBasicTapi::DigitsOnly(s), static_cast<int>(c.out.size())) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

class Compose : public qdtest::WinTest {
protected:
    // The provider has to be chosen before the engine is constructed, because the constructor
    // already starts the line layer. No device is needed here, since composing works on text and
    // the location alone.
    void SetUp() override {
        line::ResetForTests();
        WinTest::SetUp();
        qdtest::UseFakeProvider({});
        tapi = std::make_unique<cBasicTapi>();
        tapi->SetLocation("1", "612", "9", "1", "011");
    }
    void TearDown() override {
        // The engine goes before the line layer is reset, the reverse of the order in SetUp.
        tapi.reset();
        line::ResetForTests();
        WinTest::TearDown();
    }
    // ComposeDialString rewrites its argument, so the by-value copy is both input and result and
    // the caller's text stays as typed.
    std::string Dial(std::string n) {
        tapi->ComposeDialString(n);
        return n;
    }
    std::unique_ptr<cBasicTapi> tapi;
};

// With this location the local area code 612 is cut and 9 put in front: (612) 555-0123 gives 9 +
// 5550123. Another area code gives 9 + 1 + 7155550123, and a leading + gives 9 + 011 + all the
// digits, even for country code 1. A lower-case x starts an extension, joined by three commas;
// with no digits before it the extension is dialed bare.
TEST_F(Compose, DirectDialing) {
    struct Case {
        std::string typed, dialed;
    } cases[] = {
        {"(612) 555-0123", "95550123"},
        {"612.555.0123", "95550123"},
        {"555-0123", "95550123"},
        {"(715) 555-0123", "917155550123"},
        {"1-715-555-0123", "917155550123"},
        {"+44 20 7946 0000", "9011442079460000"},
        {"+1 612 555 0123", "901116125550123"},
        {"555-0123 x22", "95550123,,,22"},
        {"555-0123 X2", "9555012392"},  // a capital X is a keypad letter, not an extension
        {"x22", "22"},
        {"abc-x22", "22"},
        {"1-800-CALLNOW", "918002255669"},
        {"1-800-callnow", "91800"},
        {"", ""},
        {"(715) 555-0123 xOP", "917155550123,,,67"},
    };
    for (const Case& c : cases) EXPECT_EQ(Dial(c.typed), c.dialed) << c.typed;
}

TEST_F(Compose, EmptyLocationValuesAddNothing) {
    tapi->SetLocation("", "", "", "", "");
    EXPECT_EQ(Dial("(612) 555-0123"), "6125550123");  // long distance with no prefix
    EXPECT_EQ(Dial("555-0123"), "5550123");
}

// The outside line and the card's 800 lead in each row; the two digits of the sequence then say
// what follows. A 1 adds nothing, a 2 adds the prefix (88 long distance, 77 international) and the
// number, a 3 adds C123. So 32 gives 9 800 C123 88 7155550123. One digit outside 1 to 3 voids the
// whole sequence: 34 does not even add C123.
TEST_F(Compose, CallingCardSequences) {
    struct Case {
        int sequence;
        std::string ld, intl;
    } cases[] = {
        {11, "9800", "9800"},
        {12, "9800887155550123", "980077442079460000"},
        {13, "9800C123", "9800C123"},
        {21, "9800887155550123", "980077442079460000"},
        {22, "9800887155550123887155550123",
         "980077442079460000"
         "77442079460000"},
        {23, "9800887155550123C123", "980077442079460000C123"},
        {31, "9800C123", "9800C123"},
        {32, "9800C123887155550123", "9800C12377442079460000"},
        {33, "9800C123C123", "9800C123C123"},
        {10, "9800", "9800"},
        {34, "9800", "9800"},
        {0, "9800", "9800"},
    };
    for (const Case& c : cases) {
        tapi->SetCallingCard("800", "C123", "77", "88", c.sequence, 1);
        EXPECT_EQ(Dial("(715) 555-0123"), c.ld) << c.sequence;
        EXPECT_EQ(Dial("+44 20 7946 0000"), c.intl) << c.sequence;
    }
    tapi->SetCallingCard("800,,", "C123", "", "", 12, 1);
    EXPECT_EQ(Dial("(715) 555-0123 x5"), "9800,,7155550123,,,5");  // card texts dialed as stored
    EXPECT_EQ(Dial("555-0123"), "95550123");                       // local: no card
    tapi->SetCallingCard("800", "C123", "77", "88", 12, 1);
    EXPECT_EQ(Dial("+x5"), "980077,,,5");  // the card prefix alone counts as a base before the extension
}

TEST_F(Compose, TheCardQuestionIsAskedForEachLongDistanceCallOnly) {
    // A last argument of 2 asks before each call that could use the card, where 1 in the test
    // above used it unasked. Yes gives the card string, No falls back to the direct string.
    tapi->SetCallingCard("800", "C123", "", "", 12, 2);
    const std::string q = "Do you want to use your calling card?";
    boxes->Expect(q, win::IDYES, "Quillmont Dialer", win::MB_YESNO | win::MB_ICONQUESTION);
    EXPECT_EQ(Dial("(715) 555-0123"), "98007155550123");
    boxes->Expect(q, win::IDNO);
    EXPECT_EQ(Dial("(715) 555-0123"), "917155550123");
    boxes->Expect(q, win::IDNO);
    EXPECT_EQ(Dial("+44 20 7946 0000"), "9011442079460000");
    EXPECT_EQ(Dial("555-0123"), "95550123");  // no box expected: a local call asks nothing
    EXPECT_TRUE(boxes->Done());
    tapi->SetCallingCard("800", "C123", "", "", 12, 7);  // an unknown use counts as Never
    EXPECT_EQ(Dial("(715) 555-0123"), "917155550123");
}

}  // namespace
