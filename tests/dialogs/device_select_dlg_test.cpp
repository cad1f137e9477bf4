// SPDX-License-Identifier: GPL-3.0-or-later
// The Device Selection dialog over the simulated line, with a device before
// the chosen ones whose capabilities cannot be read: the entries, the "ID"
// it stores, the engine's restart, Cancel and the Properties button.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/device_select_dlg.h"
#include "platform/line/line_testing.h"
#include "platform/line/sim/sim_provider.h"
#include "resources/resources.h"
#include "settings/settings_session.h"
#include "telephony/basic_tapi.h"
#include "tests/support/dialog_stand_ins.h"
#include "tests/support/ui_fixtures.h"

namespace {

constexpr const char* kPropertiesFailed = "There was an error retrieving the configuration information.";

// The per-user settings store, as far as the engine and the dialog use it.
struct FakeStore {
    std::map<std::string, std::string> values;  // "user/key" -> value
    int saves = 0;
};
// The three functions below are plain function pointers with no context argument, so they reach
// the running test's store through this pointer. It is null outside a test, and they do not check
// it.
FakeStore* store = nullptr;

int GetInt(const char* user, const char* key, int defaultValue) {
    auto it = store->values.find(std::string(user) + "/" + key);
    // A missing key gives the caller's default, but stored text that is not a number reads as 0.
    return it == store->values.end() ? defaultValue : std::atoi(it->second.c_str());
}
// Returns 1 and leaves the buffer alone when the key is missing, or 0 after copying the value, cut
// to size - 1 characters plus the ending NUL.
int GetText(const char* user, const char* key, const char*, char* buffer, int size) {
    auto it = store->values.find(std::string(user) + "/" + key);
    if (it == store->values.end()) return 1;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", it->second.c_str());
    return 0;
}
// Counts every call, even one that writes the value already there, so a test that finds `saves` at
// 0 knows no write was tried.
int Save(const char* user, const char* key, const char* value) {
    ++store->saves;
    store->values[std::string(user) + "/" + key] = value;
    return 0;
}

class DeviceSelectDlgTest : public qdtest::UiTest {
protected:
    void SetUp() override {
        line::ResetForTests();
        UiTest::SetUp();
        LoadDialerResources();
        // Device 0 cannot be listed, so the entries' indices are one below
        // their device ids.
        devices_ = std::make_unique<qdtest::SimDeviceFile>("qd-devsel",
                                                           "[device]\nname = Broken\ncaps = unreadable\n"
                                                           "[device]\nname = Front Desk\nproperties = no\n"
                                                           "[device]\nname = Back Office\n");
        ASSERT_TRUE(devices_->Select());

        store = &store_;
        settings_ = std::make_unique<qdtest::SettingsStandIn>(GetInt, GetText, Save, "TESTER");

        // The engine is built once the device list and the settings are both in place, and the
        // simulator is fetched only after that.
        tapi = std::make_unique<cBasicTapi>();
        sim = line::sim::Current();
        ASSERT_NE(sim, nullptr);
        // Drops what the engine traced while starting, so a "g_hLineApp=Null" found later comes
        // from the test's own action.
        trace->Clear();
    }
    void TearDown() override {
        tapi.reset();
        line::ResetForTests();
        settings_.reset();
        store = nullptr;
        devices_.reset();
        UiTest::TearDown();
    }

    // Runs the dialog: the "user" picks entry `pick` (-1: none) and presses `press`.
    int Run(int pick, int press) {
        // Each run has a new dialog on the same engine. The script is registered before DoModal,
        // which carries it out and returns the id of the button that ended the dialog.
        CDeviceSelectDlg dlg(tapi.get());
        dialogs->Expect(IDD_DEVICE_SELECT, press, [&](ui::Dialog& d) {
            if (pick >= 0) d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE)->UserSelect(pick);
        });
        return dlg.DoModal();
    }
    std::string StoredId() const {
        auto it = store_.values.find("TESTER/ID");
        // Tells a setting that was never stored from a stored "-1", which is what OK with no entry
        // writes.
        return it == store_.values.end() ? "(none)" : it->second;
    }

    std::unique_ptr<cBasicTapi> tapi;
    line::sim::SimProvider* sim = nullptr;
    FakeStore store_;

private:
    std::unique_ptr<qdtest::SimDeviceFile> devices_;
    std::unique_ptr<qdtest::SettingsStandIn> settings_;
};

TEST_F(DeviceSelectDlgTest, ListsTheReadableLinesByNameWithNoneSelected) {
    CDeviceSelectDlg dlg(tapi.get());
    dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL, [&](ui::Dialog& d) {
        auto* combo = d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE);
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetLBText(0), "Front Desk");
        EXPECT_EQ(combo->GetLBText(1), "Back Office");
        EXPECT_EQ(combo->GetCurSel(), -1);
        // The list maps an entry's index to its device id: entry 0 is device 1 and entry 1 is
        // device 2.
        EXPECT_EQ(dlg.ListedDevices(), (std::vector<int>{1, 2}));
    });
    EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
}

TEST_F(DeviceSelectDlgTest, OkStoresTheChosenEntrysDeviceIdAndRestartsTheEngineOnIt) {
    EXPECT_EQ(Run(1, win::IDOK), win::IDOK);
    // Entry 1 is device 2: device 0 was not listed.
    EXPECT_EQ(StoredId(), "2");
    EXPECT_EQ(tapi->deviceId, 2);
    EXPECT_TRUE(sim->IsOpen(2));
    // Had the entry's index been taken for the device id, picking entry 1 would have opened this
    // line instead.
    EXPECT_FALSE(sim->IsOpen(1));
    EXPECT_TRUE(trace->Contains("g_hLineApp=Null\n"));
}

TEST_F(DeviceSelectDlgTest, OkWithNoEntryStoresMinusOneAndTheEngineFindsALineItself) {
    EXPECT_EQ(Run(-1, win::IDOK), win::IDOK);
    EXPECT_EQ(StoredId(), "-1");
    EXPECT_EQ(tapi->deviceId, -1);  // still unconfigured
    // The -1 stays as the configured id even though a line is open, so `deviceId` alone does not
    // tell whether the engine has one.
    EXPECT_NE(tapi->hLine, 0u);     // the scan opened a line
}

TEST_F(DeviceSelectDlgTest, WithTheStoreClosedNothingIsStoredButTheEngineRestartsOnTheDevice) {
    // With the store closed the choice cannot reach the engine through the "ID" setting, yet entry
    // 0 must still arrive there as device 1.
    Settings().settingsOpen = 0;
    EXPECT_EQ(Run(0, win::IDOK), win::IDOK);
    EXPECT_EQ(store_.saves, 0);
    EXPECT_EQ(tapi->deviceId, 1);
    EXPECT_TRUE(sim->IsOpen(1));
}

TEST_F(DeviceSelectDlgTest, CancelTouchesNeitherTheSettingNorTheLine) {
    // Written straight into the map, so `saves` stays 0. The test then picks entry 1, which is
    // device 2, so a store on Cancel would change this "1" to "2".
    store_.values["TESTER/ID"] = "1";
    line::HLINE before = tapi->hLine;
    int device = tapi->deviceId;
    EXPECT_EQ(Run(1, win::IDCANCEL), win::IDCANCEL);
    EXPECT_EQ(store_.saves, 0);
    EXPECT_EQ(StoredId(), "1");
    EXPECT_EQ(tapi->hLine, before);
    EXPECT_EQ(tapi->deviceId, device);
    // An unchanged device id would not rule out a restart on the same device, so the handle and
    // the trace are checked as well.
    EXPECT_FALSE(trace->Contains("g_hLineApp=Null\n"));
}

TEST_F(DeviceSelectDlgTest, PropertiesFailureIsShownAndTheDialogStaysOpen) {
    // Entry 0 is device 1, whose configuration dialog fails; device 0's
    // would have opened. With nothing selected there is no device at all.
    for (int pick : {0, -1}) {
        SCOPED_TRACE(pick);
        // The expected box is queued before the dialog runs, once per pass, and Done() below
        // confirms that it was shown.
        boxes->Expect(kPropertiesFailed, win::IDOK, "Quillmont Dialer", win::MB_OK);
        CDeviceSelectDlg dlg(tapi.get());
        dialogs->Expect(IDD_DEVICE_SELECT, win::IDCANCEL, [&](ui::Dialog& d) {
            if (pick >= 0) d.Item<ui::ComboBox>(CDeviceSelectDlg::IDC_DEVICE)->UserSelect(pick);
            d.PressButton(CDeviceSelectDlg::IDC_PROPERTIES);
            // Checked inside the script, before its closing Cancel is pressed, so it shows that
            // the failed Properties call did not end the dialog.
            EXPECT_FALSE(d.Ended());
        });
        EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
        EXPECT_TRUE(boxes->Done());
    }
    EXPECT_EQ(store_.saves, 0);
}

}  // namespace
