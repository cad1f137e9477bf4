// SPDX-License-Identifier: GPL-3.0-or-later
// The device drop-down of the Device Select and Dialer Config dialogs as the
// engine fills it, keeping beside each entry the device id it was listed for.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "telephony/basic_tapi.h"

class DeviceCombo : public DeviceListControl {
public:
    DeviceCombo(ui::ComboBox& combo, std::vector<int>& devices) : combo_(combo), devices_(devices) {}
    void ResetContent() override {
        combo_.ResetContent();
        devices_.clear();
    }
    int AddString(const std::string& text) override { return AddDevice(text, -1); }
    int AddDevice(const std::string& text, int device) override {
        // The list is not sorted, so each entry lands at the end, in step
        // with the ids.
        int index = combo_.AddString(text);
        if (index >= 0) devices_.push_back(device);
        return index;
    }

private:
    ui::ComboBox& combo_;
    std::vector<int>& devices_;
};
