// SPDX-License-Identifier: GPL-3.0-or-later
// The "Speed Dial Setup" dialog: the 24 speed-dial slots as buttons in four
// columns of six; a click selects a slot and shows its label, name, number
// and extension for editing. It works on a copy of the slots: only OK
// leaves the edited copy for the caller to take; Cancel discards it.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "platform/ui/ui.h"
#include "resources/control_ids.h"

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
    // The most characters each field takes, so that a stored slot (read
    // back as at most 127 characters, each text at most 63) always reads
    // back whole. A stored text already longer (older slots hold up to 63
    // characters) can still be shortened: only growth past a limit is
    // refused.
    static constexpr std::size_t kLabelLimit = 24;
    static constexpr std::size_t kNameLimit = 48;
    static constexpr std::size_t kNumberLimit = 32;
    static constexpr std::size_t kExtensionLimit = 16;
    static std::size_t LimitOf(int editId);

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
    // Takes a typed or pasted "~" out again, and undoes an edit that makes
    // the field longer than its limit and than it was.
    void CheckInput(int editId);
    void ShowFields();

    const SpeedDialSlotSet& source_;
    SpeedDialSlotSet slotCopies_;
    int currentSlot_ = -1;
    SpeedDialSlotTexts fields_;  // the four fields' texts
    // While the dialog itself fills the fields, their texts are not checked.
    bool showing_ = false;
    std::map<int, std::string> accepted_;  // each field's last accepted text
};
