// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/speed_dial_dlg.h"

#include <algorithm>

#include "platform/win/win_text.h"

namespace {

constexpr const char* kFreeSlotName = "Unused";

// The length of a text in the edit's positions (UTF-16 units: a character
// beyond the basic plane takes two).
int EditUnits(const std::string& text) {
    int units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = win::CharSize(std::string_view(text).substr(at));
        units += size == 4 ? 2 : 1;
        at += size;
    }
    return units;
}

}  // namespace

// source_ is a reference, so the caller's set must live until OnInitDialog has copied it.
CSpeedDialDlg::CSpeedDialDlg(const SpeedDialSlotSet& slotSet, ui::Wnd* parent)
    : ui::Dialog(IDD_SPEED_DIAL_SETUP, parent), source_(slotSet) {}

void CSpeedDialDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_SETUP_LABEL, fields_.label);
    dx.Text(IDC_SETUP_EXT, fields_.extension);
    dx.Text(IDC_SETUP_NAME, fields_.name);
    dx.Text(IDC_SETUP_NUMBER, fields_.number);
}

void CSpeedDialDlg::SetSlotButtonText(int slot, const std::string& text) {
    SetDlgItemText(IDC_SETUP_SLOT_FIRST + slot, text);
    // A blank button is a free slot, as the console's panel says.
    if (text.empty())
        if (auto* button = dynamic_cast<ui::Button*>(GetDlgItem(IDC_SETUP_SLOT_FIRST + slot)))
            button->SetAccessibleName(kFreeSlotName);
}

// The buttons show the labels; a free slot's button is blank.
bool CSpeedDialDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    for (int s = 0; s < kSpeedDialSlotCount; ++s) {
        slotCopies_[static_cast<std::size_t>(s)] = source_[static_cast<std::size_t>(s)];
        SetSlotButtonText(s, slotCopies_[static_cast<std::size_t>(s)].label);
    }
    // With no current slot, SelectSlot(0) stores nothing, so what the fields hold at this point
    // cannot overwrite slot 0's copy.
    currentSlot_ = -1;
    SelectSlot(0);
    ShowFields();
    return true;
}

// Takes fields_ as it stands: callers run UpdateData(true) first, or the latest typing would be
// missing.
void CSpeedDialDlg::StoreCurrent() {
    if (currentSlot_ < 0) return;
    slotCopies_[static_cast<std::size_t>(currentSlot_)] = fields_;
}

void CSpeedDialDlg::SelectSlot(int slot) {
    if (slot < 0 || slot >= kSpeedDialSlotCount) return;
    UpdateData(true);
    if (currentSlot_ != -1) {
        StoreCurrent();
        SetSlotButtonText(currentSlot_, fields_.label);
    }
    fields_ = slotCopies_[static_cast<std::size_t>(slot)];
    currentSlot_ = slot;
    ShowFields();
}

// The slot's copy is emptied only when the empty fields are stored: when
// another slot is selected, or by OK.
void CSpeedDialDlg::ClearSlot() {
    if (currentSlot_ != -1) SetSlotButtonText(currentSlot_, "");
    fields_ = {};
    ShowFields();
}

void CSpeedDialDlg::OnOK() {
    UpdateData(true);
    StoreCurrent();
    ui::Dialog::OnOK();
}

// The four limits add up to 120 bytes, which leaves 7 of a stored slot's 127 for the separators.
std::size_t CSpeedDialDlg::LimitOf(int editId) {
    switch (editId) {
    case IDC_SETUP_LABEL: return kLabelLimit;
    case IDC_SETUP_NAME: return kNameLimit;
    case IDC_SETUP_NUMBER: return kNumberLimit;
    default: return kExtensionLimit;
    }
}

void CSpeedDialDlg::ShowFields() {
    showing_ = true;
    UpdateData(false);
    showing_ = false;
}

// A "~" is taken out again at once, and an edit that would make the field
// longer than its limit (in characters) and longer than it was is undone,
// each with a beep; the caret stays where it was.
void CSpeedDialDlg::CheckInput(int editId) {
    auto* edit = Item<ui::Edit>(editId);
    if (edit == nullptr) return;
    std::string text = edit->GetText();
    if (showing_) {
        accepted_[editId] = text;
        return;
    }
    const std::string before = accepted_[editId];
    const auto fits = [&](const std::string& t) {
        const std::size_t n = win::CharCount(t);
        return n <= LimitOf(editId) || n <= win::CharCount(before);
    };
    const std::size_t separators = static_cast<std::size_t>(std::count(text.begin(), text.end(), kRefused));
    if (separators == 0 && fits(text)) {
        accepted_[editId] = text;
        return;
    }
    // Refused: the caret goes back by what was refused.
    int start = 0, end = 0;
    edit->GetSel(&start, &end);
    text.erase(std::remove(text.begin(), text.end(), kRefused), text.end());
    int caret = end - static_cast<int>(separators);
    if (!fits(text)) {
        caret -= EditUnits(text) - EditUnits(before);
        text = before;
    }
    accepted_[editId] = text;
    edit->SetText(text);
    edit->SetSel(std::max(caret, 0), std::max(caret, 0));
    win::MessageBeep(win::MB_OK);
}

bool CSpeedDialDlg::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
    const int id = win::LOWORD(wParam);
    const unsigned code = win::HIWORD(wParam);
    if (id >= IDC_SETUP_SLOT_FIRST && id < IDC_SETUP_SLOT_FIRST + kSpeedDialSlotCount && code == ui::BN_CLICKED) {
        SelectSlot(id - IDC_SETUP_SLOT_FIRST);
        return true;
    }
    if (id == IDC_SETUP_CLEAR && code == ui::BN_CLICKED) {
        ClearSlot();
        return true;
    }
    if (code == ui::EN_CHANGE &&
        (id == IDC_SETUP_LABEL || id == IDC_SETUP_NAME || id == IDC_SETUP_NUMBER || id == IDC_SETUP_EXT)) {
        CheckInput(id);
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}
