// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the sibling libraries and opening the per-user settings store
// through them. Both work on the settings session's entry points, log-in
// record and flags (settings_session.h), which the application object holds.
#pragma once

#include <string>
#include <vector>

// Shown once at start-up when the sibling libraries (or one of their entry
// points) are missing.
inline constexpr const char* kSettingsStoreUnavailable =
    "The settings store is unavailable: its libraries are missing or damaged, so your settings and speed "
    "dials can be neither read nor kept.";

// Shown when the settings store cannot be opened because a piece of the
// log-in does not fit the product's log-in record.
inline constexpr const char* kLogInTooLongForSettings =
    "The settings store cannot be opened for this log-in: its database name, user name or password is longer "
    "than 31 characters, so your settings and speed dials can be neither read nor kept.";

// File names of the two sibling libraries.
inline constexpr const char* kSettingsLibraryName = "libqmparse.so";
inline constexpr const char* kSecurityLibraryName = "libqmsec.so";

// The folders searched for the sibling libraries, in order: the one named by
// QD_SIBLING_DIR when it is set (then that one only), else the folder of the
// running program and the folder "siblings" beside it.
std::vector<std::string> SiblingLibraryFolders();

// Loads both libraries and takes their entry points into Settings().settingsApi;
// entry points found before a failure stay set, and the libraries are never
// unloaded. Stores the result in Settings().librariesLoaded and returns it:
// 1 when the settings library has all five entry points and the security
// library its GetLoginInfo; else 0.
unsigned char LoadSiblingLibraries();

// Opens the settings store for the database log-in the frame holds (its
// cursor's database, user and password): when the log-in record names no
// server yet, the record takes the log-in and the configured server name;
// then QMParseLogin opens the store. Sets Settings().settingsOpen to 1 when the
// store opened and returns the flag. Nothing is opened without the libraries,
// without a server name, or for a log-in text too long for its field.
unsigned char OpenSettingsStore(const char* database, const char* user, const char* password);
// Whether each piece of a log-in fits its field of the log-in record.
bool LogInFitsRecord(const char* database, const char* user, const char* password);

// Opens the store again for another log-in (a log-in switch, whose client
// shutdown ended the store's connection): the record takes that database,
// user and password and keeps its server name (asked for when it has none).
// Sets Settings().settingsOpen and returns it; a log-in text too long for its
// field leaves the record as it was and the store closed.
unsigned char ReopenSettingsStore(const char* database, const char* user, const char* password);

// Closes the store at the close command, when it was opened.
void CloseSettingsStore();
