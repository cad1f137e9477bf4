// Stored speed-dial values as the settings store returns them: four texts
// separated by "~", each cut to its piece's size.
#include <string>

#include "frame/main_frame.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The store gives at most the value's buffer, ended by a NUL.
    std::string value(qdfuzz::Text(data, size).substr(0, CMainFrame::kSlotValueSize - 1));
    std::string slot[CMainFrame::kSlotTexts];
    CMainFrame::ReadSpeedDialValue(value.c_str(), slot);
    for (const std::string& text : slot) {
        QD_FUZZ_CHECK(text.size() < CMainFrame::kSlotPieceSize);
        QD_FUZZ_CHECK(text.find('~') == std::string::npos);
        QD_FUZZ_CHECK(value.find(text) != std::string::npos);
    }
    return 0;
}
