// SPDX-License-Identifier: GPL-3.0-or-later
// What the console asks of the frame window it sits in. The frame implements
// this, so the console reaches it without linking the frame.
#pragma once

#include <string>

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // The logged-in user, empty when none.
    virtual std::string GetCurrentUser() const = 0;
    // Checks that the dialer is configured (asking to configure it when
    // not), then places the call.
    virtual int DialNumber(const std::string& number) = 0;
    // Sends the digit as a touch tone when a call exists.
    virtual int SendKeypadDigit(const std::string& digit) = 0;
    // Shows speed-dial slot s on the console and dials its number at once.
    virtual void SpeedDialSlot(int slot) = 0;
    virtual int ShowCallLog() = 0;
    virtual int AnswerCurrentCall() = 0;
    virtual int HangUpCurrentCall() = 0;
    // The frame follows no call any more (the console hung up).
    virtual void ForgetCurrentCall() = 0;
    // Show Keypresses: how many milliseconds a keyed button is shown
    // pressed (0: not at all).
    virtual int KeyPressDelay() const = 0;
    // The label of speed-dial slot s; empty for a free slot.
    virtual std::string SpeedDialLabel(int slot) const = 0;
};
