// SPDX-License-Identifier: GPL-3.0-or-later
// Stored speed-dial values as the settings store returns them: four texts
// separated by "~", each cut to its piece's size.
#include <algorithm>
#include <string>

#include "frame/frame_testing.h"
#include "frame/main_frame.h"
#include "platform/win/win_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The store gives at most the value's buffer; the dialer reads at most
    // kSlotValueLimit characters of it.
    const std::string value =
        win::BufferText(reinterpret_cast<const char*>(data),
                        std::min(size, win::BufferSizeFor(CMainFrame::kSlotValueLimit)), CMainFrame::kSlotValueLimit);
    std::string slot[CMainFrame::kSlotTexts];
    FrameTesting::ReadSpeedDialValue(value, slot);
    for (const std::string& text : slot) {
        QD_FUZZ_CHECK(win::CharCount(text) <= CMainFrame::kSlotPieceLimit);
        QD_FUZZ_CHECK(text.find('~') == std::string::npos);
        QD_FUZZ_CHECK(value.find(text) != std::string::npos);
    }
    return 0;
}
