// SPDX-License-Identifier: GPL-3.0-or-later
// Call notices on a private session bus, against a notification service
// that records what it is asked and plays the user's part.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bus/notifications.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/fake_notifications.h"

namespace {

// Drives bus::Notifications against the fake service and judges it from both ends. What Show,
// Withdraw and Release cause is read from the service's open notices and its count of Notify
// calls, while an action the service invokes comes back through the callback and lands in picked.
// Calls and answers are asynchronous, so a test spins until the expected state appears before it
// checks any details.
bus::Notice Ringing(const std::string& body) {
    bus::Notice n;
    n.summary = "Incoming call";
    n.body = body;
    n.actions = {{"answer", "Answer"}, {"dismiss", "Dismiss"}};
    n.resident = true;
    n.category = "call.incoming";
    return n;
}

class NotificationsTest : public qdtest::WindowBusTest {
protected:
    // The service is started before the client is built, so the first Show of a test already finds
    // it on the bus.
    void SetUp() override {
        WindowBusTest::SetUp();
        service = std::make_unique<qdtest::FakeNotifications>();
        ASSERT_TRUE(service->Start());
        notices = std::make_unique<bus::Notifications>([this](const std::string& key) { picked.push_back(key); });
    }
    void TearDown() override {
        notices.reset();
        service.reset();
    }
    // Lets the asynchronous calls and their answers go through.
    bool OpenCountIs(std::size_t n) {
        // Gives up after five seconds and returns false. A count that already holds can pass at
        // once, so a test that expects an unchanged count has to wait for something else first.
        return qdtest::SpinUntil([&] { return service->Open().size() == n; }, 5000);
    }

    std::unique_ptr<qdtest::FakeNotifications> service;
    std::unique_ptr<bus::Notifications> notices;
    std::vector<std::string> picked;
};

TEST_F(NotificationsTest, ARingIsShownWithItsActionsAndThePickedActionComesBack) {
    bus::Notice n = Ringing("Ann Smith\n(612) 555-0123");
    n.sound = false;
    notices->Show(n);
    ASSERT_TRUE(OpenCountIs(1));
    const auto shown = service->Open().front();
    EXPECT_EQ(shown.summary, "Incoming call");
    EXPECT_EQ(shown.body, "Ann Smith\n(612) 555-0123");
    // The key and label pairs are flattened into one list, key first, so two actions become four
    // strings.
    EXPECT_EQ(shown.actions, (QStringList{"answer", "Answer", "dismiss", "Dismiss"}));
    EXPECT_TRUE(shown.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(shown.hints.value(QStringLiteral("category")).toString(), QStringLiteral("call.incoming"));
    service->Invoke(shown.id, QStringLiteral("answer"));
    ASSERT_TRUE(qdtest::SpinUntil([&] { return !picked.empty(); }, 5000));
    EXPECT_EQ(picked, std::vector<std::string>{"answer"});
    // An action of a notice that is not this one's is not ours.
    service->Invoke(shown.id + 100, QStringLiteral("answer"));
    // The condition is never true, so this spins for the full 200 ms and gives a wrongly accepted
    // action time to arrive.
    qdtest::SpinUntil([] { return false; }, 200);
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(NotificationsTest, ANewTextReplacesTheShownNoticeAndWithdrawClosesIt) {
    notices->Show(Ringing("(612) 555-0123"));
    ASSERT_TRUE(OpenCountIs(1));
    const uint first = service->Open().front().id;
    qdtest::SpinUntil([] { return false; }, 200);  // the service's answer comes back
    notices->Show(Ringing("Ann Smith\n(612) 555-0123"));
    ASSERT_TRUE(qdtest::SpinUntil([&] { return service->NotifyCalls() == 2; }, 5000));
    ASSERT_TRUE(OpenCountIs(1));
    EXPECT_EQ(service->Open().front().id, first);
    EXPECT_EQ(service->Open().front().body, "Ann Smith\n(612) 555-0123");
    // Replaced before the service answered: the first goes, the second stays.
    notices->Show(Ringing("(715) 555-0199"));
    notices->Show(Ringing("Bo Lee\n(715) 555-0199"));
    // Two earlier calls and these two make 4. One notice was open already, so the open count alone
    // could pass before the new calls arrived.
    ASSERT_TRUE(qdtest::SpinUntil([&] { return service->NotifyCalls() == 4; }, 5000));
    ASSERT_TRUE(OpenCountIs(1));
    EXPECT_EQ(service->Open().front().body, "Bo Lee\n(715) 555-0199");
    notices->Withdraw();
    EXPECT_TRUE(OpenCountIs(0));
}

TEST_F(NotificationsTest, ANoticeWithdrawnBeforeTheServiceAnsweredIsClosedWhenItDoes) {
    notices->Show(Ringing("(612) 555-0123"));
    notices->Withdraw();  // the call ended at once
    // No notice is open before the call arrives either, so the zero below means something only
    // after this wait.
    ASSERT_TRUE(qdtest::SpinUntil([&] { return service->NotifyCalls() == 1; }, 5000));
    EXPECT_TRUE(OpenCountIs(0));
    // The service did get the notice, so it was closed rather than never sent.
    EXPECT_FALSE(service->Notices().empty());
}

TEST_F(NotificationsTest, AReleasedNoticeStaysAndTheNextIsANewOne) {
    bus::Notice missed;
    missed.summary = "Missed call from Ann Smith (612) 555-0123";
    notices->Show(missed);
    // Release lets go of the notice without closing it: the next Show opens a second one, and
    // Withdraw closes only that one.
    notices->Release();
    notices->Show(Ringing("(715) 555-0199"));
    ASSERT_TRUE(OpenCountIs(2));
    notices->Withdraw();
    ASSERT_TRUE(OpenCountIs(1));
    EXPECT_EQ(service->Open().front().summary, "Missed call from Ann Smith (612) 555-0123");
}

TEST_F(NotificationsTest, WithoutAServiceNothingIsShownAndNothingFails) {
    service.reset();
    notices = std::make_unique<bus::Notifications>([this](const std::string& key) { picked.push_back(key); });
    notices->Show(Ringing("(612) 555-0123"));
    notices->Withdraw();
    notices->Show(Ringing("(612) 555-0123"));
    // Leaves 300 ms for failed calls to come back, so that trouble in handling them would show
    // within this test.
    qdtest::SpinUntil([] { return false; }, 300);
    EXPECT_TRUE(picked.empty());
}

}  // namespace
