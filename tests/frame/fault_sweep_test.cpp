// SPDX-License-Identifier: GPL-3.0-or-later
// A fault sweep through the running dialer (SQLite, the real sibling
// libraries, the simulated line): the Nth call of the database client from
// now fails, once or from then on, for N = 1, 2, ... until a run makes
// fewer calls than N. Each run logs in (loading the dialing configuration
// and the settings), takes an incoming call and places an outgoing one,
// saves the speed dials and presses the Dialer Config's OK. At each N:
// nothing crashes (the sanitizer build runs it too), a single failure
// raises at most one box for each thing the user does, no call record is
// lost (each call is in calllog or waits in the spool, and a later clean
// start writes it once), and each speed dial is stored either as it was or
// as saved.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/dialer_app.h"
#include "console/oper_view.h"
#include "database/sql_cursor_testing.h"
#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "frame/messages.h"
#include "platform/line/sim/sim_provider.h"
#include "platform/sqlclient/sqlclient_testing.h"
#include "platform/ui/ui_testing.h"
#include "records/records.h"
#include "resources/control_ids.h"
#include "tests/support/dialer_fixture.h"
#include "tests/support/prompt_spy.h"

namespace {

namespace fs = std::filesystem;

// Cancels every modal dialog (the Log In dialog after a failed log-in).
class CancellingDialogs : public ui::ModalHook {
public:
    int shown = 0;
    void RunModal(ui::Dialog& dialog) override {
        ++shown;
        dialog.EndDialog(win::IDCANCEL);
    }
};

constexpr const char* kCallers[] = {"Ann Smith", "Bo Ek"};

class FaultSweepTest : public qdtest::DemoDialerTest {
protected:
    void SetUp() override {
        DemoDialerTest::SetUp();
        // Every box is answered at once (No to a question) and counted.
        prompter_.emplace();
        ui::SetModalHook(&modal_);
    }
    void TearDown() override {
        sqlclient::ClearFaults();
        theApp.Shutdown();
        ui::SetModalHook(nullptr);
        prompter_.reset();
        DemoDialerTest::TearDown();
    }

    // The demo user configured, with two speed dials of before.
    void Reset() {
        Sql({"delete from calllog", "delete from usersettings where staff_rep = 'DEMO'",
             "insert into usersettings values ('DEMO', 'ID', '0')",
             "insert into usersettings values ('DEMO', 'SpeedDial0', 'Old~Old Name~111~')",
             "insert into usersettings values ('DEMO', 'SpeedDial1', 'Older~Older Name~222~2')"});
        fs::remove(records::SpoolPath());
        prompter_->Clear();
        modal_ = CancellingDialogs{};
    }

    // The boxes of each step of a run.
    std::vector<int> phaseBoxes_;
    void EndPhase() {
        int before = 0;
        for (int n : phaseBoxes_) before += n;
        phaseBoxes_.push_back(static_cast<int>(prompter_->Count()) - before);
    }

    // One run; false when the dialer did not come up.
    bool Run() {
        clock.Set(1173085500);
        phaseBoxes_.clear();
        const bool started = Start(kLogin) == 0;
        EndPhase();
        if (!started || Frame() == nullptr || FrameTesting(Frame()).Console() == nullptr || sim == nullptr)
            return false;
        CMainFrame* f = Frame();
        // An incoming call, answered and hung up from the console.
        sim->Ring(line::sim::Caller{"6125550123", kCallers[0]});
        Pump();
        f->AnswerCurrentCall();
        Pump();
        clock.Advance(30);
        HangUp();
        EndPhase();
        // An outgoing call the far end answers.
        COperView* console = FrameTesting(f).Console();
        console->Item<ui::Edit>(IDC_NAME)->SetText(kCallers[1]);
        console->Item<ui::Edit>(IDC_NUMBER)->SetText("6125550199");
        console->Item<ui::Edit>(IDC_EXT)->SetText("");
        f->DialNumber(console->GetLogNumber());
        Pump();
        clock.Advance(20);
        HangUp();
        EndPhase();
        // The speed dials saved, then the Dialer Config's OK.
        for (int p = 0; p < 4; ++p) {
            FrameTesting(f).speedDial[0][p] = kNewSlot0[p];
            FrameTesting(f).speedDial[1][p] = kNewSlot1[p];
        }
        FrameTesting(f).SaveSpeedDials();
        EndPhase();
        if (FrameTesting(f).ShowDialerConfig() == 1 && FrameTesting(f).configDialog != nullptr) {
            win::SendMessage(FrameTesting(f).configDialog->Handle(), win::WM_COMMAND, win::IDOK, 0);
            Pump();
        }
        EndPhase();
        return true;
    }
    void HangUp() {
        Frame()->HangUpCurrentCall();
        FrameTesting(Frame()).currentCall = {};
        win::SendMessage(Frame()->Handle(), UWM_CALL_IDLE, 0, 0);
        Pump();
    }

    // How many rows of the caller are in calllog, and waiting in the spool.
    static int Logged(const std::string& name) {
        return std::stoi(SelectText("select count(*) from calllog where name = '" + name + "'"));
    }
    static int Waiting(const std::string& name) {
        int n = 0;
        for (const records::CallLogRow& row : records::WaitingRows()) n += row.name == name ? 1 : 0;
        return n;
    }

    static constexpr const char* kNewSlot0[4] = {"Desk", "Front Desk", "4411", ""};
    static constexpr const char* kNewSlot1[4] = {"Home", "Pat", "5550100", "12"};

    std::optional<qdtest::PromptSpy> prompter_;
    CancellingDialogs modal_;
};

TEST_F(FaultSweepTest, EveryCallOfTheClientFailsInTurnWithNothingLost) {
    // A run needs this many calls at most; more means the sweep never ends.
    constexpr int kMaxCalls = 5000;
    for (const bool fromThenOn : {false, true}) {
        int n = 1;
        for (; n < kMaxCalls; ++n) {
            SCOPED_TRACE((fromThenOn ? "from call " : "only call ") + std::to_string(n));
            Reset();
            sqlclient::FailNthCall(n, sqlclient::kDbServerUnavailable, fromThenOn);
            const bool ran = Run();
            const bool injected = sqlclient::NthCallFailed();
            theApp.Shutdown();
            sqlclient::ClearFaults();
            ForgetCursorLoginForTests();
            // One failure: at most one box for each thing the user does.
            if (!fromThenOn) {
                for (std::size_t step = 0; step < phaseBoxes_.size(); ++step)
                    EXPECT_LE(phaseBoxes_[step], 1) << "step " << step << ": " << prompter_->Listing();
            }
            // Each call the frame logged is written or waits, once.
            const int logged = ran ? trace->Count("MF: Call Logged.\n") : 0;
            int kept = 0;
            std::vector<int> each;
            for (const char* caller : kCallers) {
                each.push_back(Logged(caller) + Waiting(caller));
                EXPECT_LE(each.back(), 1) << caller;
                kept += each.back();
            }
            EXPECT_EQ(kept, logged);
            // Each speed dial as it was, or as saved: never half of one.
            const std::string slot0 = Stored("SpeedDial0"), slot1 = Stored("SpeedDial1");
            EXPECT_TRUE(slot0 == "Old~Old Name~111~" || slot0 == "Desk~Front Desk~4411~") << slot0;
            EXPECT_TRUE(slot1 == "Older~Older Name~222~2" || slot1 == "Home~Pat~5550100~12") << slot1;
            // A clean start writes what waits, each once.
            if (kept > 0) {
                ASSERT_EQ(Start(kLogin), 0);
                theApp.Shutdown();
                ForgetCursorLoginForTests();
                for (std::size_t c = 0; c < each.size(); ++c) {
                    EXPECT_EQ(Logged(kCallers[c]), each[c]) << kCallers[c];
                    EXPECT_EQ(Waiting(kCallers[c]), 0) << kCallers[c];
                }
            }
            trace->Clear();
            if (!injected) break;
        }
        EXPECT_LT(n, kMaxCalls);
        EXPECT_GT(n, 10) << "the runs made almost no calls";
    }
}

}  // namespace
