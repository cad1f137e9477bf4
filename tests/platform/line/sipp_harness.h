// SPDX-License-Identifier: GPL-3.0-or-later
// Real SIP calls on loopback for tests and benchmarks: a private network
// namespace with only the loopback interface up (so fixed ports never
// collide with another test and nothing leaves the machine), sipp run as a
// child with a scenario and a message trace, and a Qt event loop for the
// SIP provider's timer and the line layer's events.
#pragma once

#include <QCoreApplication>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line/sip/sip_config.h"
#include "platform/win/win_task.h"
#include "tests/support/spin.h"
#include "tests/support/temp_folder.h"

namespace qdtest::sip {

inline constexpr int kDialerPort = line::sip::kSipPort;  // the dialer's SIP port in the namespace
inline constexpr int kSippPort = 5070;                   // sipp's

// Moves this process into a network namespace of its own with the loopback
// interface up; false (with the reason) when it is not allowed.
inline bool EnterOwnNetwork(std::string* why) {
    if (::unshare(CLONE_NEWNET) != 0) {
        *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno) + " (needs root)";
        return false;
    }
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = "no socket";
        return false;
    }
    struct ifreq ifr {};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    if (!ok) *why = "cannot bring lo up";
    return ok;
}

inline QCoreApplication* App() {
    static int argc = 1;
    static char arg0[] = "sip_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}

// Line events through Qt's event loop, as in the running dialer.
inline void UseQtEventLoop() {
    App();
    win::SetTaskPoster([](win::Task task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });
}

// How long a wait for the SIP peers or the stack's process may take.
inline constexpr int kSipWaitMs = 15000;

// How long a peer asked to end (SIGTERM) has before it is killed: sipp has
// been seen to stay stuck after SIGTERM, and a test must never wait on it
// for ever.
inline constexpr int kPeerEndGraceMs = 2000;

// Ends a peer process the test started and reaps it: SIGTERM, then SIGKILL
// once the grace period has passed.
inline void EndPeer(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    constexpr int kStepMs = 10;
    int status = 0;
    for (int waited = 0; waited < kPeerEndGraceMs; waited += kStepMs) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        ::usleep(kStepMs * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

using qdtest::SpinUntil;

inline double WallSeconds() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// A private folder for one test's files, removed with it.
class TempDir : public TempFolder {
public:
    TempDir() : TempFolder("qd-sip-test") {}
};

// Everything written to standard error while it lives (the SIP stack's own
// log goes there).
class StderrCapture {
public:
    explicit StderrCapture(const TempDir& dir) : path_(dir.Path() + "/stderr.log") {
        std::fflush(stderr);
        saved_ = ::dup(2);
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
    }
    ~StderrCapture() { Stop(); }
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream f(path_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string path_;
    int saved_ = -1;
};

// sipp as a child process, ended by its process id.
class Sipp {
public:
    // port: sipp's own SIP port; traced: whether it keeps a message trace
    // (a flood of thousands of requests goes untraced).
    explicit Sipp(int port = kSippPort, bool traced = true) : port_(port), traced_(traced) {}
    // Starts sipp with the scenario text (written beside the trace) and the
    // extra arguments; every run ends after one call or 15 s, failing on the
    // timeout.
    bool Start(const TempDir& dir, const std::string& scenario, const std::vector<std::string>& extra) {
        return Run(dir, {"-sf", dir.Write("scenario.xml", scenario)}, extra);
    }
    // The same with one of sipp's own scenarios ("uas", "uac").
    bool StartBuiltIn(const TempDir& dir, const std::string& name) { return Run(dir, {"-sn", name}, {}); }

private:
    bool Run(const TempDir& dir, const std::vector<std::string>& scenario, const std::vector<std::string>& extra) {
        trace_ = dir.Path() + "/messages.log";
        out_ = dir.Path() + "/sipp.out";
        const std::string out = out_;
        std::vector<std::string> args = {"sipp",
                                         "-i",
                                         "127.0.0.1",
                                         "-p",
                                         std::to_string(port_),
                                         "-m",
                                         "1",
                                         "-timeout",
                                         "15s",
                                         "-timeout_error",
                                         "-nostdin",
                                         "-trace_err",
                                         "-error_file",
                                         dir.Path() + "/errors.log"};
        if (traced_) args.insert(args.end(), {"-trace_msg", "-message_file", trace_});
        args.insert(args.begin() + 1, scenario.begin(), scenario.end());
        args.insert(args.end(), extra.begin(), extra.end());
        // Everything the child needs is made before the fork: the SIP stack
        // runs threads, so the child may only call what is safe after fork.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            if (null >= 0) ::dup2(null, 0);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (fd >= 0) ::close(fd);
        if (null >= 0) ::close(null);
        return pid_ > 0;
    }

public:
    // Waits (running the event loop) until sipp has ended; its exit code,
    // or -1 when it is still running after ms.
    int Wait(int ms = 20000) {
        if (pid_ <= 0) return exit_;
        SpinUntil(
            [&] {
                int status = 0;
                pid_t r = ::waitpid(pid_, &status, WNOHANG);
                if (r == pid_) {
                    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    pid_ = 0;
                    return true;
                }
                return false;
            },
            ms);
        return pid_ == 0 ? exit_ : -1;
    }
    ~Sipp() { EndPeer(pid_); }
    std::string Trace() const { return Read(trace_); }
    // For a failed test: what sipp said, and its trace.
    std::string Report() const { return Read(out_) + "\n" + Trace(); }
    // The wall-clock time sipp logged for the first message of its trace
    // that starts with the text (a request line or a status line), or 0.
    double TimeOf(const std::string& startLine) const {
        std::istringstream in(Trace());
        std::string line, stamp;
        while (std::getline(in, line)) {
            // "----------------------------------------------- 2026-12-18 18:50:01.123456"
            if (line.rfind("-----", 0) == 0) {
                std::size_t sp = line.find(' ');
                stamp = sp == std::string::npos ? "" : line.substr(sp + 1);
                continue;
            }
            if (line.rfind(startLine, 0) == 0 && !stamp.empty()) return ParseStamp(stamp);
        }
        return 0;
    }
    static double ParseStamp(const std::string& s) {
        struct tm tm {};
        double frac = 0;
        const char* rest = ::strptime(s.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        if (!rest) return 0;
        if (*rest == '.') frac = std::atof(rest);
        tm.tm_isdst = -1;
        return static_cast<double>(::mktime(&tm)) + frac;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int port_;
    bool traced_;
    pid_t pid_ = 0;
    int exit_ = -1;
    std::string trace_, out_;
};

// A second user agent: baresip as a child process, its account
// sip:peer@127.0.0.1 on kBaresipPort, answering calls by itself; driven by
// its commands on standard input, its output in a file.
inline constexpr int kBaresipPort = 5080;

// baresip's configuration folder in the directory: its account
// sip:peer@127.0.0.1 on kBaresipPort, answering calls by itself or leaving
// them ringing.
inline std::string WriteBaresipFolder(const TempDir& dir, bool autoAnswer = true) {
    std::string folder = dir.Path() + "/baresip";
    std::filesystem::create_directories(folder);
    // Loopback is the namespace's only interface: named by its address.
    std::ofstream(folder + "/config") << "poll_method epoll\nnet_interface 127.0.0.1\nsip_listen 127.0.0.1:"
                                      << kBaresipPort
                                      << "\nausrc_srate 48000\nauplay_srate 48000\nausrc_channels 2\nauplay_channels 2"
                                      << "\naudio_player aufile," << folder << "/heard.wav\n"
                                      << "audio_alert aufile," << folder << "/alert.wav\n"
                                      << "audio_source ausine,440\nmodule_path /usr/lib/baresip/modules\n"
                                         "module stdio.so\nmodule g711.so\nmodule ausine.so\nmodule aufile.so\n"
                                         "module_app account.so\nmodule_app menu.so\n";
    std::ofstream(folder + "/accounts") << "<sip:peer@127.0.0.1>;regint=0;answermode="
                                        << (autoAnswer ? "auto" : "manual") << "\n";
    return folder;
}

class Baresip {
public:
    bool Start(const TempDir& dir) {
        out_ = dir.Path() + "/baresip.out";
        std::string folder = WriteBaresipFolder(dir);
        std::string program = "baresip", flag = "-f";
        char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        ::close(in[0]);
        if (fd >= 0) ::close(fd);
        in_ = in[1];
        return pid_ > 0 && SpinUntil([&] { return Output().find("baresip is ready") != std::string::npos; }, 10000);
    }
    // A command ("/dial sip:...", "/hangup") or keys (touch tones in a call).
    void Type(const std::string& text) {
        ssize_t n = ::write(in_, text.data(), text.size());
        (void)n;
    }
    std::string Output() const {
        std::ifstream f(out_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool SaysSoon(const std::string& text, int ms = 10000) const {
        return SpinUntil([&] { return Output().find(text) != std::string::npos; }, ms);
    }
    ~Baresip() {
        if (in_ >= 0) ::close(in_);
        EndPeer(pid_);
    }

private:
    pid_t pid_ = 0;
    int in_ = -1;
    std::string out_;
};

// ---------------------------------------------------------------- scenarios

// The caller's audio offer (PCMU and touch-tone events) that ends each
// scenario's INVITE, with the end of that message.
inline constexpr const char* kCallerOffer = R"(v=0
o=trunk 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0 101
a=rtpmap:0 PCMU/8000
a=rtpmap:101 telephone-event/8000
]]></send>)";

// A caller: an INVITE to the dialer with the extra headers, then, once
// answered, a BYE after a moment.
inline std::string CallerScenario(const std::string& fromDisplay, const std::string& headers) {
    return R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="caller">
<send retrans="500"><![CDATA[
INVITE sip:dialer@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: )" + fromDisplay +
           R"( <sip:trunk@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:dialer@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:trunk@[local_ip]:[local_port]>
)" + headers +
           R"(Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)" + kCallerOffer +
           R"(
<recv response="100" optional="true"/>
<recv response="180" optional="true"/>
<recv response="183" optional="true"/>
<recv response="200" rrs="true"/>
<send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: )" + fromDisplay +
           R"( <sip:trunk@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:dialer@[remote_ip]:[remote_port]>[peer_tag_param]
[routes]
Call-ID: [call_id]
CSeq: 1 ACK
Contact: <sip:trunk@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0

]]></send>
<pause milliseconds="500"/>
<send retrans="500"><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: )" + fromDisplay +
           R"( <sip:trunk@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:dialer@[remote_ip]:[remote_port]>[peer_tag_param]
[routes]
Call-ID: [call_id]
CSeq: 2 BYE
Contact: <sip:trunk@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200" crlf="true"/>
</scenario>
)";
}

// mediaPort: the far end's RTP port in its SDP (0: sipp's own).
// A caller whose call is refused with the status: the INVITE, then the ACK.
inline std::string RefusedCallerScenario(const std::string& status) {
    std::string s = CallerScenario("\"Ann Smith\"", "");
    std::size_t cut = s.find("<recv response=\"200\"");
    s = s.substr(0, cut);
    s += "<recv response=\"" + status + "\"/>\n";
    s += R"(<send><![CDATA[
ACK sip:dialer@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: "Ann Smith" <sip:trunk@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:dialer@[remote_ip]:[remote_port]>[peer_tag_param]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
</scenario>
)";
    return s;
}

inline std::string Reply(const std::string& status, bool sdp = false, int mediaPort = 0) {
    std::string port = mediaPort ? std::to_string(mediaPort) : "[media_port]";
    std::string r = "<send><![CDATA[\nSIP/2.0 " + status +
                    "\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n"
                    "[last_CSeq:]\nContact: <sip:[local_ip]:[local_port];transport=[transport]>\n";
    if (sdp)
        r += "Content-Type: application/sdp\nContent-Length: [len]\n\nv=0\no=far 1 1 IN IP[local_ip_type] "
             "[local_ip]\ns=-\nc=IN IP[media_ip_type] [media_ip]\nt=0 0\nm=audio " +
             port +
             " RTP/AVP 0 101\n"
             "a=rtpmap:0 PCMU/8000\na=rtpmap:101 telephone-event/8000\n";
    else
        r += "Content-Length: 0\n\n";
    return r + "]]></send>\n";
}

// The far end of an outgoing call: rings, answers, takes the touch tones
// as INFO requests (infos of them) and the dialer's BYE.
inline std::string AnsweringScenario(int infos, int mediaPort = 0) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"answer\">\n"
        "<recv request=\"INVITE\" crlf=\"true\"/>\n";
    s += Reply("180 Ringing");
    s += "<pause milliseconds=\"200\"/>\n";
    s += Reply("200 OK", true, mediaPort);
    s += "<recv request=\"ACK\" crlf=\"true\"/>\n";
    for (int i = 0; i < infos; ++i) {
        s += "<recv request=\"INFO\"/>\n";
        s += Reply("200 OK");
    }
    s += "<recv request=\"BYE\"/>\n";
    s += Reply("200 OK");
    return s + "</scenario>\n";
}

// The far end keeps ringing until the dialer cancels.
inline std::string RingingScenario() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"ring\">\n"
        "<recv request=\"INVITE\" crlf=\"true\">\n<action>\n"
        "<ereg regexp=\"[0-9]+ INVITE\" search_in=\"hdr\" header=\"CSeq:\" assign_to=\"cseq\"/>\n"
        "</action>\n</recv>\n";
    s += Reply("180 Ringing");
    s += "<recv request=\"CANCEL\"/>\n";
    s += Reply("200 OK");
    s += "<send><![CDATA[\nSIP/2.0 487 Request Terminated\n[last_Via:]\n[last_From:]\n"
         "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\nCSeq: [$cseq]\n"
         "Content-Length: 0\n\n]]></send>\n";
    s += "<recv request=\"ACK\"/>\n";
    return s + "</scenario>\n";
}

// The far end is busy.
inline std::string BusyScenario() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"busy\">\n"
        "<recv request=\"INVITE\" crlf=\"true\"/>\n";
    s += Reply("486 Busy Here");
    s += "<recv request=\"ACK\"/>\n";
    return s + "</scenario>\n";
}

// A registrar that takes one REGISTER and answers it with the status.
inline std::string RegistrarScenario(const std::string& status = "200 OK") {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"registrar\">\n"
        "<recv request=\"REGISTER\"/>\n";
    s += "<send><![CDATA[\nSIP/2.0 " + status +
         "\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n"
         "[last_Call-ID:]\n[last_CSeq:]\n[last_Contact:];expires=3600\nContent-Length: 0\n\n]]></send>\n";
    return s + "</scenario>\n";
}

// A registrar that challenges the first REGISTER and accepts the second
// only when its digest answers for the user and password.
inline std::string AuthRegistrarScenario(const std::string& user, const std::string& password) {
    auto answer = [](const std::string& status, const std::string& extra, const std::string& cond) {
        return "<send" + cond + "><![CDATA[\nSIP/2.0 " + status +
               "\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n"
               "[last_CSeq:]\n" +
               extra + "Content-Length: 0\n\n]]></send>\n";
    };
    std::string s =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"auth\">\n"
        "<recv request=\"REGISTER\"/>\n";
    s += answer("401 Unauthorized", "WWW-Authenticate: Digest realm=\"pbx\", nonce=\"3a7f0c\", algorithm=MD5\n", "");
    s += "<recv request=\"REGISTER\">\n<action>\n<verifyauth assign_to=\"ok\" username=\"" + user + "\" password=\"" +
         password + "\"/>\n</action>\n</recv>\n";
    s += answer("200 OK", "[last_Contact:];expires=3600\n", " condexec=\"ok\"");
    s += answer("403 Forbidden", "", " condexec=\"ok\" condexec_inverse=\"true\"");
    return s + "</scenario>\n";
}

// The line configuration of one SIP account talking to sipp on loopback.
inline std::string SipAccountSection(const std::string& extra = "") {
    return "[sip]\nname = Front Desk\nidentity = sip:dialer@127.0.0.1\nregistrar = sip:127.0.0.1:" +
           std::to_string(kSippPort) + "\nregister = no\naudio = none\nport = " + std::to_string(kDialerPort) + "\n" +
           extra;
}

}  // namespace qdtest::sip
