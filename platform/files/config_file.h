// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of every configuration file (the product's, the database
// services', the line devices'): a file that is not a regular file (a
// folder, a FIFO, a device such as /dev/zero) or that is larger than the
// limit is not read at all. The file is opened without waiting, so a FIFO
// in its place holds nothing up, and at most the limit and one byte are
// read, whatever size the file claims. The callers trace what the reader
// refused (ConfigProblem words it) and go on without the file.
#pragma once

#include <cstddef>
#include <string>

namespace files {

// The largest configuration file read.
inline constexpr std::size_t kMaxConfigFileSize = 64 * 1024;

enum class ConfigRead {
    kRead,        // the text is read
    kMissing,     // there is no such file (nothing to say)
    kNotRegular,  // a folder, FIFO, device or socket
    kTooLarge,    // larger than the limit
    kUnreadable,  // it could not be opened or read (permissions, I/O)
};

struct ConfigText {
    std::string text;
    bool ownerOnly = false;  // the user's own, and nobody else may read or write it
};

// Reads the file into *out (cleared first); its text only with kRead.
ConfigRead ReadConfigFile(const std::string& path, ConfigText* out, std::size_t limit = kMaxConfigFileSize);

// What is wrong, for the trace: "PATH is not a regular file", "PATH is
// larger than 65536 bytes", "PATH cannot be read"; empty for kRead and
// kMissing.
std::string ConfigProblem(const std::string& path, ConfigRead result, std::size_t limit = kMaxConfigFileSize);

}  // namespace files
