// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace files {
namespace {

constexpr mode_t kOthers = 077;  // the group's and other users' permissions
constexpr std::size_t kChunk = 4096;

// Closes a descriptor when it goes.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

ConfigRead ReadConfigFile(const std::string& path, ConfigText* out, std::size_t limit) {
    out->text.clear();
    out->ownerOnly = false;
    if (path.empty()) return ConfigRead::kMissing;
    // The type is known before the open: opening a device may do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? ConfigRead::kMissing : ConfigRead::kUnreadable;
    if (!S_ISREG(st.st_mode)) return ConfigRead::kNotRegular;
    // Without waiting, and checked again on what was opened: the name may
    // have been given to something else in between.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? ConfigRead::kMissing : ConfigRead::kUnreadable;
    if (::fstat(fd.get(), &st) != 0) return ConfigRead::kUnreadable;
    if (!S_ISREG(st.st_mode)) return ConfigRead::kNotRegular;
    if (static_cast<std::size_t>(st.st_size) > limit) return ConfigRead::kTooLarge;
    std::string text;
    char buffer[kChunk];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ConfigRead::kUnreadable;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file grew while it was read.
        if (text.size() > limit) return ConfigRead::kTooLarge;
    }
    out->text = std::move(text);
    out->ownerOnly = st.st_uid == ::geteuid() && (st.st_mode & kOthers) == 0;
    return ConfigRead::kRead;
}

std::string ConfigProblem(const std::string& path, ConfigRead result, std::size_t limit) {
    switch (result) {
    case ConfigRead::kRead:
    case ConfigRead::kMissing: return {};
    case ConfigRead::kNotRegular: return path + " is not a regular file";
    case ConfigRead::kTooLarge: return path + " is larger than " + std::to_string(limit) + " bytes";
    case ConfigRead::kUnreadable: return path + " cannot be read";
    }
    return {};
}

}  // namespace files
