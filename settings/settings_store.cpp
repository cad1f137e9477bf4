// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/sqlclient/admin.h"
#include "platform/win/win_module.h"
#include "platform/win/win_trace.h"
#include "settings/settings_session.h"

namespace {

// The library of that file name from the first folder that holds it; null,
// traced, when none does or it does not load. The sibling libraries stay
// loaded for the whole run (their entry points live in the application
// object), so the handle is never closed.
void* OpenSibling(const char* fileName) {
    std::string searched;
    for (const std::string& folder : SiblingLibraryFolders()) {
        const std::string path = folder + "/" + fileName;
        if (::access(path.c_str(), F_OK) != 0) {
            searched += (searched.empty() ? "" : ", ") + folder;
            continue;
        }
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            win::TraceF("Sibling library %s cannot be loaded: %s\n", path.c_str(), why ? why : "unknown error");
        }
        return library;
    }
    win::TraceF("Sibling library %s not found in %s.\n", fileName, searched.empty() ? "no folder" : searched.c_str());
    return nullptr;
}

// An entry point of a library; null, traced, when the library lacks it.
template <typename Fn>
Fn Take(void* library, const char* fileName, const char* name) {
    Fn entry = reinterpret_cast<Fn>(::dlsym(library, name));
    if (entry == nullptr) win::TraceF("Sibling library %s has no entry point %s.\n", fileName, name);
    return entry;
}

// Copies a log-in text into its record field; false, leaving the field
// alone, when it does not fit (a cut user name could name another user).
bool PutField(char* record, std::size_t offset, const char* text) {
    if (text == nullptr) text = "";
    const std::size_t length = strnlen(text, kLoginFieldSize);
    if (length >= kLoginFieldSize) return false;
    std::memset(record + offset, 0, kLoginFieldSize);
    std::memcpy(record + offset, text, length);
    return true;
}

// The administration tool and the client library refuse a database name
// that the record could not hold.
static_assert(sqlclient::kMaxDatabaseNameLength == kLoginFieldSize - 1);

// Clears a copy of the log-in record, which holds a password.
void WipeRecord(char* record) { ::explicit_bzero(record, kLoginRecordSize); }

}  // namespace

std::vector<std::string> SiblingLibraryFolders() {
    if (const char* named = std::getenv("QD_SIBLING_DIR"); named != nullptr && named[0] != '\0') return {named};
    const std::string program = win::ProgramFolder();
    if (program.empty()) return {};
    return {program, program + "/siblings"};
}

unsigned char LoadSiblingLibraries() {
    SettingsApi& api = Settings().settingsApi;
    Settings().librariesLoaded = 0;
    // The first library or entry point missing is traced, once, and ends
    // the loading.
    void* settings = OpenSibling(kSettingsLibraryName);
    if (settings == nullptr) return 0;
    api.GetQMSettingFromDBInt = Take<GetQMSettingFromDBIntFn>(settings, kSettingsLibraryName, "GetQMSettingFromDBInt");
    if (api.GetQMSettingFromDBInt == nullptr) return 0;
    api.GetQMSettingFromDB = Take<GetQMSettingFromDBFn>(settings, kSettingsLibraryName, "GetQMSettingFromDB");
    if (api.GetQMSettingFromDB == nullptr) return 0;
    api.SaveQMSettingToDB = Take<SaveQMSettingToDBFn>(settings, kSettingsLibraryName, "SaveQMSettingToDB");
    if (api.SaveQMSettingToDB == nullptr) return 0;
    api.QMParseLogin = Take<QMParseLoginFn>(settings, kSettingsLibraryName, "QMParseLogin");
    if (api.QMParseLogin == nullptr) return 0;
    api.CloseQMParseDLL = Take<CloseQMParseDLLFn>(settings, kSettingsLibraryName, "CloseQMParseDLL");
    if (api.CloseQMParseDLL == nullptr) return 0;

    void* security = OpenSibling(kSecurityLibraryName);
    if (security == nullptr) return 0;
    api.GetLoginInfo = Take<GetLoginInfoFn>(security, kSecurityLibraryName, "GetLoginInfo");
    if (api.GetLoginInfo == nullptr) return 0;

    std::memset(Settings().loginRecord, 0, sizeof Settings().loginRecord);
    if (api.GetLoginInfo(Settings().loginRecord) == 0)
        api.GetServerNameFromRegistry =
            // This one may be missing: then no server name is configured.
            reinterpret_cast<GetServerNameFromRegistryFn>(::dlsym(security, "GetServerNameFromRegistry"));
    Settings().librariesLoaded = 1;
    return 1;
}

bool LogInFitsRecord(const char* database, const char* user, const char* password) {
    for (const char* text : {database, user, password}) {
        if (text != nullptr && strnlen(text, kLoginFieldSize) >= kLoginFieldSize) return false;
    }
    return true;
}

unsigned char OpenSettingsStore(const char* database, const char* user, const char* password) {
    const SettingsApi& api = Settings().settingsApi;
    char* record = Settings().loginRecord;
    if (Settings().librariesLoaded == 0) return Settings().settingsOpen;

    if (record[kLoginServer] == '\0') {
        if (api.GetLoginInfo == nullptr || api.GetLoginInfo(record) != 0 || api.GetServerNameFromRegistry == nullptr)
            return Settings().settingsOpen;
        if (!PutField(record, kLoginDatabase, database) || !PutField(record, kLoginUser, user) ||
            !PutField(record, kLoginPassword, password))
            return Settings().settingsOpen;
        if (api.GetServerNameFromRegistry(record) == 0) return Settings().settingsOpen;
    }
    if (api.QMParseLogin == nullptr) return Settings().settingsOpen;
    // The library closes a store it had open before it tries a new log-in,
    // so a failed attempt leaves no store open.
    Settings().settingsOpen = api.QMParseLogin(record) == 0 ? 1 : 0;
    return Settings().settingsOpen;
}

unsigned char ReopenSettingsStore(const char* database, const char* user, const char* password) {
    SettingsSession& session = Settings();
    if (session.librariesLoaded == 0 || session.settingsApi.QMParseLogin == nullptr) return session.settingsOpen;
    CloseSettingsStore();
    session.settingsOpen = 0;
    // The new log-in goes into a copy first: a piece that does not fit
    // leaves the record whole, never half of one log-in and half another.
    char record[kLoginRecordSize];
    std::memcpy(record, session.loginRecord, sizeof record);
    bool ready = PutField(record, kLoginDatabase, database) && PutField(record, kLoginUser, user) &&
                 PutField(record, kLoginPassword, password);
    if (ready && record[kLoginServer] == '\0')
        ready = session.settingsApi.GetServerNameFromRegistry != nullptr &&
                session.settingsApi.GetServerNameFromRegistry(record) != 0;
    if (ready) std::memcpy(session.loginRecord, record, sizeof record);
    WipeRecord(record);
    if (ready) session.settingsOpen = session.settingsApi.QMParseLogin(session.loginRecord) == 0 ? 1 : 0;
    return session.settingsOpen;
}

void CloseSettingsStore() {
    if (Settings().settingsOpen == 1 && Settings().settingsApi.CloseQMParseDLL != nullptr)
        Settings().settingsApi.CloseQMParseDLL();
}
