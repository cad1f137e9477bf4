// SPDX-License-Identifier: GPL-3.0-or-later
// Call information and device capabilities as a provider fills them: the
// whole structure past its total size is the provider's to write, hostile
// offsets and sizes included; the engine reads the caller's number and
// name, and lists the devices by their names and provider texts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/line/line_testing.h"
#include "platform/win/win_testing.h"
#include "telephony/basic_tapi.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/line/fake_provider.h"

namespace {

// The input, written over a structure after its total size (which the
// layer restores anyway).
std::string input;
template <class Struct>
void Fill(Struct* s) {
    const std::size_t room = s->dwTotalSize - sizeof s->dwTotalSize;
    std::memcpy(reinterpret_cast<char*>(s) + sizeof s->dwTotalSize, input.data(), std::min(room, input.size()));
}

class Listed : public DeviceListControl {
public:
    void ResetContent() override { texts = 0; }
    int AddString(const std::string& text) override {
        QD_FUZZ_CHECK(text.find('\0') == std::string::npos);
        return texts++;
    }
    int texts = 0;
};

struct Setup {
    std::unique_ptr<cBasicTapi> engine;
    qdtest::FakeProvider* fake = nullptr;
};

Setup& Line() {
    static Setup setup = [] {
        win::SetTraceToStderr(false);
        qdtest::FakeDevice device = qdtest::Device("Line A", "Fake A");
        device.fillCaps = [](line::LINEDEVCAPS* caps) { Fill(caps); };
        qdtest::UseFakeProvider({qdtest::Device("Line 0", "Fake 0"), device});
        Setup s;
        s.engine = std::make_unique<cBasicTapi>();
        s.fake = qdtest::LastFake();
        s.fake->fillCallInfo = [](line::LINECALLINFO* info) { Fill(info); };
        // A call that rings, whose information the engine reads.
        s.fake->Offer(0);
        win::RunPending();
        QD_FUZZ_CHECK(s.engine->hCall != 0);
        return s;
    }();
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& setup = Line();
    input.assign(qdfuzz::Text(data, size));
    std::string name, number;
    setup.engine->GetCallInfo(name, number);
    QD_FUZZ_CHECK(name.find('\0') == std::string::npos && number.find('\0') == std::string::npos);
    Listed list;
    setup.engine->FillDeviceList(list, DeviceListing::kConfiguration);
    setup.engine->FillDeviceList(list, DeviceListing::kSelection);
    setup.engine->FindDeviceByName(name);
    return 0;
}
