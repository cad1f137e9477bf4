// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer's SIP line beside another user agent (baresip), in one run, in
// a network namespace of its own (as root, by hand: scripts/bench-sip.sh,
// scripts/bench-sip-flood.sh). The dialer is the program as it runs: its
// console on the demo database, its SIP stack in a process of its own.
//   Speed: from an INVITE leaving sipp to the caller's number painted on
//     the console (baresip: to the line it prints for the call), and from
//     the console's numeric-keypad Enter (baresip: its dial command) to the
//     INVITE reaching sipp, by sipp's timestamps against the wall clock.
//   Flood: OPTIONS at a steady rate from one sipp, and an INVITE from
//     another while they come: the share of OPTIONS answered, and the
//     INVITE's time to its 180 Ringing.
// Prints Markdown tables. QD_BENCH_ROUNDS (speed: calls of each kind, by
// turns; flood: floods of each), QD_BENCH_FLOOD (OPTIONS a flood),
// QD_BENCH_RATE (a second) and QD_BENCH_INVITE_MS (when the INVITE goes).
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_testing.h"
#include "platform/line/sip/sip_supervisor.h"
#include "resources/control_ids.h"
#include "telephony/basic_tapi.h"
#include "tests/console/console_fixture.h"
#include "tests/platform/line/sipp_harness.h"

namespace {

using namespace qdtest::sip;

constexpr int kCallerPort = 5071;  // the sipp that calls during a flood
constexpr int kFloodPort = 5090;   // the sipp that floods
constexpr int kLoopSliceMs = 1;    // how often a waiting loop looks at its condition
constexpr int kCallTimeoutMs = 15000;
constexpr char kAsserted[] = "P-Asserted-Identity: <sip:6125550123@127.0.0.1>\n";

int EnvNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Ms(const std::vector<double>& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f ms", Median(v));
    return text;
}

// Runs Qt's event loop (sleeping while nothing comes, as the program does)
// until done or the time is up.
bool RunUntil(const std::function<bool()>& done, int ms = kCallTimeoutMs) {
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QElapsedTimer t;
    t.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done() || t.elapsed() >= ms) loop.quit();
    });
    if (done()) return true;
    look.start(kLoopSliceMs);
    loop.exec();
    return done();
}

// baresip on a terminal of its own, each line it prints timed as it comes.
class TimedBaresip {
public:
    bool Start(const TempDir& dir, bool autoAnswer) {
        std::string folder = WriteBaresipFolder(dir, autoAnswer);
        std::string program = "baresip", flag = "-f";
        char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        reader_ = std::thread([this] { Read(); });
        return Says("baresip is ready", 0, 10000) > 0;
    }
    ~TimedBaresip() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) ::close(master_);
    }
    void Type(const std::string& text) {
        ssize_t n = ::write(master_, text.data(), text.size());
        (void)n;
    }
    std::size_t Lines() {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_.size();
    }
    // The time of the first line from the index on with the text, waiting
    // for it up to ms; 0 when none came.
    double Says(const std::string& text, std::size_t from, int ms = kCallTimeoutMs) {
        double at = 0;
        RunUntil(
            [&] {
                std::lock_guard<std::mutex> hold(lock_);
                for (std::size_t i = from; i < lines_.size() && at == 0; ++i)
                    if (lines_[i].second.find(text) != std::string::npos) at = lines_[i].first;
                return at != 0;
            },
            ms);
        return at;
    }
    std::string Output() {
        std::lock_guard<std::mutex> hold(lock_);
        std::string all;
        for (const auto& l : lines_) all += l.second + "\n";
        return all + partial_;
    }

private:
    void Read() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return;
            double now = WallSeconds();
            std::lock_guard<std::mutex> hold(lock_);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\n' || buf[i] == '\r') {
                    if (!partial_.empty()) lines_.emplace_back(now, partial_);
                    partial_.clear();
                } else {
                    partial_ += buf[i];
                }
            }
            // A prompt or a line not yet ended counts from when it came.
            if (!partial_.empty() && partial_.find("Incoming call") != std::string::npos) {
                lines_.emplace_back(now, partial_);
                partial_.clear();
            }
        }
    }

    pid_t pid_ = 0;
    int master_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::vector<std::pair<double, std::string>> lines_;
    std::string partial_;
};

// The time a widget is first painted showing the text.
class PaintWatch : public QObject {
public:
    PaintWatch(QLineEdit* field, QString text) : field_(field), text_(std::move(text)) {
        field_->installEventFilter(this);
    }
    ~PaintWatch() override { field_->removeEventFilter(this); }
    double at = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::Paint && at == 0 && field_->text() == text_) {
            // Painted first, timed after.
            field_->removeEventFilter(this);
            QCoreApplication::sendEvent(field_, event);
            at = WallSeconds();
            field_->installEventFilter(this);
            return true;
        }
        return false;
    }

private:
    QLineEdit* field_;
    QString text_;
};

// A prober: OPTIONS at the rate, each answered within 4 s or counted lost.
std::string OptionsScenario() {
    return R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="options">
<send><![CDATA[
OPTIONS sip:[service]@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:prober@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:[service]@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 OPTIONS
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200" timeout="4000"/>
</scenario>
)";
}

// A caller that waits for the 180 and then cancels (every INVITE goes
// again after 500 ms, doubling, until something is answered).
std::string RingThenCancelScenario() {
    const std::string from =
        "From: \"Ann Smith\" <sip:6125550123@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n";
    const std::string via = "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-ring[pid]-[call_number]\n";
    return R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="ring then cancel">
<send retrans="500"><![CDATA[
INVITE sip:[service]@[remote_ip]:[remote_port] SIP/2.0
)" + via + from +
           R"(To: <sip:[service]@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:6125550123@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)" + kCallerOffer +
           R"(
<recv response="100" optional="true"/>
<recv response="180"/>
<send retrans="500"><![CDATA[
CANCEL sip:[service]@[remote_ip]:[remote_port] SIP/2.0
)" + via + from +
           R"(To: <sip:[service]@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 CANCEL
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200" optional="true"/>
<recv response="487"/>
<send><![CDATA[
ACK sip:[service]@[remote_ip]:[remote_port] SIP/2.0
)" + via + from +
           R"(To: <sip:[service]@[remote_ip]:[remote_port]>[peer_tag_param]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
</scenario>
)";
}

// The last value of a column of sipp's statistics file (";"-separated).
long StatOf(const std::string& path, const std::string& column) {
    std::ifstream in(path);
    std::string header, line, last;
    std::getline(in, header);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    auto split = [](const std::string& s) {
        std::vector<std::string> out;
        std::stringstream ss(s);
        std::string f;
        while (std::getline(ss, f, ';')) out.push_back(f);
        return out;
    };
    std::vector<std::string> names = split(header), values = split(last);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == column) return std::atol(values[i].c_str());
    return -1;
}

class SipPeerBench : public qdtest::ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        std::string why;
        if (QStandardPaths::findExecutable(QStringLiteral("sipp")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("baresip")).isEmpty())
            FAIL() << "sipp and baresip are needed";
        ASSERT_TRUE(EnterOwnNetwork(&why)) << why;
        ::setenv("QD_LINE_CONFIG", files.Write("lines.conf", SipAccountSection()).c_str(), 1);
        StartConfigured();
        line::sip::SupervisedProvider* stack = line::sip::CurrentSupervised();
        ASSERT_NE(stack, nullptr);
        ASSERT_TRUE(RunUntil([&] { return stack->StackReady(); }));
        number = qobject_cast<QLineEdit*>(Control(IDC_NUMBER));
        ASSERT_NE(number, nullptr);
    }
    void TearDown() override {
        ::unsetenv("QD_LINE_CONFIG");
        ConsoleTest::TearDown();
    }

    // The console back at rest: no call on it.
    bool Idle() {
        return RunUntil([&] { return FrameTesting(Frame()).tapi->hCall == line::HCALL{}; });
    }

    TempDir files;
    QLineEdit* number = nullptr;
};

TEST_F(SipPeerBench, Speed) {
    const int rounds = EnvNumber("QD_BENCH_ROUNDS", 20);
    TempDir peerDir;
    TimedBaresip peer;
    ASSERT_TRUE(peer.Start(peerDir, true)) << peer.Output();
    std::vector<double> dialerIn, peerIn, dialerOut, peerOut;
    const std::string dialer = "127.0.0.1:" + std::to_string(kDialerPort);
    const std::string baresip = "127.0.0.1:" + std::to_string(kBaresipPort);
    for (int i = 0; i < rounds; ++i) {
        // Who goes first takes turns.
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn + i) % 2 == 0;
            TempDir run;
            Sipp caller;
            if (mine) {
                PaintWatch painted(number, QStringLiteral("(612) 555-0123"));
                ASSERT_TRUE(caller.Start(run, CallerScenario("\"Ann Smith\"", kAsserted), {dialer}));
                ASSERT_TRUE(RunUntil([&] { return painted.at != 0; }))
                    << caller.Report() << number->text().toStdString();
                ClickControl(IDC_ANSWER);
                EXPECT_EQ(caller.Wait(), 0) << caller.Report();
                ASSERT_TRUE(Idle());
                dialerIn.push_back((painted.at - caller.TimeOf("INVITE sip:")) * 1000);
            } else {
                std::size_t from = peer.Lines();
                std::string scenario = CallerScenario("\"Ann Smith\"", kAsserted);
                for (std::size_t at; (at = scenario.find("sip:dialer@")) != std::string::npos;)
                    scenario.replace(at, 11, "sip:peer@");
                ASSERT_TRUE(caller.Start(run, scenario, {baresip}));
                double told = peer.Says("sip:trunk@", from);  // the first line it prints for the call
                ASSERT_NE(told, 0) << peer.Output();
                EXPECT_EQ(caller.Wait(), 0) << caller.Report();
                peerIn.push_back((told - caller.TimeOf("INVITE sip:")) * 1000);
            }
        }
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn + i) % 2 == 0;
            TempDir run;
            Sipp far;
            ASSERT_TRUE(far.Start(run, AnsweringScenario(0), {}));
            RunUntil([] { return false; }, 150);  // sipp is listening
            if (mine) {
                number->setFocus();
                number->setText(QStringLiteral("5550123"));
                double pressed = WallSeconds();
                QTest::keyClick(number, Qt::Key_Enter, Qt::KeypadModifier);
                ASSERT_TRUE(RunUntil([&] { return far.TimeOf("INVITE sip:") != 0; })) << far.Report();
                dialerOut.push_back((far.TimeOf("INVITE sip:") - pressed) * 1000);
                ASSERT_TRUE(RunUntil([&] { return far.TimeOf("ACK sip:") != 0 || far.TimeOf("ACK ") != 0; }));
                RunUntil([] { return false; }, 50);
                ClickControl(IDC_HANG_UP);
                EXPECT_EQ(far.Wait(), 0) << far.Report();
                ASSERT_TRUE(Idle());
            } else {
                std::size_t from = peer.Lines();
                double typed = WallSeconds();
                peer.Type("/dial sip:5550123@127.0.0.1:" + std::to_string(kSippPort) + "\n");
                ASSERT_TRUE(RunUntil([&] { return far.TimeOf("INVITE sip:") != 0; })) << far.Report() << peer.Output();
                peerOut.push_back((far.TimeOf("INVITE sip:") - typed) * 1000);
                ASSERT_NE(peer.Says("established", from), 0) << peer.Output();
                peer.Type("/hangup\n");
                EXPECT_EQ(far.Wait(), 0) << far.Report();
            }
        }
    }
    auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        return Median(b) > 0 ? Median(a) / Median(b) : 0;
    };
    std::printf("\n| Measure (median of %d) | Dialer | baresip | Ratio |\n|---|---|---|---|\n", rounds);
    std::printf("| INVITE sent to the caller ID on the console / the call reported | %s | %s | %.2f |\n",
                Ms(dialerIn).c_str(), Ms(peerIn).c_str(), ratio(dialerIn, peerIn));
    std::printf("| console Enter / dial command to the INVITE received | %s | %s | %.2f |\n", Ms(dialerOut).c_str(),
                Ms(peerOut).c_str(), ratio(dialerOut, peerOut));
}

TEST_F(SipPeerBench, Flood) {
    const int rounds = EnvNumber("QD_BENCH_ROUNDS", 1);
    const int total = EnvNumber("QD_BENCH_FLOOD", 20000);
    const int rate = EnvNumber("QD_BENCH_RATE", 5000);
    const int inviteMs = EnvNumber("QD_BENCH_INVITE_MS", 1500);
    TempDir peerDir;
    TimedBaresip peer;
    ASSERT_TRUE(peer.Start(peerDir, false)) << peer.Output();
    struct Result {
        std::vector<double> answered, ringing, sent;
    } results[2];
    for (int i = 0; i < rounds; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn + i) % 2 == 0;
            const std::string target = "127.0.0.1:" + std::to_string(mine ? kDialerPort : kBaresipPort);
            const std::string service = mine ? "dialer" : "peer";
            TempDir run, callRun;
            Sipp flood(kFloodPort, false), caller(kCallerPort);
            const std::string stats = run.Path() + "/stats.csv";
            ASSERT_TRUE(flood.Start(
                run, OptionsScenario(),
                {"-s", service, "-r", std::to_string(rate), "-rp", "1000", "-m", std::to_string(total), "-l",
                 std::to_string(total), "-nr", "-timeout", "60s", "-trace_stat", "-stf", stats, "-fd", "1", target}));
            RunUntil([] { return false; }, inviteMs);
            ASSERT_TRUE(caller.Start(callRun, RingThenCancelScenario(), {"-s", service, target}));
            caller.Wait(30000);
            flood.Wait(60000);
            long ok = StatOf(stats, "SuccessfulCall(C)");
            Result& r = results[mine ? 0 : 1];
            r.answered.push_back(100.0 * static_cast<double>(ok) / total);
            double sent = caller.TimeOf("INVITE sip:"), rang = caller.TimeOf("SIP/2.0 180");
            r.ringing.push_back(rang > 0 ? (rang - sent) * 1000 : -1);
            r.sent.push_back(Sipp::Count(caller.Trace(), "INVITE sip:"));
            if (rang == 0) std::fprintf(stderr, "no 180:\n%s\n", caller.Report().c_str());
            if (mine) {
                ASSERT_TRUE(Idle());
            }
            RunUntil([] { return false; }, 2000);  // what is left of the flood ends
        }
    }
    std::printf(
        "\n| %d OPTIONS at %d/s, an INVITE %d ms in (median of %d) | OPTIONS answered | INVITE to its 180 "
        "| INVITE sent |\n|---|---|---|---|\n",
        total, rate, inviteMs, rounds);
    for (int who = 0; who < 2; ++who)
        std::printf("| %s | %.1f %% | %s | %.0f |\n", who == 0 ? "Dialer" : "baresip", Median(results[who].answered),
                    Ms(results[who].ringing).c_str(), Median(results[who].sent));
}

}  // namespace
