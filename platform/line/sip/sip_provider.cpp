// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_provider.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>

#include <linphone++/linphone.hh>

#include "platform/line/config.h"
#include "platform/line/sip/sip_headers.h"
#include "platform/win/win_box.h"
#include "platform/win/win_trace.h"

namespace line::sip {
namespace {

using Clock = std::chrono::steady_clock;

// A failed registration gets the same words as a cleared one; RegistrationText adds the
// registrar's message to tell them apart.
const char* RegistrationWord(linphone::RegistrationState s) {
    switch (s) {
    case linphone::RegistrationState::Ok: return "registered";
    case linphone::RegistrationState::Progress: return "registering";
    case linphone::RegistrationState::Cleared: return "not registered";
    case linphone::RegistrationState::Failed: return "not registered";
    case linphone::RegistrationState::None: break;
    }
    return "not registered";
}

// Maps the reason a call ended to the line layer's disconnect modes. A reason not listed, such as
// a plain hang-up, counts as normal.
DWORD DisconnectMode(linphone::Reason r) {
    switch (r) {
    case linphone::Reason::Busy: return LINEDISCONNECTMODE_BUSY;
    case linphone::Reason::NotAnswered:
    case linphone::Reason::NoResponse: return LINEDISCONNECTMODE_NOANSWER;
    case linphone::Reason::Declined:
    case linphone::Reason::Forbidden:
    case linphone::Reason::DoNotDisturb: return LINEDISCONNECTMODE_REJECT;
    case linphone::Reason::NotFound:
    case linphone::Reason::TemporarilyUnavailable:
    case linphone::Reason::IOError:
    case linphone::Reason::Gone:
    case linphone::Reason::AddressIncomplete: return LINEDISCONNECTMODE_UNAVAIL;
    default: return LINEDISCONNECTMODE_NORMAL;
    }
}

// The port of a socket address, or 0.
int PortOf(const sockaddr_storage& a) {
    // Ports in socket addresses are in network byte order and are compared with host order
    // numbers, hence ntohs.
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

// Closes a directory listing when it goes.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The stack's private folders: kStateFolderPrefix, the owning process's id,
// "-" and a unique tail.
const char kStateFolderPrefix[] = "/tmp/quillmont-sip-";

// Removes the folders that dialers of this user left behind when they were
// killed before they could remove their own.
void RemoveStaleStateFolders() {
    // The prefix is split into the folder to list and the start of the names to look for.
    std::filesystem::path prefix(kStateFolderPrefix);
    std::string stem = prefix.filename().string();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(prefix.parent_path(), ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(stem, 0) != 0) continue;
        std::string rest = name.substr(stem.size());
        std::size_t dash = rest.find('-');
        // The process id must be digits only and end at the first dash: "1234-aB3xYz" passes with
        // the dash at 4, while "-aB3xYz" and "12x-aB3xYz" are left alone.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) continue;
        pid_t owner = static_cast<pid_t>(std::atol(rest.substr(0, dash).c_str()));
        struct stat st {};
        // lstat does not follow a symbolic link, so a link with a fitting name is no directory
        // here and stays. Folders of other users are skipped too.
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; a refusal for
        // lack of rights means it is running. If the id has been reused by now, the folder stays
        // until a later start.
        if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to judge)
        std::filesystem::remove_all(e.path(), ec);
    }
}

// strchr also finds the terminating zero of its string, so a zero character has to be excluded by
// hand.
bool IsDtmf(char c) { return std::strchr("0123456789*#ABCD", c) != nullptr && c != '\0'; }

}  // namespace

// One call from its creation to Release. The id is what the application holds, the device an index
// into Impl::devices, and call is null until the stack has named an outgoing call.
struct SipCall {
    DWORD id = 0;
    DWORD device = 0;
    bool incoming = false;
    std::shared_ptr<linphone::Call> call;
    DWORD state = 0;       // the last line state reported
    bool ended = false;    // the SIP dialog is over
    bool dropped = false;  // the application dropped it
    std::string digits;    // touch tones still to send ("," a pause)
    Clock::time_point nextDigit{};
    std::string called;  // outgoing: the address dialed, without the digits after a pause
    CallerId caller;     // incoming
};

struct Device {
    Account account;
    std::shared_ptr<linphone::Account> sip;
    bool open = false;
    linphone::RegistrationState state = linphone::RegistrationState::None;
    std::string message;            // the registrar's last word
    int retryMs = 0;                // the wait before the next new attempt
    std::unique_ptr<QTimer> retry;  // that attempt, while it waits
};

class CoreEvents;

// A SIP socket of the stack, watched so that a message arriving while the
// stack sleeps wakes it at once.
struct Watch {
    int fd = -1;
    ino_t inode = 0;
    int type = 0;  // SOCK_DGRAM or SOCK_STREAM
    std::unique_ptr<QSocketNotifier> notifier;
};

// The most datagrams read at one wake-up, so a flood does not hold the
// event loop.
constexpr int kMaxReadsPerWake = 64;
// From this many datagrams read at one wake-up on, the socket has a
// backlog: OPTIONS requests are answered without the stack.
constexpr int kBacklogReads = 8;

// An address as the trace shows it.
std::string AddressText(const sockaddr_storage& a) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, host, sizeof host);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(PortOf(a));
}

struct SipProvider::Impl {
    Settings settings;
    std::vector<Device> devices;
    std::list<SipCall> calls;  // a list: pointers to its calls stay valid
    DWORD nextCall = 1;
    ProviderSink* sink = nullptr;
    std::shared_ptr<linphone::Core> core;
    std::shared_ptr<CoreEvents> events;
    std::unique_ptr<QTimer> timer;
    std::filesystem::path dir;  // the stack's private files, gone with the provider
    SipCall* making = nullptr;  // the outgoing call being placed, before the stack names it
    long iterations = 0;
    bool started = false;
    std::vector<Watch> watches;
    std::vector<int> localPorts;                               // the stack's SIP ports
    std::vector<int> peerPorts;                                // the registrars' ports (stream connections to them)
    Clock::time_point burstUntil{};                            // iterate fast until then: a message just came in
    int registerPaceMs = kBusyIterateMs;                       // the period while a registration waits
    bool backlog = false;                                      // more datagrams wait than one wake-up usually reads
    std::string packet = std::string(kMaxMessageBytes, '\0');  // a datagram looked at before the stack reads it

    // The state is stored before the sink is told, so a sink that calls back into the provider
    // meets the new state.
    void Report(SipCall& c, DWORD state, DWORD detail = 0) {
        c.state = state;
        if (sink) sink->CallState(c.device, c.id, state, detail);
    }
    // Also finds calls that have ended, as long as they are not released; callers check ended
    // themselves.
    SipCall* Live(DWORD id) {
        for (SipCall& c : calls)
            if (c.id == id) return &c;
        return nullptr;
    }
    SipCall* Of(const std::shared_ptr<linphone::Call>& call) {
        // Compares the C objects underneath, since the C++ wrappers need not be the same for one
        // call.
        for (SipCall& c : calls)
            if (c.call && c.call->cPtr() == call->cPtr()) return &c;
        return nullptr;
    }
    Device* DeviceOf(const std::shared_ptr<linphone::Account>& a) {
        for (Device& d : devices)
            if (d.sip && a && d.sip->cPtr() == a->cPtr()) return &d;
        return nullptr;
    }

    bool Busy() const {
        if (Clock::now() < burstUntil) return true;
        for (const SipCall& c : calls)
            if (!c.ended || !c.digits.empty()) return true;
        return false;
    }
    bool Registering() const {
        for (const Device& d : devices)
            if (d.state == linphone::RegistrationState::Progress) return true;
        return false;
    }
    // Fast while something happens, slow while nothing does, and slower
    // and slower while a registrar keeps its answer.
    void Pace() {
        if (!timer) return;
        int want = kIdleIterateMs;
        if (Busy()) {
            want = kBusyIterateMs;
        } else if (Registering()) {
            want = registerPaceMs;
            registerPaceMs = std::min(registerPaceMs * 2, kIdleIterateMs);
        }
        if (!Registering()) registerPaceMs = kBusyIterateMs;
        if (timer->interval() != want) timer->setInterval(want);
    }

    void Tick() {
        if (!core) return;
        ++iterations;
        for (const Watch& w : watches)
            if (w.type == SOCK_DGRAM) Screen(w.fd);
        core->iterate();
        SendDigits();
        if (timer && timer->interval() == kIdleIterateMs) Rescan();
        Pace();
    }

    // Refuses the datagrams at the head of a SIP socket's queue that must
    // not reach the stack, each traced once and a request answered "400 Bad
    // Request"; the stack reads one datagram a socket at each iteration, so
    // the one it reads next has been looked at.
    void Screen(int fd) {
        for (;;) {
            sockaddr_storage from{};
            socklen_t fl = sizeof from;
            ssize_t n = ::recvfrom(fd, packet.data(), packet.size(), MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fl);
            if (n < 0) return;
            std::string_view message(packet.data(), std::min(static_cast<std::size_t>(n), packet.size()));
            std::string why = static_cast<std::size_t>(n) > packet.size()
                                  ? "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes"
                                  : RefusalOf(message);
            if (why.empty() && backlog && IsOptionsRequest(message)) {
                // Many messages wait: an OPTIONS is answered here, at once,
                // so that a call behind a flood of them is not kept waiting.
                std::string answer = OptionsAnswer(message);
                if (answer.empty()) return;
                ssize_t taken = ::recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
                (void)taken;
                ::sendto(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&from), fl);
                continue;
            }
            if (why.empty()) return;
            std::string answer = AnswerableRequest(message) ? BadRequestAnswer(message) : std::string();
            ssize_t dropped = ::recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
            (void)dropped;
            win::TraceF("SIP: a message from %s was refused: %s.\n", AddressText(from).c_str(), why.c_str());
            if (!answer.empty())
                ::sendto(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&from), fl);
        }
    }

    // Something arrived on a SIP socket: the stack reads what is there now,
    // a datagram at a time while there are more, and keeps iterating fast
    // for a moment while what it started goes on.
    void OnSocket(int fd, int type) {
        burstUntil = Clock::now() + std::chrono::milliseconds(kBurstMs);
        Tick();
        for (int i = 1; type == SOCK_DGRAM && i < kMaxReadsPerWake; ++i) {
            char probe = 0;
            if (::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) < 0) break;
            backlog = i >= kBacklogReads;
            Tick();
        }
        backlog = false;
    }

    // Finds the stack's SIP sockets among the process's descriptors (the
    // stack does not name them): datagram or stream sockets on its SIP
    // ports, and stream connections to a registrar's port. Drops watches
    // whose descriptor went away.
    void Rescan() {
        for (auto it = watches.begin(); it != watches.end();) {
            struct stat st {};
            if (::fstat(it->fd, &st) != 0 || st.st_ino != it->inode || !S_ISSOCK(st.st_mode))
                it = watches.erase(it);
            else
                ++it;
        }
        std::unique_ptr<DIR, DirCloser> fds(::opendir("/proc/self/fd"));
        if (!fds) return;
        int self = ::dirfd(fds.get());
        while (dirent* e = ::readdir(fds.get())) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            int fd = std::atoi(e->d_name);
            if (fd == self) continue;
            bool known = false;
            for (const Watch& w : watches) known = known || w.fd == fd;
            if (known) continue;
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
            int type = 0;
            socklen_t len = sizeof type;
            if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) continue;
            sockaddr_storage local{}, peer{};
            socklen_t ll = sizeof local, pl = sizeof peer;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
            int localPort = PortOf(local);
            if (localPort == 0) continue;  // not an internet socket
            bool sip = std::find(localPorts.begin(), localPorts.end(), localPort) != localPorts.end();
            if (!sip && type == SOCK_STREAM && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) == 0)
                sip = std::find(peerPorts.begin(), peerPorts.end(), PortOf(peer)) != peerPorts.end();
            if (!sip || (type != SOCK_DGRAM && type != SOCK_STREAM)) continue;
            Watch w;
            w.fd = fd;
            w.inode = st.st_ino;
            w.type = type;
            w.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(w.notifier.get(), &QSocketNotifier::activated, [this, fd, type] { OnSocket(fd, type); });
            watches.push_back(std::move(w));
        }
    }

    // Sends at most one character for each call and turn, and only while the call is connected.
    // With ",,12" and a pause of 2000 ms, the 1 goes out about four seconds after the connection
    // and the 2 after a further kDigitGapMs.
    void SendDigits() {
        Clock::time_point now = Clock::now();
        for (SipCall& c : calls) {
            if (c.digits.empty() || c.ended || !c.call) continue;
            if (c.state != LINECALLSTATE_CONNECTED || now < c.nextDigit) continue;
            char d = c.digits.front();
            c.digits.erase(0, 1);
            if (d == ',') {
                c.nextDigit = now + std::chrono::milliseconds(settings.pauseMs);
                continue;
            }
            // Characters that are no touch tone are dropped without a wait; the next one follows
            // in the next turn.
            if (!IsDtmf(d)) continue;
            // The method is the account's; the stack reads it when it sends.
            bool info = devices[c.device].account.dtmf == DtmfMethod::Info;
            core->setUseInfoForDtmf(info);
            core->setUseRfc2833ForDtmf(!info);
            c.call->sendDtmf(d);
            c.nextDigit = now + std::chrono::milliseconds(kDigitGapMs);
        }
    }

    void Register(Device& d, bool on) {
        if (!d.sip) return;
        if (d.retry) d.retry->stop();
        d.retryMs = settings.retryMs;
        registerPaceMs = kBusyIterateMs;
        auto p = d.sip->getParams()->clone();
        p->enableRegister(on && d.account.registerOn);
        d.sip->setParams(p);
        if (!on || !d.account.registerOn) d.state = linphone::RegistrationState::None;
        Pace();
    }

    static std::string Who(const Device& d) { return UserOf(d.account.identity) + "@" + DomainOf(d.account.identity); }

    // A failed registration is tried again later, the wait doubling, unless
    // the registrar refused the credentials (trying again would not help,
    // and could lock the account).
    bool Retries(const Device& d) const {
        if (!d.open || !d.account.registerOn || !d.sip) return false;
        linphone::Reason r = d.sip->getError();
        return r != linphone::Reason::Forbidden && r != linphone::Reason::Unauthorized;
    }
    void RetryLater(Device& d) {
        if (!d.retry) {
            d.retry = std::make_unique<QTimer>();
            d.retry->setSingleShot(true);
            const std::size_t at = static_cast<std::size_t>(&d - devices.data());
            QObject::connect(d.retry.get(), &QTimer::timeout, [this, at] {
                Device& device = devices[at];
                if (!Retries(device)) return;
                win::TraceF("SIP: account %s registering again.\n", Who(device).c_str());
                registerPaceMs = kBusyIterateMs;
                device.sip->refreshRegister();
                Pace();
            });
        }
        d.retry->start(d.retryMs);
        d.retryMs = std::min(d.retryMs * 2, kMaxRetryMs);
    }

    void OnRegistration(const std::shared_ptr<linphone::Account>& account, linphone::RegistrationState state,
                        const std::string& message) {
        Device* d = DeviceOf(account);
        if (!d) return;
        d->state = state;
        d->message = message;
        std::string who = Who(*d);
        if (state == linphone::RegistrationState::Ok) {
            d->retryMs = settings.retryMs;
            win::TraceF("SIP: account %s registered.\n", who.c_str());
        } else if (state == linphone::RegistrationState::Failed) {
            const char* why = message.empty() ? "no answer" : message.c_str();
            if (Retries(*d)) {
                win::TraceF("SIP: account %s not registered: %s; trying again in %d s.\n", who.c_str(), why,
                            d->retryMs / 1000);
                RetryLater(*d);
            } else {
                win::TraceF("SIP: account %s not registered: %s\n", who.c_str(), why);
            }
        }
        Pace();
    }

    void OnIncoming(const std::shared_ptr<linphone::Call>& call) {
        auto to = call->getToAddress();
        std::string toUser = to ? to->getUsername() : std::string();
        // The account the call is for, by its user; a call for none of them
        // (dialed at the address directly) rings on the first open line. A
        // call for a line nobody has open is refused rather than left to
        // ring unseen.
        int device = -1;
        for (std::size_t i = 0; device < 0 && i < devices.size(); ++i)
            if (UserOf(devices[i].account.identity) == toUser) device = static_cast<int>(i);
        for (std::size_t i = 0; device < 0 && i < devices.size(); ++i)
            if (devices[i].open) device = static_cast<int>(i);
        if (device < 0 || !devices[static_cast<std::size_t>(device)].open) {
            call->decline(linphone::Reason::TemporarilyUnavailable);
            return;
        }
        // A line offers one call at a time: while one rings unanswered, a
        // further caller hears busy rather than taking its place.
        for (const SipCall& c : calls)
            if (c.incoming && !c.ended && c.device == static_cast<DWORD>(device) && c.state == LINECALLSTATE_OFFERING) {
                call->decline(linphone::Reason::Busy);
                return;
            }
        auto from = call->getRemoteAddress();
        std::string asserted, privacy;
        if (auto rp = call->getRemoteParams()) {
            asserted = rp->getCustomHeader("P-Asserted-Identity");
            privacy = rp->getCustomHeader("Privacy");
        }
        SipCall c;
        c.id = nextCall++;
        c.device = static_cast<DWORD>(device);
        c.incoming = true;
        c.call = call;
        c.caller = ClassifyCaller(from ? from->getDisplayName() : "", from ? from->getUsername() : "",
                                  from ? from->getDomain() : "", asserted, privacy);
        calls.push_back(c);
        SipCall& nc = calls.back();
        Report(nc, LINECALLSTATE_OFFERING);
        if (sink) sink->CallInfoChanged(nc.id, LINECALLINFOSTATE_ORIGIN | LINECALLINFOSTATE_CALLERID);
    }

    // Reduces the stack's states to those the line layer knows, reporting each step once.
    void OnCallState(const std::shared_ptr<linphone::Call>& call, linphone::Call::State state) {
        using S = linphone::Call::State;
        if (state == S::IncomingReceived) {
            OnIncoming(call);
            Pace();
            return;
        }
        // The stack names a call it places while it is being placed.
        if (state == S::OutgoingInit && making && !making->call) making->call = call;
        SipCall* c = Of(call);
        if (!c) return;
        switch (state) {
        case S::OutgoingProgress:
            if (c->state != LINECALLSTATE_PROCEEDING) Report(*c, LINECALLSTATE_PROCEEDING);
            break;
        case S::OutgoingRinging:
        case S::OutgoingEarlyMedia:
            // Ringing and early media may both come; the second one is not reported again.
            if (c->state != LINECALLSTATE_RINGBACK) Report(*c, LINECALLSTATE_RINGBACK);
            break;
        case S::Connected:
        case S::StreamsRunning:
            // StreamsRunning usually follows Connected, so only the first of them counts. A call
            // the application has already dropped is not shown as connected any more.
            if (c->state != LINECALLSTATE_CONNECTED && !c->dropped) {
                Report(*c, LINECALLSTATE_CONNECTED);
                c->nextDigit = Clock::now();
            }
            break;
        case S::Error:
        case S::End:
        case S::Released:
            // The end comes more than once, as End or Error and then Released. Release sets the
            // flag beforehand to keep this part silent.
            if (c->ended) break;
            c->ended = true;
            c->digits.clear();
            // A call ended by the other side goes through disconnected, with busy before it where
            // that was the reason, and then idle. One the application dropped goes straight to
            // idle.
            if (!c->dropped) {
                linphone::Reason r = call->getReason();
                if (r == linphone::Reason::Busy) Report(*c, LINECALLSTATE_BUSY);
                Report(*c, LINECALLSTATE_DISCONNECTED, DisconnectMode(r));
            }
            Report(*c, LINECALLSTATE_IDLE);
            break;
        default: break;
        }
        Pace();
    }
};

// Passes the stack's callbacks on. It holds a plain pointer to Impl, so it must be taken off the
// core before Impl goes.
class CoreEvents : public linphone::CoreListener {
public:
    explicit CoreEvents(SipProvider::Impl* d) : d_(d) {}
    void onCallStateChanged(const std::shared_ptr<linphone::Core>&, const std::shared_ptr<linphone::Call>& call,
                            linphone::Call::State state, const std::string&) override {
        d_->OnCallState(call, state);
    }
    void onAccountRegistrationStateChanged(const std::shared_ptr<linphone::Core>&,
                                           const std::shared_ptr<linphone::Account>& account,
                                           linphone::RegistrationState state, const std::string& message) override {
        d_->OnRegistration(account, state, message);
    }

private:
    SipProvider::Impl* d_;
};

// ---------------------------------------------------------------- provider

SipProvider::SipProvider(std::vector<Account> accounts, Settings settings) : d_(std::make_unique<Impl>()) {
    d_->settings = settings;
    for (Account& a : accounts) {
        d_->devices.emplace_back();
        d_->devices.back().account = std::move(a);
        d_->devices.back().retryMs = settings.retryMs;
    }
    if (d_->devices.empty()) return;

    // The stack's own log could hold dialed numbers (calling cards among
    // them): it is kept to fatal errors only.
    linphone::LoggingService::get()->setLogLevelMask(static_cast<unsigned int>(linphone::LogLevel::Fatal));

    MakeStateFolder();
    if (!CreateCore() || !StartCore(settings)) return;
    SetUpMedia(settings);
    AddAccounts();
    NotePorts(settings);
    StartTimer();
}

// Whatever the stack keeps on disk (call history, caches) goes into a
// private folder that goes with the provider; its configuration lives in
// memory only.
void SipProvider::MakeStateFolder() {
    RemoveStaleStateFolders();
    std::string tmpl = std::string(kStateFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (char* made = ::mkdtemp(tmpl.data())) d_->dir = made;
    auto factory = linphone::Factory::get();
    if (!d_->dir.empty()) {
        // The stack appends its file names to these as they are: with the
        // separator, they land inside the folder.
        std::string inside = d_->dir.string() + "/";
        factory->setDataDir(inside);
        factory->setConfigDir(inside);
        factory->setDownloadDir(inside);
    }
}

// The stack, set up as the dialer uses it; false (traced) when it cannot be
// made.
bool SipProvider::CreateCore() {
    auto factory = linphone::Factory::get();
    auto config = factory->createConfigFromString("");
    config->setString("storage", "uri", "null");
    config->setString("storage", "call_logs_db_uri", "null");
    config->setInt("misc", "max_calls", 8);
    config->setInt("sip", "use_ipv6", 0);
    config->setInt("video", "capture", 0);
    config->setInt("video", "display", 0);
    config->setInt("sound", "echocancellation", 0);
    d_->core = factory->createCoreWithConfig(config, nullptr);
    if (!d_->core) {
        win::TraceF("SIP: the SIP stack could not be created; no SIP lines.\n");
        return false;
    }
    auto& core = d_->core;
    d_->events = std::make_shared<CoreEvents>(d_.get());
    core->addListener(d_->events);
    core->setUserAgent("Quillmont Dialer", "7.2");
    core->enableVideoCapture(false);
    core->enableVideoDisplay(false);
    core->enableIpv6(false);
    core->setRing("");         // the dialer alerts the user itself
    core->setIncTimeout(600);  // an offered call rings until the caller or the PBX gives up
    return true;
}

// The transports the accounts need, on the configured port; false (traced)
// when the stack does not start.
bool SipProvider::StartCore(const Settings& settings) {
    auto factory = linphone::Factory::get();
    auto& core = d_->core;
    bool tcp = false, tls = false;
    for (const Device& d : d_->devices) {
        tcp = tcp || d.account.transport == Transport::Tcp;
        tls = tls || d.account.transport == Transport::Tls;
    }
    auto transports = factory->createTransports();
    int port = settings.port == 0 ? -1 : settings.port;  // -1: any free port
    transports->setUdpPort(port);
    transports->setTcpPort(tcp ? port : 0);
    transports->setTlsPort(tls ? -1 : 0);
    core->setTransports(transports);
    if (!settings.sound) core->setUseFiles(true);

    if (core->start() != 0) {
        win::TraceF("SIP: the SIP stack did not start; no SIP lines.\n");
        d_->core.reset();
        return false;
    }
    d_->started = true;
    return true;
}

// What the started stack plays, records and sends as touch tones.
void SipProvider::SetUpMedia(const Settings& settings) {
    auto& core = d_->core;
    // Audio: the desktop's sound system, or none at all (no sound device,
    // or "audio = none"): the stack then reads and writes no device.
    bool playback = false, capture = false;
    for (const auto& dev : core->getAudioDevices()) {
        if (dev->hasCapability(linphone::AudioDevice::Capabilities::CapabilityPlay)) playback = true;
        if (dev->hasCapability(linphone::AudioDevice::Capabilities::CapabilityRecord)) capture = true;
    }
    if (settings.sound && (!playback || !capture)) {
        win::TraceF("SIP: no sound device; calls have no audio.\n");
        core->setUseFiles(true);
        core->setPlayFile("");
        core->setRecordFile("");
    }
    // Set once started: the stack ignores these before.
    core->setUseRfc2833ForDtmf(true);
    core->setUseInfoForDtmf(false);
}

// One account of the stack for each device, not registering until its line
// is opened.
void SipProvider::AddAccounts() {
    auto factory = linphone::Factory::get();
    auto& core = d_->core;
    for (Device& d : d_->devices) {
        const Account& a = d.account;
        auto params = core->createAccountParams();
        auto identity = factory->createAddress(a.identity);
        if (!identity) {
            win::TraceF("SIP: line config: line %d: the identity is not an address\n", a.line);
            continue;
        }
        if (!a.name.empty()) identity->setDisplayName(a.name);
        params->setIdentityAddress(identity);
        std::string registrar = a.registrar.empty() ? "sip:" + DomainOf(a.identity) : a.registrar;
        auto server = factory->createAddress(registrar);
        if (!server) {
            win::TraceF("SIP: line config: line %d: the registrar is not an address\n", a.line);
            continue;
        }
        server->setTransport(a.transport == Transport::Tcp   ? linphone::TransportType::Tcp
                             : a.transport == Transport::Tls ? linphone::TransportType::Tls
                                                             : linphone::TransportType::Udp);
        params->setServerAddress(server);
        params->enableOutboundProxy(true);  // calls go through the registrar
        params->enableRegister(false);      // until the line is opened
        d.sip = core->createAccount(params);
        if (!d.sip) continue;
        core->addAccount(d.sip);
        if (!a.password.empty()) {
            std::string user = a.user.empty() ? UserOf(a.identity) : a.user;
            core->addAuthInfo(factory->createAuthInfo(user, user, a.password, "", "", DomainOf(a.identity)));
        }
    }
}

// The ports that SIP traffic uses, so that a wake-up knows its sockets.
void SipProvider::NotePorts(const Settings& settings) {
    auto& core = d_->core;
    if (auto used = core->getTransportsUsed()) {
        for (int p : {used->getUdpPort(), used->getTcpPort(), used->getTlsPort()})
            if (p > 0) d_->localPorts.push_back(p);
        // Another program holding the port leaves the stack deaf to calls.
        if (settings.port > 0 && used->getUdpPort() != settings.port)
            win::TraceF("SIP: UDP port %d is in use by another program; the SIP lines cannot take calls.\n",
                        settings.port);
    }
    for (const Device& d : d_->devices) {
        if (!d.sip) continue;
        auto server = d.sip->getParams()->getServerAddress();
        int p = server ? server->getPort() : 0;
        d_->peerPorts.push_back(p > 0 ? p : DefaultPort(d.account.transport));
    }
}

// The timer that runs the stack, on an event loop.
void SipProvider::StartTimer() {
    if (QCoreApplication::instance()) {
        d_->Rescan();
        d_->timer = std::make_unique<QTimer>();
        d_->timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(d_->timer.get(), &QTimer::timeout, [d = d_.get()] { d->Tick(); });
        d_->timer->start(kIdleIterateMs);
    } else {
        win::TraceF("SIP: no event loop; the SIP lines do not run.\n");
    }
}

// Timer and notifiers stop first, so nothing iterates the core while it is taken down. The
// listener goes before the stop, which keeps the shutdown from reporting into Impl, and the folder
// goes last, when the stack no longer uses it.
SipProvider::~SipProvider() {
    if (d_->timer) d_->timer->stop();
    d_->watches.clear();
    if (d_->core) {
        for (SipCall& c : d_->calls)
            if (c.call && !c.ended) c.call->terminate();
        d_->core->removeListener(d_->events);
        if (d_->started) d_->core->stop();
        d_->core.reset();
    }
    std::error_code ec;
    if (!d_->dir.empty()) std::filesystem::remove_all(d_->dir, ec);
}

void SipProvider::Attach(ProviderSink* sink) { d_->sink = sink; }

DWORD SipProvider::DeviceCount() { return static_cast<DWORD>(d_->devices.size()); }

// The causes are tested from the outside in, so the text names the first thing that stands in the
// way and not just the bare state.
std::string SipProvider::RegistrationText(DWORD device) const {
    if (device >= d_->devices.size()) return {};
    const Device& d = d_->devices[device];
    if (!d_->started || !d.sip) return "not registered: the SIP stack does not run";
    if (!d.account.registerOn) return "registration off";
    if (!d.open) return "not registered: the line is not open";
    std::string text = RegistrationWord(d.state);
    if (d.state == linphone::RegistrationState::Failed && !d.message.empty()) text += ": " + d.message;
    return text;
}

bool SipProvider::Registered(DWORD device) const {
    return device < d_->devices.size() && d_->devices[device].state == linphone::RegistrationState::Ok;
}

bool SipProvider::Started() const { return d_->started; }
// 0 means there is no timer: no accounts, no running stack or no event loop.
int SipProvider::IterateInterval() const { return d_->timer ? d_->timer->interval() : 0; }
long SipProvider::Iterations() const { return d_->iterations; }
std::string SipProvider::StateFolder() const { return d_->dir.string(); }

LONG SipProvider::GetDevCaps(DWORD device, LINEDEVCAPS* caps) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    FillAccountCaps(d_->devices[device].account, device, RegistrationText(device), caps);
    return 0;
}

// Success means only that the line is open. The registration goes on afterwards, and its outcome
// arrives through OnRegistration.
LONG SipProvider::Open(DWORD device, DWORD mediaModes) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    Device& d = d_->devices[device];
    if (!d_->started || !d.sip) return LINEERR_NODEVICE;
    if (d.open) return LINEERR_ALLOCATED;
    // Any media mode other than voice is refused, also when it is combined with voice.
    if (mediaModes & ~LINEMEDIAMODE_INTERACTIVEVOICE) return LINEERR_INVALMEDIAMODE;
    d.open = true;
    d_->Register(d, true);
    return 0;
}

void SipProvider::Close(DWORD device) {
    if (device >= d_->devices.size()) return;
    Device& d = d_->devices[device];
    for (SipCall& c : d_->calls)
        if (c.device == device && c.call && !c.ended) {
            // Marked first, so the end is reported as plain idle and not as a disconnect by the
            // other side. The call stays listed until Release.
            c.dropped = true;
            c.call->terminate();
        }
    d.open = false;
    d_->Register(d, false);
}

LONG SipProvider::MakeCall(DWORD device, const std::string& destination, DWORD* call) {
    if (device >= d_->devices.size() || !d_->devices[device].open || !d_->core) return LINEERR_OPERATIONFAILED;
    Device& d = d_->devices[device];
    std::string where, after;
    SplitDialString(destination, &where, &after);
    std::shared_ptr<linphone::Address> to;
    if (IsAddressText(where)) {
        std::string uri = AddressUri(where, DomainOf(d.account.identity));
        if (uri.empty()) return LINEERR_INVALADDRESS;
        to = linphone::Factory::get()->createAddress(uri);
    } else {
        std::string user = DialUser(where);
        if (user.empty()) return LINEERR_INVALADDRESS;
        to = linphone::Factory::get()->createAddress("sip:" + DomainOf(d.account.identity));
        if (to) to->setUsername(user);
    }
    if (!to) return LINEERR_INVALADDRESS;

    SipCall c;
    c.id = d_->nextCall++;
    c.device = device;
    c.called = to->asStringUriOnly();
    c.digits = after;
    d_->calls.push_back(c);
    SipCall* nc = &d_->calls.back();
    *call = nc->id;
    d_->Report(*nc, LINECALLSTATE_DIALTONE);
    d_->Report(*nc, LINECALLSTATE_DIALING);

    d_->core->setDefaultAccount(d.sip);
    auto params = d_->core->createCallParams(nullptr);
    params->enableVideo(false);
    d_->making = nc;
    auto made = d_->core->inviteAddressWithParams(to, params);
    d_->making = nullptr;
    nc = d_->Live(*call);
    if (!made) {
        // Refused before anything went out: the call ends at once.
        if (nc && !nc->ended) {
            nc->ended = true;
            d_->Report(*nc, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
            d_->Report(*nc, LINECALLSTATE_IDLE);
        }
    } else if (nc && !nc->call) {
        nc->call = made;
    }
    win::TraceF("SIP: call %u placed on line %u.\n", static_cast<unsigned>(*call), static_cast<unsigned>(device));
    d_->Pace();
    return 0;
}

// Success means the acceptance went out. The connected state follows from OnCallState.
LONG SipProvider::Answer(DWORD call) {
    SipCall* c = d_->Live(call);
    if (!c || !c->call || c->ended) return LINEERR_INVALCALLHANDLE;
    if (!c->incoming || c->state != LINECALLSTATE_OFFERING) return LINEERR_INVALCALLSTATE;
    auto params = d_->core->createCallParams(c->call);
    if (params) params->enableVideo(false);
    if ((params ? c->call->acceptWithParams(params) : c->call->accept()) != 0) return LINEERR_OPERATIONFAILED;
    return 0;
}

LONG SipProvider::Drop(DWORD call) {
    SipCall* c = d_->Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    if (c->state == LINECALLSTATE_IDLE) return LINEERR_INVALCALLSTATE;
    // Set before terminate, whose callbacks may run at once and would otherwise report a
    // disconnect.
    c->dropped = true;
    c->digits.clear();
    // The stack cancels a call still being set up, says bye to one that is
    // up and declines one that is offered; the end is reported as idle.
    if (c->call && !c->ended && c->call->terminate() == 0) {
        d_->Pace();
        return 0;
    }
    // Reached when there is no stack call or it would not end. Idle is then reported here, since
    // no callback can be counted on.
    if (!c->ended) {
        c->ended = true;
        d_->Report(*c, LINECALLSTATE_IDLE);
    }
    return 0;
}

// The application gives up its handle. Both flags are set before terminate, so a call still up is
// ended without any further report. An unknown id changes nothing.
void SipProvider::Release(DWORD call) {
    for (auto it = d_->calls.begin(); it != d_->calls.end(); ++it) {
        if (it->id != call) continue;
        if (it->call && !it->ended) {
            it->dropped = true;
            it->ended = true;
            it->call->terminate();
        }
        d_->calls.erase(it);
        break;
    }
    d_->Pace();
}

// Only queues the digits, behind those still waiting from the dialed string. SendDigits sends them
// over the next turns, and a comma pauses here too.
LONG SipProvider::GenerateDigits(DWORD call, const std::string& digits) {
    SipCall* c = d_->Live(call);
    if (!c || c->ended) return LINEERR_INVALCALLHANDLE;
    if (c->state != LINECALLSTATE_CONNECTED) return LINEERR_INVALCALLSTATE;
    c->digits += digits;
    d_->Pace();
    return 0;
}

LONG SipProvider::GetCallInfo(DWORD call, LINECALLINFO* info) {
    SipCall* c = d_->Live(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallID = c->id;
    DWORD flags = 0;
    // Blocked excludes the other flags. Otherwise address and name are set each for itself, and an
    // outgoing call, which has no caller, ends up as unavailable.
    if (c->caller.blocked) {
        flags = LINECALLPARTYID_BLOCKED;
    } else {
        if (!c->caller.number.empty()) flags |= LINECALLPARTYID_ADDRESS;
        if (!c->caller.name.empty()) flags |= LINECALLPARTYID_NAME;
        if (!flags) flags = LINECALLPARTYID_UNAVAIL;
    }
    PutCallParties(info, {c->incoming, LINECALLORIGIN_EXTERNAL, flags, c->caller.number, c->caller.name, c->called});
    return 0;
}

LONG SipProvider::ConfigDialog(DWORD device, win::HWND owner) {
    if (device >= d_->devices.size()) return LINEERR_BADDEVICEID;
    std::string text = AccountSummary(d_->devices[device].account, RegistrationText(device));
    win::MessageBox(owner, text, "", win::MB_OK | win::MB_ICONASTERISK);
    return 0;
}

// Null when no provider is in use under that name or when it is of another class.
SipProvider* Current() { return dynamic_cast<SipProvider*>(ProviderInUse("sip")); }

std::unique_ptr<Provider> CreateFromConfig(const LineConfig& file, const ProviderSections& mine) {
    std::vector<Account> accounts;
    Settings settings;
    if (!ReadAccounts(mine.text, &accounts, &settings)) return nullptr;
    bool dropped = false;
    if (!file.ownerOnly)
        for (Account& a : accounts)
            if (!a.password.empty()) {
                a.password.clear();
                dropped = true;
            }
    if (dropped)
        win::TraceF("SIP: %s can be read or changed by others; its passwords are not used\n", file.path.c_str());
    return std::make_unique<SipProvider>(std::move(accounts), settings);
}

// Unlike CreateFromConfig, this does not return null: if no section yields a provider, the caller
// gets one without devices. The first sections that work are used.
std::unique_ptr<Provider> CreateFromEnvironment() {
    LineConfig config;
    if (ReadLineConfig(LineConfigPath(), &config))
        for (const ProviderSections& p : config.providers)
            if (p.provider == "sip")
                if (auto made = CreateFromConfig(config, p)) return made;
    return std::make_unique<SipProvider>(std::vector<Account>{}, Settings{});
}

}  // namespace line::sip
