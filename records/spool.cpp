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

#include "platform/sqlclient/admin.h"

namespace records {

namespace {

constexpr const char* kSpoolName = "calllog.spool";
constexpr const char* kLockName = "calllog.spool.lock";
constexpr const char* kRejectedName = "calllog.rejected";
constexpr int kFields = 11;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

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

// Holds the spool's lock file while it lives.
class Lock {
public:
    explicit Lock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFile)) {
        if (fd_.ok()) locked_ = ::flock(fd_.get(), LOCK_EX) == 0;
    }
    ~Lock() {
        if (locked_) ::flock(fd_.get(), LOCK_UN);
    }
    bool locked() const { return locked_; }

private:
    Fd fd_;
    bool locked_ = false;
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
                                         std::to_string(r.calllen)};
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
    if (n != kFields || fields[0].empty()) return false;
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

std::string ReadAll(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string text;
    if (!fd.ok()) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void SyncFolder(const std::string& directory) {
    Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok()) ::fsync(fd.get());
}

std::string NewId() {
    static unsigned counter = 0;
    char id[64];
    std::snprintf(id, sizeof id, "%" PRId64 "-%ld-%u", static_cast<std::int64_t>(win::Now()),
                  static_cast<long>(::getpid()), ++counter);
    return id;
}

}  // namespace

std::string SpoolPath() { return (std::filesystem::path(sqlclient::DataDirectory()) / kSpoolName).string(); }

Spool::Spool() : directory_(sqlclient::DataDirectory()), path_(SpoolPath()) {}

// Appends one line to a private file and flushes it; false when it could not.
bool AppendLine(const std::string& path, const std::string& line) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
    // Only the user may read what was said and to whom, whoever made the file.
    return fd.ok() && ::fchmod(fd.get(), kPrivateFile) == 0 && WriteAll(fd.get(), line) && ::fsync(fd.get()) == 0;
}

std::string Spool::Append(const CallLogRow& row) {
    std::error_code ec;
    if (!std::filesystem::exists(directory_, ec)) {
        std::filesystem::create_directories(directory_, ec);
        ::chmod(directory_.c_str(), kPrivateFolder);
    }
    Lock lock((std::filesystem::path(directory_) / kLockName).string());
    const std::string id = NewId();
    if (!lock.locked() || !AppendLine(path_, Line(id, row))) {
        win::OutputDebugString("MF: Call record could not be kept in the spool.\n");
        return {};
    }
    SyncFolder(directory_);
    return id;
}

std::vector<Spool::Entry> Spool::Read() {
    Lock lock((std::filesystem::path(directory_) / kLockName).string());
    std::vector<Entry> entries;
    const std::string text = ReadAll(path_);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a last line cut short
        Entry entry;
        if (ParseLine(text.substr(at, end - at), &entry)) entries.push_back(std::move(entry));
        at = end + 1;
    }
    return entries;
}

bool Spool::Remove(const std::string& id) {
    Lock lock((std::filesystem::path(directory_) / kLockName).string());
    if (!lock.locked()) return false;
    const std::string text = ReadAll(path_);
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        Entry entry;
        if (ParseLine(line, &entry) && entry.id != id) kept += line + "\n";
        at = end + 1;
    }
    if (kept.empty()) return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
    // The rest goes to a new file that replaces the old one at once, so a
    // crash leaves either the old spool or the new one, never half of one.
    const std::string temp = path_ + ".new";
    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
        if (!fd.ok() || ::fchmod(fd.get(), kPrivateFile) != 0 || !WriteAll(fd.get(), kept) || ::fsync(fd.get()) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) return false;
    SyncFolder(directory_);
    return true;
}

bool Spool::Reject(const Entry& entry) {
    {
        Lock lock((std::filesystem::path(directory_) / kLockName).string());
        if (!lock.locked() ||
            !AppendLine((std::filesystem::path(directory_) / kRejectedName).string(), Line(entry.id, entry.row)))
            return false;
    }
    return Remove(entry.id);
}

}  // namespace records
