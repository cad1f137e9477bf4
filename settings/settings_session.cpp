// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_session.h"

namespace {

SettingsSession* g_session = nullptr;

SettingsSession& BuiltIn() {
    static SettingsSession session;
    return session;
}

}  // namespace

SettingsSession& Settings() { return g_session ? *g_session : BuiltIn(); }

// Only the pointer is kept, so the caller's session must outlive its use here or be replaced
// first.
void SetSettingsSession(SettingsSession* session) { g_session = session; }
