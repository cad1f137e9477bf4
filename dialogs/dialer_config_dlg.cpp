// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialer_config_dlg.h"

#include <cstdio>
#include <string>

#include "database/sql_library.h"
#include "database/sql_row.h"
#include "database/sql_text.h"
#include "dialogs/device_combo.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"
#include "telephony/dial_sequence.h"

namespace {

constexpr const char* kUpdateFailed = "There was an error updating the Configuration.";

// The user's dfltphone row is looked up by its key, read as a text as wide
// as the column.
constexpr std::size_t kStaffRepLimit = 31;

// The writing usage for a change whose statuses the dialog does not use:
// the cursor has shown every failure itself, and the dialog closes either
// way.
void Write(CSqlCursor& cursor, const std::string& change, const std::string& secret) {
    static_cast<void>(cursor.ExecuteStatement(change.c_str(), secret));
    static_cast<void>(cursor.CommitWithRetry());
    static_cast<void>(cursor.ExecuteStatement("commit"));
    static_cast<void>(cursor.CommitWithRetry());
}

// Every control of the calling card, disabled without a database
// connection: the radio group, the four fields, both sequence lists, their
// labels and captions.
constexpr int kCardControls[] = {
    IDC_CARD_NEVER,          IDC_CARD_ALWAYS,       IDC_CARD_PROMPT,      IDC_CARD_ACCESS_NUMBER, IDC_CARD_NUMBER,
    IDC_CARD_LD_PREFIX,      IDC_CARD_INTL_PREFIX,  IDC_SEQUENCE_2,       IDC_SEQUENCE_3,         IDC_SEQUENCE_STEP_1,
    IDC_SEQUENCE_STEP_4,     IDC_LABEL_SEQUENCE_2,  IDC_LABEL_SEQUENCE_3, IDC_GROUP_SEQUENCE,     IDC_GROUP_CARD_INFO,
    IDC_LABEL_ACCESS_NUMBER, IDC_LABEL_CARD_NUMBER, IDC_LABEL_LD_PREFIX,  IDC_LABEL_INTL_PREFIX,  IDC_GROUP_CARD_USE,
};

// A sequence list's entry for one digit of the sequence code.
int SequenceIndex(int digit) { return dialseq::IsChoice(digit) ? digit - dialseq::kNothing : 0; }

}  // namespace

CDialerConfigDlg::CDialerConfigDlg(cBasicTapi* tapi, ui::Wnd* parent)
    : CModelessDlg(IDD_DIALER_CONFIG, parent), tapi_(tapi) {
    Create(parent);
}

void CDialerConfigDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_COUNTRY_CODE, countryCode);
    dx.Text(IDC_AREA_CODE, areaCode);
    dx.Text(IDC_OUTSIDE_LINE, outsideLine);
    dx.Text(IDC_LONG_DISTANCE, longDistance);
    dx.Text(IDC_INTERNATIONAL, international);
    dx.Text(IDC_CARD_ACCESS_NUMBER, accessNumber);
    dx.Text(IDC_CARD_NUMBER, cardNumber);
    dx.Text(IDC_CARD_LD_PREFIX, cardLdPrefix);
    dx.Text(IDC_CARD_INTL_PREFIX, cardIntlPrefix);
    dx.Radio(IDC_CARD_NEVER, cardUse);
}

bool CDialerConfigDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    for (auto [id, limit] : {std::pair{IDC_COUNTRY_CODE, kLocationLimit},
                             {IDC_AREA_CODE, kLocationLimit},
                             {IDC_OUTSIDE_LINE, kLocationLimit},
                             {IDC_LONG_DISTANCE, kLocationLimit},
                             {IDC_INTERNATIONAL, kLocationLimit},
                             {IDC_CARD_ACCESS_NUMBER, kCardNumberLimit},
                             {IDC_CARD_NUMBER, kCardNumberLimit},
                             {IDC_CARD_LD_PREFIX, kCardPrefixLimit},
                             {IDC_CARD_INTL_PREFIX, kCardPrefixLimit}}) {
        if (auto* edit = Item<ui::Edit>(id)) edit->LimitText(limit);
    }

    // The devices by provider text, the configured one selected. An
    // unreadable device is left out of the list, so the entry is found by
    // the device id it was listed for.
    auto* devices = Item<ui::ComboBox>(IDC_CONFIG_DEVICE);
    if (devices != nullptr && tapi_ != nullptr) {
        DeviceCombo list(*devices, devices_);
        tapi_->FillDeviceList(list, DeviceListing::kConfiguration);
        int selected = -1;
        for (std::size_t i = 0; i < devices_.size() && selected < 0; ++i)
            if (devices_[i] == tapi_->GetDeviceId()) selected = static_cast<int>(i);
        devices->SetCurSel(selected);
    }

    if (tapi_ != nullptr) {
        tapi_->LoadSettings();
        outsideLine = tapi_->outsideLine;
        countryCode = tapi_->localCountryCode;
        areaCode = tapi_->localAreaCode;
        longDistance = tapi_->longDistance;
        international = tapi_->international;
        accessNumber = tapi_->cardAccessCode;
        cardNumber = tapi_->cardNumber;
        cardIntlPrefix = tapi_->cardIntlPrefix;
        cardLdPrefix = tapi_->cardLdPrefix;
        cardUse = tapi_->cardUse;
    }

    // Steps 2 and 3 of the dialing sequence: the tens and the units digit of
    // its code; a code without a meaning shows "Nothing" in both.
    const int code = tapi_ != nullptr ? tapi_->dialSequence : dialseq::kDefault;
    const bool known = dialseq::IsKnown(code);
    for (int id : {IDC_SEQUENCE_2, IDC_SEQUENCE_3}) {
        auto* list = Item<ui::ComboBox>(id);
        if (list == nullptr) continue;
        list->ResetContent();
        for (const char* choice : kSequenceChoices) list->AddString(choice);
        const int digit = id == IDC_SEQUENCE_2 ? dialseq::Step2(code) : dialseq::Step3(code);
        list->SetCurSel(known ? SequenceIndex(digit) : 0);
    }

    UpdateData(false);

    if (!cursor_.IsConnected()) {
        for (int id : kCardControls)
            if (ui::Wnd* control = GetDlgItem(id)) control->EnableWindow(false);
    }
    return true;
}

bool CDialerConfigDlg::CardControlsEnabled() const {
    for (int id : kCardControls) {
        ui::Wnd* control = GetDlgItem(id);
        if (control == nullptr || !control->IsWindowEnabled()) return false;
    }
    return true;
}

bool CDialerConfigDlg::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
    if (win::LOWORD(wParam) == IDC_CONFIG_PROPERTIES && win::HIWORD(wParam) == ui::BN_CLICKED) {
        OnProperties();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

std::string CDialerConfigDlg::SelectedDeviceText() const {
    auto* devices = Item<ui::ComboBox>(IDC_CONFIG_DEVICE);
    const int selected = devices ? devices->GetCurSel() : -1;
    return selected >= 0 ? devices->GetLBText(selected) : std::string();
}

// The provider's own configuration dialog for the device of the selected
// entry's text; a failure (also when no device has that text) is shown.
void CDialerConfigDlg::OnProperties() {
    if (tapi_ == nullptr) return;
    tapi_->ShowDeviceProperties(tapi_->FindDeviceByName(SelectedDeviceText()), Handle());
}

int CDialerConfigDlg::SequenceCode() const {
    auto* step2 = Item<ui::ComboBox>(IDC_SEQUENCE_2);
    auto* step3 = Item<ui::ComboBox>(IDC_SEQUENCE_3);
    const int tens = step2 ? step2->GetCurSel() : -1;
    const int units = step3 ? step3->GetCurSel() : -1;
    return dialseq::Code(tens + 1, units + 1);
}

bool CDialerConfigDlg::StoreSettings(int device) {
    const SettingsApi& api = Settings().settingsApi;
    if (!Settings().settingsOpen || api.SaveQMSettingToDB == nullptr) return false;
    const char* user = Settings().RecordUser();
    const std::string id = std::to_string(device);
    const struct {
        const char* key;
        const std::string& value;
    } kSettings[] = {
        {"ID", id},
        {"LocalCountryCode", countryCode},
        {"LocalAreaCode", areaCode},
        {"OutsideLine", outsideLine},
        {"LongDistance", longDistance},
        {"International", international},
    };
    int result = 1;
    for (const auto& s : kSettings) result = api.SaveQMSettingToDB(user, s.key, s.value.c_str());
    return result == 0;
}

// The user's dfltphone row: updated when it exists, else inserted. The card
// number is a secret: the cursor keeps it out of every message and trace.
void CDialerConfigDlg::StoreCallingCard(int sequence) {
    const std::string user = SqlEscapeText(CSqlCursor::GetLoginUser());
    const std::string lookup = "select staff_rep from dfltphone where staff_rep = '" + user + "'";
    // A lookup that failed says nothing about the row (its error has been
    // shown): an insert could meet a row that is there.
    SqlRow found({SqlColumn::Text(kStaffRepLimit)});
    if (cursor_.Read(lookup.c_str(), found) != kDbOk) return;
    const DbStatus fetched = found.Fetch();
    if (fetched != 0 && fetched != kDbNoMoreRows) return;
    const bool exists = fetched == 0;

    const std::string access = SqlEscapeText(accessNumber);
    const std::string number = SqlEscapeText(cardNumber);
    const std::string intl = SqlEscapeText(cardIntlPrefix);
    const std::string ld = SqlEscapeText(cardLdPrefix);
    const std::string seq = std::to_string(sequence);
    const std::string use = std::to_string(cardUse);
    const std::string change =
        exists ? "update dfltphone set ccaccesscode = '" + access + "', ccnumber = '" + number + "', intlprefix = '" +
                     intl + "', ldprefix = '" + ld + "', dialseq = " + seq + ", carduse = " + use +
                     " where staff_rep = '" + user + "'"
               : "insert into dfltphone (staff_rep, ccaccesscode, ccnumber, intlprefix, ldprefix, dialseq, carduse) "
                 "values ('" +
                     user + "', '" + access + "', '" + number + "', '" + intl + "', '" + ld + "', " + seq + ", " + use +
                     ")";
    Write(cursor_, change, cardNumber);
}

void CDialerConfigDlg::OnOK() {
    UpdateData(true);
    const int sequence = SequenceCode();
    // No entry chosen: no device, rather than whichever has an empty text.
    auto* devices = Item<ui::ComboBox>(IDC_CONFIG_DEVICE);
    const bool chosen = devices != nullptr && devices->GetCurSel() >= 0;
    const int device = tapi_ != nullptr && chosen ? tapi_->FindDeviceByName(SelectedDeviceText()) : -1;
    if (tapi_ != nullptr) tapi_->deviceId = device;

    const bool stored = StoreSettings(device);
    if (cursor_.IsConnected()) StoreCallingCard(sequence);
    if (!stored) win::MessageBox(Handle(), kUpdateFailed, "", win::MB_OK);

    if (tapi_ != nullptr) {
        tapi_->ShutdownTapi();
        tapi_->InitTapi();
        tapi_->SetCallingCard(accessNumber, cardNumber, cardIntlPrefix, cardLdPrefix, sequence, cardUse);
    }
    win::DestroyWindow(Handle());
}
