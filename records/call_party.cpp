// SPDX-License-Identifier: GPL-3.0-or-later
// Who a call is with, as its row logs it, and the callers who wait while
// the console shows another call.
#include <algorithm>

#include "records/records.h"
#include "telephony/basic_tapi.h"

namespace records {

bool IsCallerNumber(const std::string& number) {
    return std::any_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

CallParty IncomingParty(const std::string& number, const std::string& name) {
    CallParty party;
    if (IsCallerNumber(number)) {
        party.number = number;
        party.name = name;
    } else {
        // The console shows the class text (or the name) in its Number
        // field: that is the label, and no keypad spelling of it is logged.
        party.name = name.empty() ? number : name;
    }
    return party;
}

std::string LogNumber(const std::string& number, const std::string& extension) {
    std::string digits = number;
    cBasicTapi::DigitsOnly(digits);
    std::string extensionDigits = extension;
    cBasicTapi::DigitsOnly(extensionDigits);
    if (digits.empty() || extensionDigits.empty()) return digits;
    return digits + "x" + extensionDigits;
}

WaitingCall* CallTracker::Find(line::HCALL call) {
    if (call == 0) return nullptr;
    for (WaitingCall& w : waiting_)
        if (w.call == call) return &w;
    return nullptr;
}

WaitingCall& CallTracker::Add(line::HCALL call) {
    if (WaitingCall* w = Find(call)) return *w;
    Forget(call);
    WaitingCall w;
    w.call = call;
    waiting_.push_back(w);
    return waiting_.back();
}

bool CallTracker::End(line::HCALL call, WaitingCall* out) {
    const auto it =
        std::find_if(waiting_.begin(), waiting_.end(), [call](const WaitingCall& w) { return w.call == call; });
    if (call == 0 || it == waiting_.end()) return false;
    *out = *it;
    waiting_.erase(it);
    ended_.push_back(call);
    if (ended_.size() > kEndedRemembered) ended_.pop_front();
    return true;
}

bool CallTracker::Next(WaitingCall* out) {
    if (waiting_.empty()) return false;
    *out = waiting_.front();
    waiting_.pop_front();
    return true;
}

bool CallTracker::Ended(line::HCALL call) const {
    return call != 0 && std::find(ended_.begin(), ended_.end(), call) != ended_.end();
}

void CallTracker::Forget(line::HCALL call) {
    ended_.erase(std::remove(ended_.begin(), ended_.end(), call), ended_.end());
}

}  // namespace records
