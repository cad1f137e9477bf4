// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "platform/sqlclient/admin.h"
#include "records/spool_testing.h"

namespace records {

namespace {

constexpr const char* kSpoolName = "calllog.spool";
constexpr const char* kLockName = "calllog.spool.lock";
constexpr const char* kRejectedName = "calllog.rejected";
constexpr int kFields = 12;
// A line written before rows had a call id lacks the last field.
constexpr int kFieldsWithoutCallId = 11;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kOthers = 077;  // the group's and other users' permissions
// The first byte of the line of a row that has been written, put there in
// place when the spool could not be rewritten without the row. A line
// otherwise begins with its id, of digits and "-".
constexpr char kWritten = '#';

// Test hooks (spool_testing.h).
int rewritesBeforeFault = 0;
int failingRewrites = 0;
std::function<void()> removeHook;
int failingAppends = 0;

bool RewriteFaultInjected() {
    if (failingRewrites == 0) return false;
    if (rewritesBeforeFault > 0) {
        --rewritesBeforeFault;
        return false;
    }
    --failingRewrites;
    return true;
}

// A file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Opens a file of the data folder. Without waiting: a FIFO or a device put
// in place of one of the spool's files must not hold the dialer (opening a
// FIFO waits for its other end, reading one for data). A symbolic link is
// not followed, and only a regular file of the user's own that nobody else
// may read or write is kept: anything else in the folder may have been put
// there by somebody else. The descriptor blocks again as a file's does; -1
// (errno ENOENT for a missing file, EPERM for one refused) otherwise.
int OpenPrivate(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0) return -1;
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & kOthers) != 0 ||
        status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Traces a file of the folder that is there but was refused or could not
// be opened.
void TraceUnusable(const std::string& path) {
    if (errno == ENOENT) return;
    win::TraceF("MF: %s is not a private file of the user; not used.\n", path.c_str());
}

std::string LockPath(const std::string& directory) { return (std::filesystem::path(directory) / kLockName).string(); }

// Makes the data folder, private to the user, when it is missing.
void MakeFolder(const std::string& directory) {
    std::error_code ec;
    if (std::filesystem::exists(directory, ec)) return;
    std::filesystem::create_directories(directory, ec);
    ::chmod(directory.c_str(), kPrivateFolder);
}

// Opens the lock file and waits for its lock: the descriptor, or -1.
int TakeLock(const std::string& path) {
    const int fd = OpenPrivate(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        TraceUnusable(path);
        return -1;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return fd;
    ::close(fd);
    return -1;
}

void ReleaseLock(int fd) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// The lock this thread holds through Spool::Hold: the lock file's path,
// its descriptor, and how many holders share it.
struct HeldLock {
    std::string path;
    int fd = -1;
    int holders = 0;
};
thread_local HeldLock held;

bool HeldHere(const std::string& path) { return held.holders > 0 && held.path == path; }

// Holds the spool's lock file while it lives. Inside a Spool::Hold of this
// thread it uses the lock held there: a second descriptor of the same file
// would wait for the first one's lock forever.
class Lock {
public:
    explicit Lock(const std::string& path) : heldHere_(HeldHere(path)), fd_(heldHere_ ? -1 : TakeLock(path)) {}
    ~Lock() {
        if (fd_ >= 0) ReleaseLock(fd_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool locked() const { return heldHere_ || fd_ >= 0; }

private:
    bool heldHere_;
    int fd_;
};

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

std::string Line(const std::string& id, const CallLogRow& r) {
    const std::string fields[kFields] = {id,
                                         r.database,
                                         r.staffRep,
                                         r.name,
                                         r.phnum,
                                         r.calldate,
                                         r.calltime,
                                         r.entityType,
                                         std::to_string(r.entityId),
                                         std::to_string(r.origin),
                                         std::to_string(r.calllen),
                                         r.callId};
    std::string line;
    for (int i = 0; i < kFields; ++i) {
        if (i > 0) line += '\t';
        line += Escape(fields[i]);
    }
    return line + "\n";
}

bool WholeNumber(const std::string& text, std::int64_t* out) {
    if (text.empty()) return false;
    for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    *out = LeadingNumber(text);
    return true;
}

bool ParseLine(const std::string& line, Spool::Entry* entry) {
    std::string fields[kFields];
    int n = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        if (n == kFields) return false;
        if (!Unescape(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at), &fields[n++]))
            return false;
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    if ((n != kFields && n != kFieldsWithoutCallId) || fields[0].empty()) return false;
    CallLogRow& r = entry->row;
    std::int64_t origin = 0;
    if (!WholeNumber(fields[8], &r.entityId) || !WholeNumber(fields[9], &origin) ||
        !WholeNumber(fields[10], &r.calllen))
        return false;
    entry->id = fields[0];
    r.database = fields[1];
    r.staffRep = fields[2];
    r.name = fields[3];
    r.phnum = fields[4];
    r.calldate = fields[5];
    r.calltime = fields[6];
    r.entityType = fields[7];
    r.origin = static_cast<int>(origin);
    // A row spooled without a call id takes its spool id, unique on this
    // machine and the same at every try.
    r.callId = n == kFields ? fields[11] : "spool-" + fields[0];
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Calls each(offset, line) for every whole line of the text; a last line
// without its line break (a write cut short) is left out.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        each(at, text.substr(at, end - at));
        at = end + 1;
    }
}

// A line of a row still to be written, read into entry.
bool WaitingRow(const std::string& line, Spool::Entry* entry) {
    return !line.empty() && line[0] != kWritten && ParseLine(line, entry);
}

// The spool file's text; empty when there is none. False when it is there
// but not the user's own private file (or cannot be read): its rows are
// not taken, and the file is left alone.
bool ReadAll(const std::string& path, std::string* text) {
    text->clear();
    Fd fd(OpenPrivate(path, O_RDONLY));
    if (!fd.ok()) {
        TraceUnusable(path);
        return errno == ENOENT;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void SyncFolder(const std::string& directory) {
    Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok()) ::fsync(fd.get());
}

// Replaces the spool file with the lines kept, or removes it when none
// are; false when it could not (no room for the new file, most likely).
bool Rewrite(const std::string& directory, const std::string& path, const std::string& kept) {
    if (RewriteFaultInjected()) return false;
    if (kept.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    // The rest goes to a new file that replaces the old one at once, so a
    // crash leaves either the old spool or the new one, never half of one.
    // The new file is made afresh: whatever has that name (a file left by a
    // crash, or anything else put there) goes first.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    {
        Fd fd(OpenPrivate(temp, O_WRONLY | O_CREAT | O_EXCL));
        if (!fd.ok() || ::fchmod(fd.get(), kPrivateFile) != 0 || !WriteAll(fd.get(), kept) || ::fsync(fd.get()) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(directory);
    return true;
}

// Marks the lines that begin at these offsets as written: their first
// byte becomes kWritten, overwritten in place and flushed. The file does
// not grow, so this works where there is no room for anything new (on a
// file system that never overwrites in place it may fail all the same).
bool MarkWritten(const std::string& path, const std::vector<off_t>& lines) {
    if (lines.empty()) return true;
    // Not O_APPEND: there pwrite would write at the end of the file.
    Fd fd(OpenPrivate(path, O_WRONLY));
    if (!fd.ok()) return false;
    for (const off_t at : lines) {
        ssize_t n = 0;
        do {
            n = ::pwrite(fd.get(), &kWritten, 1, at);
        } while (n < 0 && errno == EINTR);
        if (n != 1) return false;
    }
    return ::fsync(fd.get()) == 0;
}

std::string NewId() {
    static unsigned counter = 0;
    char id[64];
    std::snprintf(id, sizeof id, "%" PRId64 "-%ld-%u", static_cast<std::int64_t>(win::Now()),
                  static_cast<long>(::getpid()), ++counter);
    return id;
}

}  // namespace

std::string SpoolLine(const std::string& id, const CallLogRow& row) { return Line(id, row); }

bool ParseSpoolLine(const std::string& line, std::string* id, CallLogRow* row) {
    Spool::Entry entry;
    if (!ParseLine(line, &entry)) return false;
    *id = entry.id;
    *row = entry.row;
    return true;
}

void FailSpoolRewrites(int count, int after) {
    failingRewrites = count;
    rewritesBeforeFault = after;
}

void SetSpoolRemoveHook(std::function<void()> hook) { removeHook = std::move(hook); }

void FailSpoolAppends(int count) { failingAppends = count; }

std::string SpoolPath() { return (std::filesystem::path(sqlclient::DataDirectory()) / kSpoolName).string(); }

Spool::Spool() : directory_(sqlclient::DataDirectory()), path_(SpoolPath()) {}

Spool::Hold::Hold(const Spool& spool) {
    const std::string path = LockPath(spool.directory_);
    if (held.holders > 0) {
        // Inside another holder of this thread, whose lock serves. (One of
        // another folder, met only in tests, leaves each operation to take
        // its own.)
        if (held.path == path) {
            ++held.holders;
            holding_ = true;
        }
        return;
    }
    MakeFolder(spool.directory_);
    const int fd = TakeLock(path);
    if (fd < 0) return;
    held = HeldLock{path, fd, 1};
    holding_ = true;
}

Spool::Hold::~Hold() {
    if (!holding_ || --held.holders > 0) return;
    ReleaseLock(held.fd);
    held = HeldLock{};
}

// Appends one line to a private file and flushes it; false when it could not.
bool AppendLine(const std::string& path, const std::string& line) {
    Fd fd(OpenPrivate(path, O_WRONLY | O_APPEND | O_CREAT));
    if (!fd.ok()) TraceUnusable(path);
    // Only the user may read what was said and to whom, whatever the umask.
    return fd.ok() && ::fchmod(fd.get(), kPrivateFile) == 0 && WriteAll(fd.get(), line) && ::fsync(fd.get()) == 0;
}

std::string Spool::Append(const CallLogRow& row) {
    MakeFolder(directory_);
    Lock lock(LockPath(directory_));
    const std::string id = NewId();
    const bool injected = failingAppends > 0 && failingAppends-- > 0;
    if (injected || !lock.locked() || !AppendLine(path_, Line(id, row))) {
        win::OutputDebugString("MF: Call record could not be kept in the spool.\n");
        return {};
    }
    SyncFolder(directory_);
    return id;
}

std::vector<Spool::Entry> Spool::Read() {
    Lock lock(LockPath(directory_));
    std::vector<Entry> entries;
    std::string text;
    ReadAll(path_, &text);
    ForEachLine(text, [&](std::size_t, const std::string& line) {
        Entry entry;
        if (WaitingRow(line, &entry)) entries.push_back(std::move(entry));
    });
    return entries;
}

bool Spool::Remove(const std::string& id) {
    if (removeHook) removeHook();
    Lock lock(LockPath(directory_));
    if (!lock.locked()) return false;
    std::string kept;
    std::vector<off_t> lines;  // where the row's line begins
    std::string text;
    // A spool that may not be read may not be rewritten either.
    if (!ReadAll(path_, &text)) return false;
    ForEachLine(text, [&](std::size_t at, const std::string& line) {
        // Lines that cannot be read and rows already written are dropped.
        Entry entry;
        if (!WaitingRow(line, &entry)) return;
        if (entry.id == id) {
            lines.push_back(static_cast<off_t>(at));
        } else {
            kept += line + "\n";
        }
    });
    if (Rewrite(directory_, path_, kept)) return true;
    // No room for a new file (a full disk): the row is marked as written
    // where it is, which takes no new space, and the next rewrite that
    // succeeds drops it for good.
    if (!MarkWritten(path_, lines)) return false;
    win::OutputDebugString("MF: Call record marked as written in the spool.\n");
    return true;
}

bool Spool::Reject(const Entry& entry) {
    {
        Lock lock(LockPath(directory_));
        if (!lock.locked() ||
            !AppendLine((std::filesystem::path(directory_) / kRejectedName).string(), Line(entry.id, entry.row)))
            return false;
    }
    return Remove(entry.id);
}

}  // namespace records
