// The "Speed Dial Setup" dialog: the 24 speed-dial slots as buttons in four
// columns of six; a click selects a slot and shows its label, name, number
// and extension for editing. It works on a copy of the slots: only OK
// leaves the edited copy for the caller to take; Cancel discards it.
#pragma once

#include <array>
#include <string>

#include "platform/ui/ui.h"
#include "resources/resource_ids.h"

// One slot's four texts.
struct SpeedDialSlotTexts {
    std::string label;
    std::string name;
    std::string number;
    std::string extension;
};
using SpeedDialSlotSet = std::array<SpeedDialSlotTexts, kSpeedDialSlotCount>;

class CSpeedDialDlg : public ui::Dialog {
public:
    // The slots to edit are copied when the window is initialised.
    CSpeedDialDlg(const SpeedDialSlotSet& slotSet, ui::Wnd* parent);

    // The edited copy (after OK: every slot as the user left it).
    const SpeedDialSlotSet& Slots() const { return slotCopies_; }
    int CurrentSlot() const { return currentSlot_; }

    // "~" separates a slot's texts where the slots are stored, so none of
    // the four fields takes it.
    static constexpr char kRefused = '~';

    void SelectSlot(int slot);
    void ClearSlot();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void StoreCurrent();
    void SetSlotButtonText(int slot, const std::string& text);
    void RefuseSeparator(int editId);

    const SpeedDialSlotSet& source_;
    SpeedDialSlotSet slotCopies_;
    int currentSlot_ = -1;
    std::string label_;
    std::string extension_;
    std::string name_;
    std::string number_;
};
