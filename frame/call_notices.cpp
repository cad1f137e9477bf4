// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/call_notices.h"

#include <utility>

#include "console/oper_view.h"
#include "frame/main_frame.h"
#include "platform/bus/notifications.h"

namespace {

constexpr const char* kAnswerKey = "answer";
constexpr const char* kDismissKey = "dismiss";
constexpr const char* kRingingSummary = "Incoming call";
constexpr const char* kMissedSummary = "Missed call";
constexpr const char* kRingingCategory = "call.incoming";
constexpr const char* kMissedCategory = "call.unanswered";

std::string Joined(const std::string& first, const std::string& second, const char* between) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + between + second;
}

}  // namespace

CallNotices::CallNotices(std::function<void(line::HCALL call)> answer) : answer_(std::move(answer)) {}

CallNotices::~CallNotices() = default;

std::string CallNotices::RingingBody(const std::string& name, const std::string& shownNumber) {
    return Joined(name, shownNumber, "\n");
}

std::string CallNotices::MissedSummary(const std::string& name, const std::string& shownNumber) {
    const std::string who = Joined(name, shownNumber, " ");
    return who.empty() ? std::string(kMissedSummary) : std::string(kMissedSummary) + " from " + who;
}

// Made at the first ring, so a dialer that is never called never asks the
// session bus for the service.
bus::Notifications& CallNotices::Ring() {
    if (!ring_) ring_ = std::make_unique<bus::Notifications>([this](const std::string& key) { Picked(key); });
    return *ring_;
}

void CallNotices::Picked(const std::string& key) {
    if (call_ == 0) return;
    if (key == kAnswerKey) {
        // The notice may go away with the call while it is answered.
        const line::HCALL call = call_;
        if (answer_) answer_(call);
    } else if (key == kDismissKey) {
        // Only the notice goes; the call rings on.
        dismissed_ = true;
        Ring().Withdraw();
    }
}

void CallNotices::ShowRinging(bool sound) {
    bus::Notice notice;
    notice.summary = kRingingSummary;
    notice.body = RingingBody(name_, shownNumber_);
    notice.actions = {{kAnswerKey, "Answer"}, {kDismissKey, "Dismiss"}};
    notice.sound = sound;
    notice.resident = true;  // stays while the call rings
    notice.category = kRingingCategory;
    Ring().Show(notice);
}

void CallNotices::Ringing(line::HCALL call, const std::string& name, const std::string& shownNumber, bool sound) {
    call_ = call;
    dismissed_ = false;
    name_ = name;
    shownNumber_ = shownNumber;
    ShowRinging(sound);
}

void CallNotices::Identified(line::HCALL call, const std::string& name, const std::string& shownNumber) {
    if (call_ == 0 || call != call_) return;
    name_ = name;
    shownNumber_ = shownNumber;
    // The ring was heard when the call was offered: the new text is silent.
    if (!dismissed_) ShowRinging(false);
}

void CallNotices::Withdraw() {
    call_ = 0;
    if (ring_) ring_->Withdraw();
}

void CallNotices::Ended(bool missed) {
    if (call_ == 0 || !missed) {
        Withdraw();
        return;
    }
    call_ = 0;
    // The ringing notice becomes the missed call's, and is left to the
    // service (and its list of past notices).
    bus::Notice notice;
    notice.summary = MissedSummary(name_, shownNumber_);
    notice.sound = false;  // the ring itself was the alert
    notice.category = kMissedCategory;
    Ring().Show(notice);
    Ring().Release();
}

void CallNotices::Missed(const std::string& name, const std::string& shownNumber) {
    if (!missed_) missed_ = std::make_unique<bus::Notifications>(nullptr);
    bus::Notice notice;
    notice.summary = MissedSummary(name, shownNumber);
    notice.sound = false;
    notice.category = kMissedCategory;
    missed_->Show(notice);
    missed_->Release();
}

CallNotices& CMainFrame::Notices() {
    if (!notices) notices = std::make_unique<CallNotices>([this](line::HCALL call) { AnswerFromNotice(call); });
    return *notices;
}

// Answer on the notice does what the console's Answer does, for the call
// the notice is about while it still rings on the console.
void CMainFrame::AnswerFromNotice(line::HCALL call) {
    if (!ringing || currentCall != 0 || calls.offeredCall != call) return;
    if (COperView* console = Console()) console->OnAnswer();
}
