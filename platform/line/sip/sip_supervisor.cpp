// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_supervisor.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <utility>

#include "platform/line/config.h"
#include "platform/line/sip/sip_headers.h"
#include "platform/line/sip/sip_loader.h"
#include "platform/line/sip/sip_module.h"
#include "platform/line/sip/sip_wire.h"
#include "platform/win/win_box.h"
#include "platform/win/win_trace.h"

extern char** environ;

namespace line::sip {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChildSocketFd = 3;  // where the stack finds its end of the socket
constexpr char kNotRunning[] = "not registered: the SIP stack does not run";

// How long a stack that is leaving (its end of the socket closed) is waited
// for before it is killed, and the step of that wait: a process stuck on its
// way out must never hold the dialer.
constexpr int kStackLeaveMs = 2000;
constexpr int kStackLeaveStepMs = 10;

// Reaps the stack's process, killing it once kStackLeaveMs have passed;
// its wait status (0 when there was none to reap).
int Reap(pid_t child) {
    int status = 0;
    if (child <= 0) return status;
    for (int waited = 0; waited < kStackLeaveMs; waited += kStackLeaveStepMs) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child) return status;
        if (r < 0 && errno != EINTR) return 0;
        ::usleep(kStackLeaveStepMs * 1000);
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Closes a descriptor when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    [[nodiscard]] int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

std::string Num(unsigned long n) { return std::to_string(n); }

bool Number(const std::string& f, DWORD* out) {
    unsigned long n = 0;
    if (!ParseNumber(f, &n)) return false;
    *out = static_cast<DWORD>(n);
    return true;
}

// How a stack's end is told: its exit code or the signal that ended it.
std::string EndOf(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = ::sigabbrev_np(WTERMSIG(status));
        return std::string("signal ") +
               (name ? std::string("SIG") + name : Num(static_cast<unsigned long>(WTERMSIG(status))));
    }
    if (WIFEXITED(status)) return "exit code " + Num(static_cast<unsigned long>(WEXITSTATUS(status)));
    return "an unknown cause";
}

}  // namespace

struct StackCall {
    DWORD id = 0;
    DWORD device = 0;
    bool incoming = false;
    DWORD state = 0;
    bool ended = false;  // idle reported
    DWORD origin = LINECALLORIGIN_OUTBOUND;
    DWORD callerFlags = LINECALLPARTYID_UNKNOWN;
    std::string number, name, dialed;
};

struct StackDevice {
    Account account;
    bool open = false;
    std::string text;  // the stack's switch text
};

struct SupervisedProvider::Impl {
    std::string program;
    std::string path;
    bool ownerOnly = false;
    std::string sections;
    std::vector<StackDevice> devices;
    std::list<StackCall> calls;
    ProviderSink* sink = nullptr;
    DWORD nextOutgoing = 1;  // odd: the stack gives the even ones
    DWORD nextIncoming = 2;

    pid_t pid = 0;
    Fd channel;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer restart;
    bool ready = false;
    bool unavailable = false;  // the stack cannot run here: not started again
    int restarts = 0;
    bool firstStartWaits = false;  // for the event loop (or a call)
    int pauseMs = kFirstRestartMs;
    Clock::time_point startedAt{};

    StackCall* Live(DWORD id) {
        for (StackCall& c : calls)
            if (c.id == id) return &c;
        return nullptr;
    }
    void Report(StackCall& c, DWORD state, DWORD detail) {
        c.state = state;
        if (state == LINECALLSTATE_IDLE) c.ended = true;
        if (sink) sink->CallState(c.device, c.id, state, detail);
    }
    // A call the stack cannot carry on: it ends as the far end's hang-up would.
    void End(StackCall& c) {
        if (c.ended) return;
        Report(c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
        Report(c, LINECALLSTATE_IDLE, 0);
    }
    void Send(const std::vector<std::string>& fields) {
        if (channel.Get() >= 0) SendPacket(channel.Get(), fields);
    }

    void Start() {
        firstStartWaits = false;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            win::TraceF("SIP: the SIP stack could not be started: %s\n", std::strerror(errno));
            Later();
            return;
        }
        Fd mine(pair[0]), theirs(pair[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kChildSocketFd);
        // The stack's own output is not the dialer's trace.
        for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        pid_t child = 0;
        int r = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0) {
            win::TraceF("SIP: the SIP stack could not be started: %s\n", std::strerror(r));
            Later();
            return;
        }
        pid = child;
        ::fcntl(mine.Get(), F_SETFL, ::fcntl(mine.Get(), F_GETFL) | O_NONBLOCK);
        channel.Reset(mine.Release());
        startedAt = Clock::now();
        ready = false;
        for (StackDevice& d : devices) d.text.clear();
        Send({"start", ownerOnly ? "1" : "0", path, sections, Num(nextIncoming)});
        for (DWORD d = 0; d < devices.size(); ++d)
            if (devices[d].open) Send({"open", Num(d)});
        notifier = std::make_unique<QSocketNotifier>(channel.Get(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Read(); });
    }

    // Starts the stack again after the pause, which doubles while it keeps
    // ending soon after its start.
    void Later() {
        if (Clock::now() - startedAt >= std::chrono::milliseconds(kSteadyRunMs)) pauseMs = kFirstRestartMs;
        restart.start(pauseMs);
        pauseMs = std::min(pauseMs * 2, kLongestRestartMs);
    }

    // The stack's messages, as many as are there.
    void Read() {
        std::string buf(kMaxPacket, '\0');
        std::vector<std::string> f;
        for (;;) {
            ssize_t n = ::recv(channel.Get(), buf.data(), buf.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                Ended();
                return;
            }
            if (Unpack(std::string_view(buf.data(), static_cast<std::size_t>(n)), &f)) Handle(f);
            if (channel.Get() < 0) return;
        }
    }

    void Handle(const std::vector<std::string>& f) {
        const std::string& what = f[0];
        if (what == "trace" && f.size() >= 2) {
            // What the stack traces may quote the network (a registrar's
            // reason): valid UTF-8 in the dialer's trace, whatever came.
            win::OutputDebugString(ValidUtf8(f[1]).c_str());
        } else if (what == "ready") {
            ready = true;
        } else if (what == "unavailable" && f.size() >= 2) {
            win::TraceF("SIP line provider unavailable: %s; no SIP lines.\n", f[1].c_str());
            unavailable = true;
        } else if (what == "reg" && f.size() >= 3) {
            DWORD d = 0;
            if (Number(f[1], &d) && d < devices.size()) devices[d].text = f[2];
        } else if (what == "party" && f.size() >= 8) {
            DWORD id = 0, origin = 0, flags = 0;
            if (!Number(f[1], &id) || !Number(f[3], &origin) || !Number(f[4], &flags)) return;
            StackCall* c = Live(id);
            if (!c && f[2] == "1" && id % 2 == 0) {
                // A call coming in: known from its first report on.
                calls.emplace_back();
                c = &calls.back();
                c->id = id;
                c->incoming = true;
                nextIncoming = std::max(nextIncoming, id + 2);
            }
            if (!c || c->ended) return;
            c->origin = origin;
            c->callerFlags = flags;
            c->number = f[5];
            c->name = f[6];
            c->dialed = f[7];
        } else if (what == "state" && f.size() >= 5) {
            DWORD id = 0, device = 0, state = 0, detail = 0;
            if (!Number(f[1], &id) || !Number(f[2], &device) || !Number(f[3], &state) || !Number(f[4], &detail)) return;
            StackCall* c = Live(id);
            if (!c || c->ended || device >= devices.size()) return;
            c->device = device;
            Report(*c, state, detail);
        } else if (what == "info" && f.size() >= 3) {
            DWORD id = 0, bits = 0;
            StackCall* c = Number(f[1], &id) && Number(f[2], &bits) ? Live(id) : nullptr;
            if (c && !c->ended && sink) sink->CallInfoChanged(id, bits);
        } else if (what == "media" && f.size() >= 3) {
            DWORD id = 0, mode = 0;
            StackCall* c = Number(f[1], &id) && Number(f[2], &mode) ? Live(id) : nullptr;
            if (c && !c->ended && sink) sink->MonitorMedia(id, mode);
        }
    }

    // The stack is gone: said once, its calls end, and it starts again
    // unless it cannot run here at all.
    void Ended() {
        notifier.reset();
        channel.Reset();
        const int status = Reap(pid);
        pid = 0;
        ready = false;
        if (unavailable) return;
        int ended = 0;
        for (StackCall& c : calls)
            if (!c.ended) ++ended;
        win::TraceF("SIP: the SIP stack ended (%s); %d call%s ended with it; it starts again.\n", EndOf(status).c_str(),
                    ended, ended == 1 ? "" : "s");
        for (StackCall& c : calls) End(c);
        ++restarts;
        Later();
    }

    void Stop() {
        restart.stop();
        notifier.reset();
        channel.Reset();               // the stack ends its calls and leaves when it reads the end
        static_cast<void>(Reap(pid));  // how a stack asked to leave ended is not traced
        pid = 0;
    }

    [[nodiscard]] std::string RegistrationText(DWORD device) const {
        const StackDevice& d = devices[device];
        if (unavailable || pid == 0) return kNotRunning;
        if (!d.account.registerOn) return "registration off";
        if (!d.open) return "not registered: the line is not open";
        return d.text.empty() ? "registering" : d.text;
    }
};

SupervisedProvider::SupervisedProvider(std::string program, const LineConfig& file, std::string sections,
                                       std::vector<Account> accounts)
    : d_(std::make_unique<Impl>()) {
    d_->program = std::move(program);
    d_->path = file.path;
    d_->ownerOnly = file.ownerOnly;
    d_->sections = std::move(sections);
    for (Account& a : accounts) d_->devices.push_back(StackDevice{std::move(a), false, {}});
    d_->restart.setSingleShot(true);
    QObject::connect(&d_->restart, &QTimer::timeout, [d = d_.get()] { d->Start(); });
    if (d_->devices.empty()) return;
    if (!QCoreApplication::instance()) {
        win::TraceF("SIP: no event loop; the SIP lines do not run.\n");
        d_->unavailable = true;
        return;
    }
    // The stack starts once the event loop runs, after the dialer's window
    // has been shown: its process and the libraries it loads would
    // otherwise share the machine with the dialer's own start. A call
    // placed before then starts it at once.
    d_->firstStartWaits = true;
    d_->restart.start(0);
}

SupervisedProvider::~SupervisedProvider() { d_->Stop(); }

void SupervisedProvider::Attach(ProviderSink* sink) { d_->sink = sink; }

DWORD SupervisedProvider::DeviceCount() { return static_cast<DWORD>(d_->devices.size()); }

LONG SupervisedProvider::GetDevCaps(DWORD device, LINEDEVCAPS* caps) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    FillAccountCaps(d_->devices[device].account, device, d_->RegistrationText(device), caps);
    return 0;
}

LONG SupervisedProvider::Open(DWORD device, DWORD mediaModes) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    StackDevice& d = d_->devices[device];
    if (d_->unavailable) return LINEERR_NODEVICE;
    if (d.open) return LINEERR_ALLOCATED;
    if (mediaModes & ~LINEMEDIAMODE_INTERACTIVEVOICE) return LINEERR_INVALMEDIAMODE;
    d.open = true;
    d_->Send({"open", Num(device)});
    return 0;
}

void SupervisedProvider::Close(DWORD device) {
    if (device >= d_->devices.size() || !d_->devices[device].open) return;
    d_->devices[device].open = false;
    d_->Send({"close", Num(device)});
}

LONG SupervisedProvider::MakeCall(DWORD device, const std::string& destination, DWORD* call) {
    if (device >= d_->devices.size() || !d_->devices[device].open || d_->unavailable) return LINEERR_OPERATIONFAILED;
    std::string where, after;
    SplitDialString(destination, &where, &after);
    const Account& a = d_->devices[device].account;
    if (IsAddressText(where) ? AddressUri(where, DomainOf(a.identity)).empty() : DialUser(where).empty())
        return LINEERR_INVALADDRESS;
    StackCall c;
    c.id = d_->nextOutgoing;
    d_->nextOutgoing += 2;
    c.device = device;
    d_->calls.push_back(c);
    *call = c.id;
    if (d_->firstStartWaits) {
        d_->restart.stop();
        d_->Start();
    }
    if (d_->channel.Get() < 0) {
        // Between two runs of the stack: the call cannot be placed.
        d_->End(d_->calls.back());
        return 0;
    }
    d_->Send({"make", Num(c.id), Num(device), destination});
    return 0;
}

LONG SupervisedProvider::Answer(DWORD call) {
    StackCall* c = d_->Live(call);
    if (!c || c->ended) return LINEERR_INVALCALLHANDLE;
    if (!c->incoming || c->state != LINECALLSTATE_OFFERING) return LINEERR_INVALCALLSTATE;
    d_->Send({"answer", Num(call)});
    return 0;
}

LONG SupervisedProvider::Drop(DWORD call) {
    StackCall* c = d_->Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    if (c->ended) return LINEERR_INVALCALLSTATE;
    d_->Send({"drop", Num(call)});
    return 0;
}

void SupervisedProvider::Release(DWORD call) {
    for (auto it = d_->calls.begin(); it != d_->calls.end(); ++it) {
        if (it->id != call) continue;
        d_->Send({"release", Num(call)});
        d_->calls.erase(it);
        return;
    }
}

LONG SupervisedProvider::GenerateDigits(DWORD call, const std::string& digits) {
    StackCall* c = d_->Live(call);
    if (!c || c->ended) return LINEERR_INVALCALLHANDLE;
    if (c->state != LINECALLSTATE_CONNECTED) return LINEERR_INVALCALLSTATE;
    d_->Send({"digits", Num(call), digits});
    return 0;
}

LONG SupervisedProvider::GetCallInfo(DWORD call, LINECALLINFO* info) {
    StackCall* c = d_->Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallID = c->id;
    PutCallParties(info, {c->incoming, c->origin, c->callerFlags, c->number, c->name, c->dialed});
    return 0;
}

LONG SupervisedProvider::ConfigDialog(DWORD device, win::HWND owner) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    win::MessageBox(owner, AccountSummary(d_->devices[device].account, d_->RegistrationText(device)), "",
                    win::MB_OK | win::MB_ICONASTERISK);
    return 0;
}

pid_t SupervisedProvider::StackProcess() const { return d_->pid; }
bool SupervisedProvider::StackReady() const { return d_->ready; }
int SupervisedProvider::Restarts() const { return d_->restarts; }

SupervisedProvider* CurrentSupervised() { return dynamic_cast<SupervisedProvider*>(ProviderInUse("sip")); }

std::unique_ptr<Provider> CreateSupervised(const LineConfig& file, const ProviderSections& mine) {
    std::vector<Account> accounts;
    Settings settings;
    if (!ReadAccounts(mine.text, &accounts, &settings)) return nullptr;
    // The program and the module it opens, both where the module is looked for.
    std::string program, searched;
    bool module = false;
    for (const std::string& folder : ModuleFolders()) {
        if (program.empty() && ::access((folder + "/" + kStackProgram).c_str(), X_OK) == 0)
            program = folder + "/" + kStackProgram;
        module = module || ::access((folder + "/" + kModuleName).c_str(), F_OK) == 0;
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    if (program.empty() || !module) {
        static bool told = false;  // once a run, as a module that is not there stays away
        if (std::exchange(told, true)) return nullptr;
        win::TraceF("SIP line provider unavailable: %s not found in %s; no SIP lines.\n",
                    program.empty() ? kStackProgram : kModuleName, searched.empty() ? "no folder" : searched.c_str());
        return nullptr;
    }
    return std::make_unique<SupervisedProvider>(program, file, mine.text, std::move(accounts));
}

std::unique_ptr<Provider> CreateSupervisedFromEnvironment() {
    LineConfig config;
    if (ReadLineConfig(LineConfigPath(), &config))
        for (const ProviderSections& p : config.providers)
            if (p.provider == "sip") return CreateSupervised(config, p);
    return std::make_unique<SupervisedProvider>(std::string(), LineConfig{}, std::string(), std::vector<Account>{});
}

}  // namespace line::sip
