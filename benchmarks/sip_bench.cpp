// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP provider's speed, against sipp on loopback in a network namespace
// of its own (run as root, by hand: scripts/bench-sip.sh):
//   - from an INVITE leaving sipp to the caller ID reaching the engine's window,
//   - from lineMakeCall (the engine's MakeCall) to the INVITE reaching sipp,
//     both by sipp's timestamps against the wall clock;
//   - the process's CPU while idle with one account registered.
// Prints a Markdown table of medians.
//   qd_sip_bench [calls] [idle seconds]
#include <sys/resource.h>

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/line/sip/sip_provider.h"
#include "telephony/basic_tapi.h"
#include "telephony/call_messages.h"
#include "tests/platform/line/sipp_harness.h"

using namespace qdtest::sip;

namespace {

// The window the engine posts its news to. Its three fields are the only link from the engine back
// to the loops in main, which clear them before a call and then wait for them to change. Every
// message still goes on to the base class.
class Frame : public win::Window {
public:
    double callerIdAt = 0;
    bool idle = false, connected = false;
    win::LRESULT WindowProc(win::UINT msg, win::WPARAM wp, win::LPARAM lp) override {
        // Only the first caller ID since the last reset is timed, so a repeat within the same call
        // can't move the figure.
        if (msg == UWM_CALLER_ID && callerIdAt == 0) callerIdAt = WallSeconds();
        if (msg == UWM_CALL_IDLE) idle = true;
        if (msg == UWM_CALL_CONNECTED) connected = true;
        return Window::WindowProc(msg, wp, lp);
    }
};

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5. No
// samples gives 0, so the Runs column tells that apart from a real 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// User and system time of this process, over all its threads; child processes are not counted.
double CpuSeconds() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Engine {
    TempDir dir;
    Frame frame;
    std::unique_ptr<cBasicTapi> tapi;
    explicit Engine(const std::string& config) {
        ::setenv("QD_LINE_CONFIG", dir.Write("lines.conf", config).c_str(), 1);
        tapi = std::make_unique<cBasicTapi>();
        frame.Create("Frame", "frame");
        tapi->RegisterWindow(frame.Handle());
        tapi->SetLocation("1", "612", "9", "1", "011");
    }
    ~Engine() {
        // The engine goes first, while the window whose handle it holds still exists; the members
        // are destroyed only after this body.
        tapi.reset();
        line::ResetForTests();
    }
};

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 20;
    int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    std::string why;
    if (!EnterOwnNetwork(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    UseQtEventLoop();
    line::sip::UseLinkedProvider();
    win::SetTraceToStderr(false);
    ::unsetenv("QD_LINE_PROVIDER");
    ::setenv("QD_LINE_SIM_BUS", "0", 1);

    std::vector<double> incoming, outgoing;
    {
        // One engine serves both loops and is gone at the end of this block, before the idle
        // measurement makes its own with another configuration.
        Engine e(SipAccountSection());
        for (int i = 0; i < calls; ++i) {
            TempDir run;
            Sipp sipp;
            // Cleared before sipp starts, or the last call's time would end the wait below at
            // once.
            e.frame.callerIdAt = 0;
            e.frame.idle = false;
            sipp.Start(run, CallerScenario("\"Ann Smith\"", "P-Asserted-Identity: <sip:6125550123@127.0.0.1>\n"),
                       {"127.0.0.1:" + std::to_string(kDialerPort)});
            // A call that fails ends the loop early, which leaves too few samples and so a nonzero
            // exit code.
            if (!SpinUntil([&] { return e.frame.callerIdAt != 0; }, kSipWaitMs)) break;
            e.tapi->AnswerCall();
            SpinUntil([&] { return e.frame.idle; }, kSipWaitMs);
            if (sipp.Wait() != 0) break;
            // An INVITE sent at 100.000 s and a caller ID at 100.012 s give 12 ms.
            double sent = sipp.TimeOf("INVITE sip:");
            if (sent > 0) incoming.push_back((e.frame.callerIdAt - sent) * 1000);
        }
        for (int i = 0; i < calls; ++i) {
            TempDir run;
            Sipp sipp;
            e.frame.idle = false;
            sipp.Start(run, AnsweringScenario(0), {});
            // The condition is never true, so this is a plain pause of 150 ms.
            SpinUntil([] { return false; }, 150);  // sipp is listening
            e.frame.connected = false;
            // Read before MakeCall, so the engine's own work in dialing is part of the figure.
            double dialed = WallSeconds();
            e.tapi->MakeCall("555-0123");
            SpinUntil([&] { return sipp.TimeOf("INVITE sip:") != 0; }, 5000);
            double received = sipp.TimeOf("INVITE sip:");
            SpinUntil([&] { return e.frame.connected; }, 5000);
            e.frame.connected = false;
            e.tapi->HangupCall();
            SpinUntil([&] { return e.frame.idle; }, kSipWaitMs);
            if (sipp.Wait() != 0) break;
            if (received > 0) outgoing.push_back((received - dialed) * 1000);
        }
    }

    double cpuPercent = 0;
    long iterations = 0;
    bool registered = false;
    {
        TempDir run;
        Sipp registrar;
        registrar.Start(run, RegistrarScenario(), {});
        SpinUntil([] { return false; }, 150);
        std::string config = SipAccountSection();
        // The text replaced is 13 characters long and must be in the section: replace throws when
        // find returns npos.
        config.replace(config.find("register = no"), 13, "register = yes");
        Engine e(config);
        line::sip::SipProvider* sip = line::sip::Current();
        registered = sip && SpinUntil([&] { return sip->Registered(0); }, 5000);
        registrar.Wait();
        SpinUntil([] { return false; }, 1000);  // settle
        // The counters are read after the registration and the pause, which keeps the cost of
        // starting up out of the idle figure.
        long before = sip ? sip->Iterations() : 0;
        double cpu0 = CpuSeconds();
        double wall0 = WallSeconds();
        QTimer::singleShot(idleSeconds * 1000, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        // Percent of one core: 0.03 s of CPU over 60 s is 0.05 %.
        cpuPercent = (CpuSeconds() - cpu0) / (WallSeconds() - wall0) * 100;
        iterations = sip ? sip->Iterations() - before : 0;
    }

    std::printf("| Measure | Median | Runs |\n|---|---|---|\n");
    std::printf("| INVITE sent to caller ID at the engine | %.1f ms | %zu |\n", Median(incoming), incoming.size());
    std::printf("| lineMakeCall to INVITE received | %.1f ms | %zu |\n", Median(outgoing), outgoing.size());
    std::printf("| CPU while idle, one account %s, over %d s | %.3f %% (%ld iterations) | 1 |\n",
                registered ? "registered" : "NOT registered", idleSeconds, cpuPercent, iterations);
    // Success needs a sample from every call in both directions and the registration; 19 samples
    // of 20 calls exit with 1, though the table is printed either way.
    return incoming.size() == static_cast<std::size_t>(calls) && outgoing.size() == static_cast<std::size_t>(calls) &&
                   registered
               ? 0
               : 1;
}
