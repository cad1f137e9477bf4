// SPDX-License-Identifier: GPL-3.0-or-later
// The "Device Selection" dialog: the short way to configure the dialer, by
// choosing its line device. OK stores the chosen device as the user's "ID"
// setting and restarts the telephony engine on it.
#pragma once

#include <vector>

#include "platform/ui/ui.h"
#include "resources/control_ids.h"
#include "resources/resource_ids.h"

class cBasicTapi;

class CDeviceSelectDlg : public ui::Dialog {
public:
    // Control ids of template 160.
    static constexpr int IDC_DEVICE = ::IDC_DEVICE;
    static constexpr int IDC_PROPERTIES = ::IDC_PROPERTIES;

    // The engine is not owned.
    explicit CDeviceSelectDlg(cBasicTapi* tapi, ui::Wnd* parent = nullptr);

    // The device id of each list entry, in list order (entries are listed in
    // device-id order, but a device whose capabilities cannot be read is
    // left out, so an entry's index is not always its device id).
    const std::vector<int>& ListedDevices() const { return devices_; }
    // The device id of the selected entry, -1 when none is selected.
    int SelectedDevice() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void OnProperties();

    cBasicTapi* tapi_;
    std::vector<int> devices_;
};
