// SPDX-License-Identifier: GPL-3.0-or-later
// Administration of the client library's databases, and its settings:
// where the SQLite files live, the staff accounts held in each file, the
// lock and statement time-outs. Used by the administration
// tool and by tests; the dialer itself needs only sqlclient.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sqlclient/sqlclient.h"

namespace sqlclient {

// --- Where databases are --------------------------------------------------
//
// A SQLite database name is a plain file name (letters, digits, "_", "-",
// "."; no leading "."; no ".."; at most kMaxDatabaseNameLength characters,
// as a log-in's database field holds them), compared without
// regard to case: the file is the lower-case name with ".db" in the data
// directory. The data directory is, in this order: the one set by
// SetDataDirectory, $QD_DATA_DIR, $XDG_DATA_HOME/quillmont,
// ~/.local/share/quillmont.
//
// The service configuration says which database names go to PostgreSQL:
// $QD_DATABASES_CONF if set (that file only), else ~/.config/quillmont/
// databases.conf ($XDG_CONFIG_HOME) and /etc/quillmont/databases.conf, the
// per-user entry of a name winning. Sections, names compared without regard
// to case:
//     [sales]
//     backend=postgresql     (or sqlite)
//     host=db.example.org    (or a socket directory)
//     port=5432
//     dbname=quillmont       (default: the section name)
//     user=...               (DbListDatabases only; log-ins bring their own)
//     passfile=...           (DbListDatabases only; a password file)
// A name no section lists is a SQLite file. A server name given to
// DbListDatabases is a postgresql section's name.

// The one length rule of database names (SQLite files, PostgreSQL
// databases made by the administration tool, and the service names of the
// configuration): the product's log-in record holds 31 characters of a
// database name, and the settings store opens only for a log-in that fits.
inline constexpr std::size_t kMaxDatabaseNameLength = 31;
bool IsValidDatabaseName(const std::string& name);
// What a valid name is, for messages.
inline constexpr const char* kDatabaseNameRule = "letters, digits, \"_\", \"-\", \".\"; at most 31 characters";
void SetDataDirectory(const std::string& directory);  // empty: back to the environment
std::string DataDirectory();
// The data folder holds the staff accounts' hashes, the call logs and the
// rows waiting to be logged: only its owner may reach into it. An existing
// folder open to others is made private (its group and other permissions
// go); one that is missing is fine (it is made private when it is made).
// False, with a message for the user naming the folder in *why, when it is
// not a folder, is another user's, or cannot be made private.
bool MakeDataDirectoryPrivate(std::string* why);
// The file of a database name; empty when the name is not valid.
std::string DatabaseFilePath(const std::string& name);

// --- SQLite files and their staff accounts --------------------------------
//
// Accounts live in the table staff_accounts(username primary key, pwhash) of
// each file. User names are kept in upper case and matched without regard
// to case; passwords are matched exactly, so store the password in the form
// the dialer sends (its cursor sends the log-in in upper case). PostgreSQL
// log-ins go to the role of the lower-case user name, with the password as
// sent.

// Creates the data directory (0700) if needed, or makes an existing one
// private (kDbIoError when it cannot), and a new file (0600) with the
// accounts table. kDbDatabaseExists when the file is there already. A create
// that fails (a full disk) removes the file and its journals again.
[[nodiscard]] DbStatus CreateDatabase(const std::string& name);
// Staff account names, the one rule for the library and the administration
// tool: a letter, then letters, digits or "_", 2 to 31 characters in all
// (ASCII only: the dialer sends the name in upper case, and a log-in's
// fields are separated by "/" and blanks).
bool IsValidAccountName(const std::string& name);
// kDbAccountExists, kDbBadArgument for a user name out of the rule above or
// an empty password.
[[nodiscard]] DbStatus AddAccount(const std::string& database, const std::string& user, const std::string& password);
[[nodiscard]] DbStatus RemoveAccount(const std::string& database, const std::string& user);
// The upper-case user names of a file.
[[nodiscard]] DbStatus ListAccounts(const std::string& database, std::vector<std::string>* users);

// Password hashes are Argon2id. Interactive (the default) uses the
// parameters recommended for interactive log-ins: 19 MiB, 2 passes, 1 lane.
// Minimum is the library minimum, which keeps tests fast; $QD_PWHASH=min
// selects it too. A hash made with other parameters is still accepted, and
// replaced by an interactive one after a successful log-in (never at the
// minimum strength, which would weaken it).
//
// A log-in is verified once per process: a later connection with the same
// database, user and password (and the same stored hash) skips the hash
// check. Only a keyed digest of the verified log-ins is kept, with a random
// key made at start, never a password.
inline constexpr unsigned long long kPwhashOpsLimit = 2;
inline constexpr std::size_t kPwhashMemLimit = 19u * 1024u * 1024u;
enum class HashStrength { Interactive, Minimum };
void SetHashStrength(HashStrength strength);

// --- Time-outs -------------------------------------------------------------
//
// lockWaitMs: how long a statement waits for a record another connection
// holds before failing with 1801. statementMs: how long a statement may run
// before failing with 1805. Both apply to connections made afterwards;
// defaults 3000 and 30000, also from $QD_LOCK_TIMEOUT_MS and
// $QD_STATEMENT_TIMEOUT_MS. On PostgreSQL they are lock_timeout (55P03,
// like deadlocks 40P01 and serialization failures 40001: 1801) and
// statement_timeout (57014: 1805). On SQLite the lock wait is the busy
// time-out: a statement that writes (or a commit) still kept from the file
// after it, or a write whose snapshot another connection's commit overtook,
// is 1801; a read-only statement still kept out after it, and any statement
// interrupted for running past statementMs, is 1805. A commit that fails
// with 1801 keeps its transaction, so it can be retried.
//
// connectMs (default 10000, also $QD_CONNECT_TIMEOUT_MS) bounds making a
// PostgreSQL connection. The client keeps deadlines of its own as well, for
// a server that no longer answers at all (stopped, or cut off by the
// network): a statement or commit whose answer has not come statementMs
// plus one second after it was sent is cancelled, gives 1805, and its
// connection is dropped; TCP keepalives and a user time-out end a dead
// connection in the same bound.
//
// A connection found lost (the server restarted, the backend was killed, a
// statement given up as above) is made again once with the cursor's own
// log-in before a statement outside a transaction is given up; the
// statement then runs on the new connection. Work of an open transaction is
// gone with its connection: that statement (or commit) fails with 3006, and
// the next one reconnects.
void SetTimeouts(int lockWaitMs, int statementMs, int connectMs = 10000);

}  // namespace sqlclient
