// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in settings library for the loader tests. Built in variants: with
// FAKE_NO_PARSE_LOGIN it lacks QMParseLogin. It remembers the last log-in
// record it was given, and opens the store for any record naming a user.
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char lastRecord[128];
int parseLoginCalls = 0;
}  // namespace

FAKE_EXPORT int GetQMSettingFromDBInt(const char*, const char*, int defaultValue) { return defaultValue; }
FAKE_EXPORT int GetQMSettingFromDB(const char*, const char*, const char*, char* buffer, int size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 1;
}
FAKE_EXPORT int SaveQMSettingToDB(const char*, const char*, const char*) { return 0; }
#ifndef FAKE_NO_PARSE_LOGIN
FAKE_EXPORT int QMParseLogin(char* record) {
    ++parseLoginCalls;
    std::memcpy(lastRecord, record, sizeof lastRecord);
    return record[64] != '\0' ? 0 : 1;
}
#endif
FAKE_EXPORT int CloseQMParseDLL(void) { return 0; }

FAKE_EXPORT const char* FakeLastLoginRecord() { return lastRecord; }
FAKE_EXPORT int FakeParseLoginCalls() { return parseLoginCalls; }
