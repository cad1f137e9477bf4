// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in security library for the loader tests. Variants: without
// GetLoginInfo (FAKE_NO_LOGIN_INFO), without GetServerNameFromRegistry
// (FAKE_NO_SERVER_NAME), GetLoginInfo answering FAKE_LOGIN_INFO_RESULT, and
// GetServerNameFromRegistry answering FAKE_SERVER_NAME_RESULT.
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FAKE_LOGIN_INFO_RESULT
#define FAKE_LOGIN_INFO_RESULT 0
#endif
#ifndef FAKE_SERVER_NAME_RESULT
#define FAKE_SERVER_NAME_RESULT 1
#endif

namespace {
int loginInfoCalls = 0;
}  // namespace

#ifndef FAKE_NO_LOGIN_INFO
FAKE_EXPORT unsigned char GetLoginInfo(char*) {
    ++loginInfoCalls;
    return FAKE_LOGIN_INFO_RESULT;
}
#endif
#ifndef FAKE_NO_SERVER_NAME
FAKE_EXPORT unsigned char GetServerNameFromRegistry(char* record) {
    if (FAKE_SERVER_NAME_RESULT != 0) std::strcpy(record, "fakeserver");
    return FAKE_SERVER_NAME_RESULT;
}
#endif

FAKE_EXPORT int FakeLoginInfoCalls() { return loginInfoCalls; }
