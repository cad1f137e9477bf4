// SPDX-License-Identifier: GPL-3.0-or-later
// The calling card's dialing sequence code. Step 1 of the sequence is always
// the card's access number and step 4 the extension; the code's tens digit
// is the choice for step 2, its units digit the choice for step 3. No
// dependencies, so the table definitions and the dialogs share the rule.
#pragma once

namespace dialseq {

// What one step of the sequence appends.
inline constexpr int kNothing = 1;
inline constexpr int kPhoneNumber = 2;
inline constexpr int kCardNumber = 3;

// The code of a new configuration: "Nothing" in both steps.
inline constexpr int kDefault = 10 * kNothing + kNothing;

constexpr int Step2(int code) { return code / 10; }
constexpr int Step3(int code) { return code % 10; }
constexpr int Code(int step2, int step3) { return 10 * step2 + step3; }

constexpr bool IsChoice(int step) { return step >= kNothing && step <= kCardNumber; }

// Whether a code has a meaning: one of the nine codes 11 to 33 with both
// digits a choice. Any other code appends nothing in steps 2 and 3.
constexpr bool IsKnown(int code) {
    return code >= Code(kNothing, kNothing) && code <= Code(kCardNumber, kCardNumber) && IsChoice(Step2(code)) &&
           IsChoice(Step3(code));
}

}  // namespace dialseq
