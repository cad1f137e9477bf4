// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of the client library: the data directory, database names, the
// service configuration, time-outs, password hashing and the log-ins
// verified so far.
#include <pthread.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/files/config_file.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/backend.h"
#include "platform/sqlclient/sqlclient_testing.h"

namespace sqlclient {
namespace {

// Answers what the cursors and backends ask about configuration, and spares a repeated log-in the
// slow password check. Values set by the program win over environment variables, which win over
// built-in defaults; settingsMutex guards the program's values. Service files are read afresh for
// each lookup. Verified log-ins are remembered as keyed digests, and one worker thread at a time
// can verify a log-in before its connect: StartVerifyAhead starts it, and AwaitVerifyAhead or
// EndVerifyAhead joins it.
std::mutex settingsMutex;
std::string dataDirectoryOverride;
std::optional<HashStrength> hashStrength;
std::optional<detail::Timeouts> timeouts;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Takes whole numbers from 1 to 3600000 and gives the fallback for the rest: "250" is 250, but
// "0", "250ms" and an empty value give the fallback. Overflow is caught as well, because strtol
// then returns a limit outside the range.
int EnvInt(const char* name, int fallback) {
    std::string v = Env(name);
    if (v.empty()) return fallback;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 3600 * 1000) return fallback;
    return static_cast<int>(n);
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads the sections of one file, in order; a missing file has none, nor
// one the configuration files' reader refuses (traced).
void ReadServiceFile(const std::string& path, std::vector<detail::ServiceEntry>* out) {
    files::ConfigText file;
    const files::ConfigRead read = files::ReadConfigFile(path, &file);
    if (read != files::ConfigRead::kRead) {
        if (read != files::ConfigRead::kMissing)
            DbTrace(("database config: " + files::ConfigProblem(path, read) + "; not used\n").c_str());
        return;
    }
    detail::ParseServiceText(file.text, out);
}

}  // namespace

// Appends to what is there, so the entries of several files keep their order. Lines before the
// first section, lines without "=" and unknown keys are passed over; a key given twice keeps its
// last value. "Port = 5432" under "[Sales]" sets port to "5432" in the entry named "Sales".
void detail::ParseServiceText(const std::string& text, std::vector<ServiceEntry>* out) {
    std::istringstream in(text);
    std::string line;
    ServiceEntry* current = nullptr;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            out->push_back({});
            // Points into the vector, so it must be set again after a push_back, which may move
            // the entries.
            current = &out->back();
            current->name = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        std::size_t eq = line.find('=');
        if (current == nullptr || eq == std::string::npos) continue;
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (key == "backend")
            current->backend = Lower(value);
        else if (key == "host")
            current->host = value;
        else if (key == "port")
            current->port = value;
        else if (key == "dbname")
            current->dbname = value;
        else if (key == "user")
            current->user = value;
        else if (key == "passfile")
            current->passfile = value;
    }
}

namespace {

// The order decides who wins: FindService takes the first match, so a user's own section hides one
// of the same name under /etc. QD_DATABASES_CONF replaces the whole list.
std::vector<std::string> ServiceFiles() {
    std::string single = Env("QD_DATABASES_CONF");
    if (!single.empty()) return {single};
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !Env("HOME").empty()) config = Env("HOME") + "/.config";
    std::vector<std::string> files;
    if (!config.empty()) files.push_back(config + "/quillmont/databases.conf");
    files.push_back("/etc/quillmont/databases.conf");
    return files;
}

}  // namespace

namespace {
std::atomic<DbTraceSink> traceSink{nullptr};
}  // namespace

void DbSetTraceSink(DbTraceSink sink) { traceSink.store(sink); }

void DbTrace(const char* text) {
    if (text == nullptr) return;
    // Loaded once into a local, so a sink taken away by another thread between the test and the
    // call cannot turn it into a null call.
    if (const DbTraceSink sink = traceSink.load()) {
        sink(text);
        return;
    }
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Letters, digits, "_", "-" and single dots pass, so "sales-2.old" is valid while ".old", "a..b"
// and "a/b" are not. Without a slash the name cannot lead DatabaseFilePath out of the data
// directory.
bool IsValidDatabaseName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDatabaseNameLength || name[0] == '.') return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

void SetDataDirectory(const std::string& directory) {
    std::lock_guard lock(settingsMutex);
    dataDirectoryOverride = directory;
}

// Tries the override, QD_DATA_DIR and XDG_DATA_HOME in turn, then falls back on HOME. Setting an
// empty directory with SetDataDirectory therefore brings the environment back. QD_DATA_DIR is
// taken as it stands, while the XDG folder gets "/quillmont" added.
std::string DataDirectory() {
    {
        std::lock_guard lock(settingsMutex);
        if (!dataDirectoryOverride.empty()) return dataDirectoryOverride;
    }
    std::string dir = Env("QD_DATA_DIR");
    if (!dir.empty()) return dir;
    std::string data = Env("XDG_DATA_HOME");
    if (!data.empty()) return data + "/quillmont";
    return Env("HOME") + "/.local/share/quillmont";
}

// True when the folder's mode leaves nothing to group and others, or when there is no folder yet;
// it is not created here. The reason is written only with false. Mode 0755 has the bits 055 for
// others, so it is changed to 0700.
bool MakeDataDirectoryPrivate(std::string* why) {
    constexpr mode_t kOthers = 077;
    constexpr mode_t kOwner = 0700;
    constexpr mode_t kAllModeBits = 07777;
    const std::string dir = DataDirectory();
    struct stat folder {};
    if (::stat(dir.c_str(), &folder) != 0) {
        if (errno == ENOENT) return true;
        *why = "The data folder " + dir + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        *why = "The data folder " + dir + " is not a folder.";
        return false;
    }
    // Checked before the mode, since the owner of a folder can open it again whatever bits are
    // cleared here.
    if (folder.st_uid != ::geteuid()) {
        *why = "The data folder " + dir + " belongs to another user.";
        return false;
    }
    if ((folder.st_mode & kOthers) == 0) return true;
    if (::chmod(dir.c_str(), folder.st_mode & kOwner) == 0) return true;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(folder.st_mode & kAllModeBits));
    *why = "The data folder " + dir + " is open to other users (mode " + mode +
           ") and cannot be made private: " + std::strerror(errno) + ".";
    return false;
}

// An invalid name gives an empty path, which the caller has to test for. Lower case makes "Sales"
// and "SALES" the same file, sales.db.
std::string DatabaseFilePath(const std::string& name) {
    if (!IsValidDatabaseName(name)) return {};
    return DataDirectory() + "/" + detail::Lower(name) + ".db";
}

void SetHashStrength(HashStrength strength) {
    std::lock_guard lock(settingsMutex);
    hashStrength = strength;
}

void SetTimeouts(int lockWaitMs, int statementMs, int connectMs) {
    std::lock_guard lock(settingsMutex);
    timeouts = detail::Timeouts{lockWaitMs, statementMs, connectMs};
}

namespace detail {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The search goes on behind the eight stars just written; otherwise a secret such as "*" would be
// found again in its own mask without end. An empty secret would match everywhere, so it returns
// first.
std::string Scrub(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8)) {
        text.replace(at, secret.size(), "********");
    }
    return text;
}

namespace {
thread_local int waitCapMs = 0;
}  // namespace

// Caps nest: the destructor puts back the value found here. A wait of 0 or less leaves an outer
// cap in force, and a positive one replaces it even when longer.
WaitCap::WaitCap(int ms) : saved_(waitCapMs) {
    if (ms > 0) waitCapMs = ms;
}
WaitCap::~WaitCap() { waitCapMs = saved_; }

Timeouts ConfiguredTimeouts() {
    std::lock_guard lock(settingsMutex);
    if (timeouts) return *timeouts;
    return {EnvInt("QD_LOCK_TIMEOUT_MS", 3000), EnvInt("QD_STATEMENT_TIMEOUT_MS", 30000),
            EnvInt("QD_CONNECT_TIMEOUT_MS", 10000)};
}

// The lock wait is left uncapped. With a cap of 5000 the defaults of 3000, 30000 and 10000 become
// 3000, 5000 and 5000.
Timeouts CurrentTimeouts() {
    Timeouts t = ConfiguredTimeouts();
    if (waitCapMs > 0) {
        t.statementMs = std::min(t.statementMs, waitCapMs);
        t.connectMs = std::min(t.connectMs, waitCapMs);
    }
    return t;
}

// The cap is applied once more after the grace is added, so that the grace cannot lengthen a
// capped wait: a cap of 5000 answers 5000.
int AnswerWaitMs() {
    const int configured = CurrentTimeouts().statementMs + kClientGraceMs;
    return waitCapMs > 0 ? std::min(configured, waitCapMs) : configured;
}

std::vector<ServiceEntry> AllServices() {
    std::vector<ServiceEntry> all;
    for (const std::string& file : ServiceFiles()) ReadServiceFile(file, &all);
    return all;
}

// False has two meanings, told apart by the failure: an untouched status means that no section has
// the name, kDbConfigError that its section is unusable. The first section of the name decides,
// without regard to case; a later one is not tried even if the first is refused.
bool FindService(const std::string& name, ServiceEntry* entry, Failure* failure) {
    for (ServiceEntry& s : AllServices()) {
        if (Lower(s.name) != Lower(name)) continue;
        if (s.backend != "postgresql" && s.backend != "sqlite") {
            failure->status = kDbConfigError;
            failure->message = "database " + s.name + ": unknown backend \"" + s.backend + "\"";
            return false;
        }
        if (s.name.size() > kMaxDatabaseNameLength) {
            failure->status = kDbConfigError;
            failure->message = "database " + s.name + ": the name is longer than " +
                               std::to_string(kMaxDatabaseNameLength) + " characters";
            return false;
        }
        if (s.dbname.empty()) s.dbname = s.name;
        *entry = s;
        return true;
    }
    return false;
}

namespace {
// Initialised once for the process; sodium_init returns 1 when that had been done already, which
// counts as ready. Callers of Digest ask this first, since Digest does not.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

HashStrength CurrentStrength() {
    std::lock_guard lock(settingsMutex);
    if (hashStrength) return *hashStrength;
    return Env("QD_PWHASH") == "min" ? HashStrength::Minimum : HashStrength::Interactive;
}
}  // namespace

namespace {
struct Cost {
    unsigned long long ops;
    std::size_t mem;
};
Cost CurrentCost() {
    if (CurrentStrength() == HashStrength::Minimum) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {kPwhashOpsLimit, kPwhashMemLimit};
}

std::atomic<int> verifications{0};

std::mutex verifiedMutex;
std::vector<std::array<unsigned char, crypto_generichash_BYTES>> verifiedLogins;

// Made at the first log-in, random, never stored: the digests mean nothing
// outside this process.
const unsigned char* DigestKey() {
    static std::array<unsigned char, crypto_generichash_KEYBYTES> key = [] {
        std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
        randombytes_buf(k.data(), k.size());
        return k;
    }();
    return key.data();
}

// The stored hash is one of the parts, so once an account's hash changes, its earlier digests
// match no more. The lengths keep "ab" and "c" apart from "a" and "bc".
std::array<unsigned char, crypto_generichash_BYTES> Digest(const std::string& file, const std::string& user,
                                                           const std::string& password, const std::string& hash) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, DigestKey(), crypto_generichash_KEYBYTES, crypto_generichash_BYTES);
    for (const std::string* part : {&file, &user, &password, &hash}) {
        // Each part with its length, so that no two log-ins run together alike.
        const std::uint64_t length = part->size();
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&length), sizeof length);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part->data()), part->size());
    }
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash_final(&state, out.data(), out.size());
    sodium_memzero(&state, sizeof state);
    return out;
}
}  // namespace

// The result is one text holding the algorithm, salt, cost and digest, which is all VerifyPassword
// needs. On failure, such as too little memory for the cost, the caller's hash keeps its old
// value.
bool HashPassword(const std::string& password, std::string* hash) {
    if (!SodiumReady()) return false;
    const Cost cost = CurrentCost();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.ops, cost.mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return false;
    }
    *hash = out;
    return true;
}

// The cost is read from the hash itself, so hashes made at either strength verify whatever the
// current setting is.
bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (!SodiumReady()) return false;
    ++verifications;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool NeedsRehash(const std::string& hash) {
    // Only the interactive strength replaces a stored hash: the minimum,
    // which only the tests choose, must never weaken an account's hash.
    if (!SodiumReady() || CurrentStrength() != HashStrength::Interactive) return false;
    const Cost cost = CurrentCost();
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost.ops, cost.mem) != 0;
}

bool AlreadyVerified(const std::string& file, const std::string& user, const std::string& password,
                     const std::string& hash) {
    if (!SodiumReady()) return false;
    const auto digest = Digest(file, user, password, hash);
    std::lock_guard lock(verifiedMutex);
    for (const auto& known : verifiedLogins) {
        if (sodium_memcmp(known.data(), digest.data(), digest.size()) == 0) return true;
    }
    return false;
}

// To be called only after the password was accepted: AlreadyVerified takes a digest found here as
// proof.
void RememberVerified(const std::string& file, const std::string& user, const std::string& password,
                      const std::string& hash) {
    if (!SodiumReady()) return;
    const auto digest = Digest(file, user, password, hash);
    std::lock_guard lock(verifiedMutex);
    // A handful of log-ins per run; the oldest goes should there be many.
    if (verifiedLogins.size() >= 64) verifiedLogins.erase(verifiedLogins.begin());
    verifiedLogins.push_back(digest);
}

namespace {
// The hash an unknown user's password is checked against.
std::string burnHash;
std::once_flag burnOnce;
}  // namespace

void BurnVerify(const std::string& password) {
    // An unknown user costs as much as a wrong password.
    std::call_once(burnOnce, [] { HashPassword("not-a-password", &burnHash); });
    if (!burnHash.empty()) VerifyPassword(burnHash, password);
}

namespace {

// A log-in being verified ahead of its connect, on a worker thread. Known
// only by a keyed digest of its database name, user and password, compared
// as a connect compares them (the name without regard to case, the user in
// upper case).
struct Ahead {
    std::mutex mutex;
    std::condition_variable changed;
    pthread_t worker{};
    bool started = false;  // a worker to join
    bool running = false;  // its verify is not done yet
    bool held = false;     // test hook: workers wait before verifying
    std::array<unsigned char, crypto_generichash_BYTES> key{};
    ~Ahead();
};

// Defined after everything a worker reads in this file, so that at process
// end it goes first: its worker is joined before any of that is destroyed.
Ahead ahead;

// The worker's own copy of the log-in, its password wiped when it goes.
struct AheadJob {
    Login login;
    ~AheadJob() { sodium_memzero(login.password.data(), login.password.size()); }
};

std::array<unsigned char, crypto_generichash_BYTES> AheadKey(const Login& login) {
    return Digest(Lower(login.database), Upper(login.user), login.password, std::string());
}

// Waits out the test hold, verifies without the mutex, then reports itself done. StartVerifyAhead
// holds the mutex while it creates the thread, so the first lock here also makes sure that the
// worker's fields are set.
void* RunAhead(void* arg) {
    std::unique_ptr<AheadJob> job(static_cast<AheadJob*>(arg));
    {
        std::unique_lock lock(ahead.mutex);
        ahead.changed.wait(lock, [] { return !ahead.held; });
    }
    VerifyLoginAhead(&job->login);
    // Wipes the password before `running` turns false, so it is gone by the time a waiter goes on.
    job.reset();
    {
        std::lock_guard lock(ahead.mutex);
        ahead.running = false;
    }
    ahead.changed.notify_all();
    return nullptr;
}

// Takes the worker to join, once its verify is done; false when there is none.
bool TakeFinishedWorker(std::unique_lock<std::mutex>& lock, pthread_t* worker) {
    ahead.changed.wait(lock, [] { return !ahead.running; });
    if (!ahead.started) return false;
    // Cleared under the mutex, so just one of several waiters gets the thread to join; joining the
    // same thread twice is undefined.
    ahead.started = false;
    *worker = ahead.worker;
    return true;
}

// A worker still held would never finish, and the join would hang, so the hold is lifted first.
Ahead::~Ahead() {
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    changed.notify_all();
    EndVerifyAhead();
}

}  // namespace

// Waits for an earlier worker to finish, then hands a new one its own copy of the log-in. False
// means that no worker was started for this log-in, and its connect then does the whole check.
bool StartVerifyAhead(const Login& login) {
    if (!SodiumReady()) return false;
    EndVerifyAhead();  // one at a time
    auto job = std::make_unique<AheadJob>();
    job->login.database = login.database;
    job->login.user = login.user;
    job->login.password = login.password;
    const auto key = AheadKey(job->login);
    std::lock_guard lock(ahead.mutex);
    // Another thread started one meanwhile: this log-in's connect checks it.
    if (ahead.started) return false;
    ahead.key = key;
    // Set before the thread exists, and taken back if it cannot be created; left true, it would
    // keep TakeFinishedWorker waiting for ever.
    ahead.running = true;
    if (::pthread_create(&ahead.worker, nullptr, RunAhead, job.get()) != 0) {
        ahead.running = false;
        return false;
    }
    job.release();  // the worker's now
    ahead.started = true;
    return true;
}

// Returns at once unless the current worker is checking this same log-in. It reports no outcome;
// the connect makes its own check afterwards.
void AwaitVerifyAhead(const Login& login) {
    if (!SodiumReady()) return;
    const auto key = AheadKey(login);
    pthread_t worker;
    {
        std::unique_lock lock(ahead.mutex);
        if (!ahead.started || sodium_memcmp(ahead.key.data(), key.data(), key.size()) != 0) return;
        if (!TakeFinishedWorker(lock, &worker)) return;  // another connect joined it
    }
    ::pthread_join(worker, nullptr);
}

void EndVerifyAhead() {
    pthread_t worker;
    {
        std::unique_lock lock(ahead.mutex);
        if (!TakeFinishedWorker(lock, &worker)) return;
    }
    ::pthread_join(worker, nullptr);
}

}  // namespace detail

int PasswordVerifications() { return detail::verifications.load(); }

void FinishVerifyAhead() { detail::EndVerifyAhead(); }

// While the hold lasts, AwaitVerifyAhead and EndVerifyAhead block on a held worker, so it must be
// lifted first or by another thread. A worker already past its wait is not stopped.
void HoldVerifyAhead(bool hold) {
    {
        std::lock_guard lock(detail::ahead.mutex);
        detail::ahead.held = hold;
    }
    detail::ahead.changed.notify_all();
}

}  // namespace sqlclient
