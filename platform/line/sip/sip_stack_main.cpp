// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP stack's own process, qdline-sip-stack: the SIP provider's module,
// opened here instead of in the dialer, so that nothing the stack does with
// a packet from the network can end the dialer. The dialer starts it with
// one end of a sequenced-packet socket as descriptor 3 and supervises it
// (sip_supervisor.h); the messages are those of sip_wire.h.
//
// The dialer names calls by its own ids: odd ones for the calls it places,
// and this process gives the even ones, from the first the start message
// names, to the calls that come in. Traces go to the dialer's trace sink as
// messages; the stack's own output (standard error) goes nowhere.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/config.h"
#include "platform/line/line.h"
#include "platform/line/sip/sip_loader.h"
#include "platform/line/sip/sip_wire.h"

namespace {

using line::DWORD;
using line::LONG;
using line::sip::SendPacket;

constexpr int kSocketFd = 3;
constexpr int kRegistrationPollMs = 1000;  // the switch texts are compared this often
constexpr std::size_t kInfoRoom = 4096;    // room for a call's texts

int channel = -1;

void SendTrace(const char* text) {
    if (text && channel >= 0) SendPacket(channel, {"trace", text});
}

void TraceV(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        SendTrace(text.c_str());
    }
    va_end(again);
}

// Boxes are the dialer's: the module shows none here.
int NoBox(win::HWND, const std::string&, const std::string&, win::UINT) { return win::IDOK; }

line::Provider* NoProvider(const std::string&) { return nullptr; }

std::string Num(unsigned long n) { return std::to_string(n); }

class Stack : public line::ProviderSink {
public:
    Stack(std::unique_ptr<line::Provider> provider, DWORD firstIncoming)
        : provider_(std::move(provider)), nextIncoming_(firstIncoming) {
        provider_->Attach(this);
        texts_.resize(provider_->DeviceCount());
        poll_.setInterval(kRegistrationPollMs);
        QObject::connect(&poll_, &QTimer::timeout, [this] { ReportRegistrations(); });
        poll_.start();
    }
    ~Stack() override { provider_.reset(); }

    // One message of the dialer.
    void Handle(const std::vector<std::string>& f) {
        unsigned long a = 0;
        const std::string& what = f[0];
        if (f.size() < 2 || !line::sip::ParseNumber(f[1], &a)) return;
        const auto n = static_cast<DWORD>(a);
        if (what == "open") {
            if (provider_->Open(n, line::LINEMEDIAMODE_INTERACTIVEVOICE) != 0) SendPacket(channel, {"refused", f[1]});
        } else if (what == "close") {
            provider_->Close(n);
        } else if (what == "make" && f.size() >= 4) {
            unsigned long device = 0;
            if (!line::sip::ParseNumber(f[2], &device)) return;
            making_ = n;
            DWORD mine = 0;
            LONG r = provider_->MakeCall(static_cast<DWORD>(device), f[3], &mine);
            making_ = 0;
            if (r != 0) {
                Send({"state", f[1], f[2], Num(line::LINECALLSTATE_DISCONNECTED),
                      Num(line::LINEDISCONNECTMODE_UNAVAIL)});
                Send({"state", f[1], f[2], Num(line::LINECALLSTATE_IDLE), "0"});
            } else if (!ids_.count(mine)) {
                Bind(mine, n);
            }
        } else if (DWORD mine = Mine(n); mine != 0) {
            if (what == "answer")
                provider_->Answer(mine);
            else if (what == "drop")
                provider_->Drop(mine);
            else if (what == "digits" && f.size() >= 3)
                provider_->GenerateDigits(mine, f[2]);
            else if (what == "release") {
                provider_->Release(mine);
                ids_.erase(mine);
            }
        }
        ReportRegistrations();
    }

    // ProviderSink: each report under the dialer's id, after what the
    // dialer shows of the call.
    void CallState(DWORD device, DWORD call, DWORD state, DWORD detail) override {
        DWORD id = Theirs(call);
        SendParties(call, id);
        Send({"state", Num(id), Num(device), Num(state), Num(detail)});
    }
    void CallInfoChanged(DWORD call, DWORD infoStates) override {
        DWORD id = Theirs(call);
        SendParties(call, id);
        Send({"info", Num(id), Num(infoStates)});
    }
    void MonitorMedia(DWORD call, DWORD mediaMode) override { Send({"media", Num(Theirs(call)), Num(mediaMode)}); }

    // Each device's switch text, sent when it changed.
    void ReportRegistrations() {
        for (DWORD d = 0; d < texts_.size(); ++d) {
            struct {
                line::LINEDEVCAPS caps;
                char room[kInfoRoom];
            } buf{};
            buf.caps.dwTotalSize = sizeof buf;
            buf.caps.dwNeededSize = buf.caps.dwUsedSize = sizeof buf.caps;
            if (provider_->GetDevCaps(d, &buf.caps) != 0 || buf.caps.dwSwitchInfoSize == 0) continue;
            std::string text(reinterpret_cast<const char*>(&buf) + buf.caps.dwSwitchInfoOffset);
            if (text == texts_[d]) continue;
            texts_[d] = text;
            Send({"reg", Num(d), text});
        }
    }

private:
    void Send(const std::vector<std::string>& fields) { SendPacket(channel, fields); }

    void Bind(DWORD mine, DWORD theirs) { ids_[mine] = theirs; }
    DWORD Theirs(DWORD mine) {
        auto it = ids_.find(mine);
        if (it != ids_.end()) return it->second;
        DWORD id = making_;
        if (id == 0) {
            id = nextIncoming_;
            nextIncoming_ += 2;
        }
        Bind(mine, id);
        return id;
    }
    [[nodiscard]] DWORD Mine(DWORD theirs) const {
        for (const auto& [mine, id] : ids_)
            if (id == theirs) return mine;
        return 0;
    }

    void SendParties(DWORD call, DWORD id) {
        struct {
            line::LINECALLINFO info;
            char room[kInfoRoom];
        } buf{};
        buf.info.dwTotalSize = sizeof buf;
        buf.info.dwNeededSize = buf.info.dwUsedSize = sizeof buf.info;
        if (provider_->GetCallInfo(call, &buf.info) != 0) return;
        auto text = [&](DWORD size, DWORD offset) {
            return size ? std::string(reinterpret_cast<const char*>(&buf) + offset) : std::string();
        };
        bool incoming = buf.info.dwOrigin != line::LINECALLORIGIN_OUTBOUND;
        Send({"party", Num(id), incoming ? "1" : "0", Num(buf.info.dwOrigin), Num(buf.info.dwCallerIDFlags),
              text(buf.info.dwCallerIDSize, buf.info.dwCallerIDOffset),
              text(buf.info.dwCallerIDNameSize, buf.info.dwCallerIDNameOffset),
              text(buf.info.dwCalledIDSize, buf.info.dwCalledIDOffset)});
    }

    std::unique_ptr<line::Provider> provider_;
    std::map<DWORD, DWORD> ids_;  // the provider's call id -> the dialer's
    DWORD nextIncoming_;
    DWORD making_ = 0;  // the dialer's id of the call being placed
    std::vector<std::string> texts_;
    QTimer poll_;
};

// Reads one packet, waiting for it; false when the dialer is gone.
bool Receive(std::vector<std::string>* fields, bool wait) {
    std::string buf(line::sip::kMaxPacket, '\0');
    for (;;) {
        ssize_t n = ::recv(channel, buf.data(), buf.size(), wait ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            if (line::sip::Unpack(std::string_view(buf.data(), static_cast<std::size_t>(n)), fields)) return true;
            continue;  // not one of the dialer's: skipped
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            fields->clear();
            return true;
        }
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    channel = kSocketFd;
    // Ends with the dialer, however the dialer ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    std::vector<std::string> start;
    unsigned long firstIncoming = 0;
    if (!Receive(&start, true) || start.size() < 5 || start[0] != "start" ||
        !line::sip::ParseNumber(start[4], &firstIncoming))
        return 1;

    line::sip::Host host = line::sip::DialerHost();
    host.outputDebugString = &SendTrace;
    host.traceV = &TraceV;
    host.messageBox = &NoBox;
    host.providerInUse = &NoProvider;
    std::string why;
    const line::sip::Module* module = line::sip::OpenModule(host, &why);
    if (module == nullptr) {
        SendPacket(channel, {"unavailable", why});
        return 0;
    }
    line::LineConfig file;
    file.ownerOnly = start[1] == "1";
    file.path = start[2];
    line::ProviderSections mine{"sip", start[3]};
    std::unique_ptr<line::Provider> provider = module->createFromConfig(file, mine);
    if (!provider) {
        SendPacket(channel, {"unavailable", "no SIP account"});
        return 0;
    }
    Stack stack(std::move(provider), static_cast<DWORD>(firstIncoming));
    SendPacket(channel, {"ready"});
    stack.ReportRegistrations();

    QSocketNotifier notifier(channel, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        std::vector<std::string> f;
        for (;;) {
            if (!Receive(&f, false)) {
                notifier.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            if (f.empty()) return;
            stack.Handle(f);
        }
    });
    return QCoreApplication::exec();
}
