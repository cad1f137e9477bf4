// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/device_select_dlg.h"

#include <string>

#include "dialogs/device_combo.h"
#include "platform/win/win_assert.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"

CDeviceSelectDlg::CDeviceSelectDlg(cBasicTapi* tapi, ui::Wnd* parent)
    : ui::Dialog(IDD_DEVICE_SELECT, parent), tapi_(tapi) {}

// A modal dialog is placed centred on its owner (on the screen without one)
// by the UI layer when it shows.
bool CDeviceSelectDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (auto* combo = Item<ui::ComboBox>(IDC_DEVICE)) {
        if (tapi_) {
            DeviceCombo list(*combo, devices_);
            tapi_->FillDeviceList(list, DeviceListing::kSelection);
        }
        combo->SetCurSel(-1);
    }
    return true;
}

int CDeviceSelectDlg::SelectedDevice() const {
    auto* combo = Item<ui::ComboBox>(IDC_DEVICE);
    int index = combo ? combo->GetCurSel() : -1;
    if (index < 0) return -1;
    // The list and the ids are filled in step (AddDevice), so every entry has one.
    QD_ASSERT(static_cast<std::size_t>(index) < devices_.size(), return -1);
    return devices_[static_cast<std::size_t>(index)];
}

bool CDeviceSelectDlg::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
    if (win::LOWORD(wParam) == IDC_PROPERTIES && win::HIWORD(wParam) == ui::BN_CLICKED) {
        OnProperties();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

// The provider's own configuration dialog for the selected device; the
// engine shows a failure.
void CDeviceSelectDlg::OnProperties() {
    if (tapi_) tapi_->ShowDeviceProperties(SelectedDevice(), Handle());
}

// Stores the chosen device as the user's "ID" setting (-1 when none is
// chosen) and restarts the engine so that the device is the first one tried.
void CDeviceSelectDlg::OnOK() {
    int device = SelectedDevice();
    const SettingsApi& api = Settings().settingsApi;
    if (Settings().settingsOpen && api.SaveQMSettingToDB &&
        api.SaveQMSettingToDB(Settings().RecordUser(), "ID", std::to_string(device).c_str()) != 0) {
        win::MessageBox(Handle(), "User Profile Settings could not be saved.", "", win::MB_OK);
    }
    if (tapi_) {
        tapi_->deviceId = device;
        tapi_->ShutdownTapi();
        tapi_->InitTapi();
    }
    EndDialog(win::IDOK);
}
