// SPDX-License-Identifier: GPL-3.0-or-later
// The "Dialer Config" dialog: the line device, the location values and
// direct-dial prefixes (kept in the user's settings store), and the calling
// card (kept in the user's dfltphone row). OK stores them and restarts the
// telephony engine on the chosen device. Modeless, with a database cursor of
// its own; without a connection the calling-card controls are disabled.
#pragma once

#include <string>
#include <vector>

#include "database/sql_cursor.h"
#include "dialogs/modeless_dlg.h"
#include "resources/dialer_config_ids.h"
#include "resources/resource_ids.h"

class cBasicTapi;

class CDialerConfigDlg : public CModelessDlg {
public:
    // What can be typed into each field: a location value is kept as at most
    // 31 characters; the calling-card texts are as wide as their dfltphone
    // columns, so that storing them never fails on a length.
    static constexpr int kLocationLimit = 31;
    static constexpr int kCardNumberLimit = 254;  // access number, card number
    static constexpr int kCardPrefixLimit = 15;   // long-distance and international card prefixes

    // The entries of both sequence lists, by index.
    static constexpr const char* kSequenceChoices[3] = {"Nothing", "Phone Number", "Card Number"};

    // Makes the cursor with the remembered log-in and the window (visible),
    // owned by parent. The engine is not owned. Handle() is 0 when no window
    // could be made.
    CDialerConfigDlg(cBasicTapi* tapi, ui::Wnd* parent);

    // The dialog's fields, exchanged with the controls.
    std::string countryCode;
    std::string areaCode;
    std::string outsideLine;
    std::string longDistance;
    std::string international;
    std::string accessNumber;
    std::string cardNumber;
    std::string cardLdPrefix;
    std::string cardIntlPrefix;
    std::int32_t cardUse = -1;

    // The device id each device-list entry was listed for, in list order.
    const std::vector<int>& ListedDevices() const { return devices_; }
    bool CardControlsEnabled() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnProperties();
    std::string SelectedDeviceText() const;
    int SequenceCode() const;
    // Stores the location values and the device; true when the last store
    // succeeded.
    bool StoreSettings(int device);
    void StoreCallingCard(int sequence);

    cBasicTapi* tapi_;
    CSqlCursor cursor_;
    std::vector<int> devices_;
};
