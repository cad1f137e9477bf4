// SPDX-License-Identifier: GPL-3.0-or-later
// What the device and configuration dialogs' tests put in place of the
// user's own: the simulator's devices from a file of the test's, and a
// settings store of the test's behind the settings library's entry points.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/line/line.h"
#include "settings/settings_session.h"
#include "tests/support/temp_folder.h"

namespace qdtest {

// The simulator's devices as a device file gives them ("[device]"
// sections), the simulator off the bus and chosen as the line provider.
// Going, it takes the file away again.
class SimDeviceFile {
public:
    SimDeviceFile(const std::string& name, const std::string& sections)
        : folder_(name), path_(folder_ / "devices.conf") {
        std::ofstream(path_) << sections;
        ::setenv("QD_LINE_SIM_BUS", "0", 1);
        ::setenv("QD_LINE_SIM_CONFIG", path_.c_str(), 1);
    }
    ~SimDeviceFile() { ::unsetenv("QD_LINE_SIM_CONFIG"); }
    SimDeviceFile(const SimDeviceFile&) = delete;
    SimDeviceFile& operator=(const SimDeviceFile&) = delete;
    bool Select() const { return line::SelectProvider("sim"); }

private:
    TempFolder folder_;
    std::filesystem::path path_;
};

// The settings library open for user, its reads and saves going to the
// test's functions; going, it puts back what was there and forgets the
// log-in.
class SettingsStandIn {
public:
    SettingsStandIn(GetQMSettingFromDBIntFn getInt, GetQMSettingFromDBFn getText, SaveQMSettingToDBFn save,
                    const std::string& user)
        : savedApi_(Settings().settingsApi), savedOpen_(Settings().settingsOpen) {
        Settings().settingsApi.GetQMSettingFromDBInt = getInt;
        Settings().settingsApi.GetQMSettingFromDB = getText;
        Settings().settingsApi.SaveQMSettingToDB = save;
        Settings().settingsOpen = 1;
        std::snprintf(Settings().loginRecord + kLoginUser, kLoginFieldSize, "%s", user.c_str());
    }
    ~SettingsStandIn() {
        Settings().settingsApi = savedApi_;
        Settings().settingsOpen = savedOpen_;
        std::memset(Settings().loginRecord, 0, sizeof Settings().loginRecord);
    }
    SettingsStandIn(const SettingsStandIn&) = delete;
    SettingsStandIn& operator=(const SettingsStandIn&) = delete;

private:
    SettingsApi savedApi_;
    unsigned char savedOpen_;
};

}  // namespace qdtest
