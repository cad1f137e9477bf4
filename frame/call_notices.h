// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's notices of the calls the console shows: a caller who rings
// is shown with the name and number the console shows and the actions
// Answer and Dismiss; the notice is withdrawn once the call is answered or
// ends, and a call that ended unanswered leaves a "Missed call from ..."
// notice behind. They go to the session bus's notification service; without
// one nothing is shown and nothing else changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/line/line.h"

namespace bus {
class Notifications;
}

class CallNotices {
public:
    // answer(call) runs on the UI thread when the user picks Answer on the
    // notice of that call.
    explicit CallNotices(std::function<void(line::HCALL call)> answer);
    ~CallNotices();
    CallNotices(const CallNotices&) = delete;
    CallNotices& operator=(const CallNotices&) = delete;

    // A call rings on the console (with what is known of the caller so
    // far); sound: Audible Alert is on.
    void Ringing(line::HCALL call, const std::string& name, const std::string& shownNumber, bool sound);
    // The caller ID of the ringing call: the notice says who calls.
    void Identified(line::HCALL call, const std::string& name, const std::string& shownNumber);
    // The call the console shows was answered, or the operator ended it:
    // the notice goes, and no missed call is left.
    void Withdraw();
    // The call the console shows ended; missed: it rang and was never
    // answered, and the notice turns into a missed-call notice.
    void Ended(bool missed);
    // A caller who waited behind the console's call ended unanswered.
    void Missed(const std::string& name, const std::string& shownNumber);

    // The notices' texts.
    static std::string RingingBody(const std::string& name, const std::string& shownNumber);
    static std::string MissedSummary(const std::string& name, const std::string& shownNumber);

private:
    void Picked(const std::string& key);
    void ShowRinging(bool sound);
    bus::Notifications& Ring();

    std::function<void(line::HCALL)> answer_;
    std::unique_ptr<bus::Notifications> ring_;    // the ringing call's notice, made at the first ring
    std::unique_ptr<bus::Notifications> missed_;  // missed calls of waiting callers
    line::HCALL call_ = 0;                        // the call the ringing notice is about; 0: none
    bool dismissed_ = false;
    std::string name_;
    std::string shownNumber_;
};
