// SPDX-License-Identifier: GPL-3.0-or-later
// The user's profile: the three Properties settings and the 24 speed-dial
// slots, kept in the per-user settings store under the log-in record's user.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/oper_view.h"
#include "frame/frame_dialogs.h"
#include "frame/main_frame.h"
#include "platform/win/win_assert.h"
#include "platform/win/win_text.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"

namespace {

constexpr const char* kNotSaved = "User Profile Settings could not be saved.";

std::string SlotKey(int slot) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%i", "SpeedDial", slot);
    return key;
}

}  // namespace

void CMainFrame::ToggleSetting(Toggle which) {
    std::int32_t* field = nullptr;
    const char* key = nullptr;
    std::int32_t on = 1;
    switch (which) {
    case Toggle::kAudibleAlert:
        field = &audibleRing;
        key = "AudibleRing";
        break;
    case Toggle::kOpenOnCallerId:
        field = &openOnCallerId;
        key = "OpenOnCallerID";
        break;
    case Toggle::kShowKeyPresses:
        field = &showKeyPresses;
        key = "ShowKeyPresses";
        on = 100;
        break;
    }
    *field = *field == 0 ? on : 0;
    // The new state lasts for the run; the user is told when it could not
    // be kept (store closed, or the save refused).
    if (Settings().settingsOpen != 1 ||
        Settings().settingsApi.SaveQMSettingToDB(Settings().RecordUser(), key, std::to_string(*field).c_str()) != 0) {
        win::MessageBox(Handle(), kNotSaved, "", win::MB_OK);
    }
}

void CMainFrame::LoadProfileSettings() {
    if (Settings().settingsOpen == 1) {
        const SettingsApi& api = Settings().settingsApi;
        openOnCallerId = api.GetQMSettingFromDBInt(Settings().RecordUser(), "OpenOnCallerID", 0);
        audibleRing = api.GetQMSettingFromDBInt(Settings().RecordUser(), "AudibleRing", 0);
        showKeyPresses = api.GetQMSettingFromDBInt(Settings().RecordUser(), "ShowKeyPresses", 0);
    } else {
        openOnCallerId = 0;
        audibleRing = 0;
        showKeyPresses = 0;
    }
}

void CMainFrame::SaveSpeedDials() {
    if (Settings().settingsOpen == 0) {
        win::MessageBox(Handle(), kNotSaved, "", win::MB_OK);
        return;
    }
    // Every slot is tried; one message however many were refused.
    bool saved = true;
    for (int i = 0; i < kSpeedDialSlots; ++i) {
        const std::string* s = speedDial[i];
        const std::string value = s[kSlotLabel] + "~" + s[kSlotName] + "~" + s[kSlotNumber] + "~" + s[kSlotExtension];
        if (Settings().settingsApi.SaveQMSettingToDB(Settings().RecordUser(), SlotKey(i).c_str(), value.c_str()) != 0)
            saved = false;
    }
    if (!saved) win::MessageBox(Handle(), kNotSaved, "", win::MB_OK);
}

// A value longer than kSlotValueLimit characters is cut to it, and each
// piece to kSlotPieceLimit; the pieces after a long one still start after
// its separator. A cut never splits a character.
void CMainFrame::LoadSpeedDials() {
    if (Settings().settingsOpen != 1) return;
    for (int i = 0; i < kSpeedDialSlots; ++i) {
        char buffer[win::BufferSizeFor(kSlotValueLimit)] = {};
        if (Settings().settingsApi.GetQMSettingFromDB(Settings().RecordUser(), SlotKey(i).c_str(), nullptr, buffer,
                                                      sizeof buffer) != 0)
            continue;
        ReadSpeedDialValue(win::BufferText(buffer, sizeof buffer, kSlotValueLimit), speedDial[i]);
    }
}

void CMainFrame::ReadSpeedDialValue(const std::string& value, std::string (&slot)[kSlotTexts]) {
    std::size_t start = 0;
    for (int piece = 0; piece < kSlotTexts; ++piece) {
        char text[win::BufferSizeFor(kSlotPieceLimit)] = {};
        if (start < value.size())
            start += static_cast<std::size_t>(SplitField(value.c_str() + start, '~', text, sizeof text));
        if (text[0] != '\0') slot[piece] = win::FirstChars(text, kSlotPieceLimit);
    }
}

int CMainFrame::SplitField(const char* text, char separator, char* out, std::size_t outSize) {
    if (text == nullptr || text[0] == '\0') return 0;
    std::size_t n = 0;
    while (text[n] != '\0' && text[n] != separator) ++n;
    if (out != nullptr && outSize > 0) {
        const std::size_t copied = win::WithinBytes(std::string_view(text, n), outSize - 1).size();
        std::memcpy(out, text, copied);
        out[copied] = '\0';
    }
    return static_cast<int>(n + 1);
}

// The dialog edits a copy; only OK brings the copy back, which is then
// stored and shown on the console's panel (also when it cannot be stored:
// the new slots hold for this run).
int CMainFrame::SetupSpeedDial() {
    SpeedDialSlotSet slotSet;
    for (int s = 0; s < kSpeedDialSlots; ++s) {
        SpeedDialSlotTexts& t = slotSet[static_cast<std::size_t>(s)];
        t = {speedDial[s][kSlotLabel], speedDial[s][kSlotName], speedDial[s][kSlotNumber],
             speedDial[s][kSlotExtension]};
    }
    if (RunSpeedDialSetupDialog(this, &slotSet) != win::IDOK) return 1;
    for (int s = 0; s < kSpeedDialSlots; ++s) {
        const SpeedDialSlotTexts& t = slotSet[static_cast<std::size_t>(s)];
        speedDial[s][kSlotLabel] = t.label;
        speedDial[s][kSlotName] = t.name;
        speedDial[s][kSlotNumber] = t.number;
        speedDial[s][kSlotExtension] = t.extension;
    }
    SaveSpeedDials();
    if (COperView* console = Console()) console->LayoutSpeedDial();
    return 1;
}

std::string CMainFrame::SpeedDialLabel(int slot) const {
    return slot >= 0 && slot < kSpeedDialSlots ? speedDial[slot][kSlotLabel] : std::string();
}

void CMainFrame::SpeedDialSlot(int slot) {
    // The console asks only for the slots it has buttons for.
    QD_ASSERT(slot >= 0 && slot < kSpeedDialSlots, return );
    const std::string* s = speedDial[slot];
    if (COperView* console = Console()) console->ShowCallParty(s[kSlotName], s[kSlotNumber], s[kSlotExtension]);
    if (currentCall == 0) TakeConsoleParty();
    tapi->MakeCall(s[kSlotNumber]);
}
