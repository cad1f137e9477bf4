// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of a test's own for its files, removed with everything in it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace qdtest {

// Made under the system's temporary folder with a name that begins with
// the tag and is unique on the machine; an empty one (made without a tag,
// or moved from) names no folder. A folder assigned over another removes
// the other first.
class TempFolder {
public:
    TempFolder() = default;
    explicit TempFolder(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFolder& operator=(TempFolder&& other) noexcept {
        if (this != &other) {
            Remove();
            path_ = std::exchange(other.path_, {});
        }
        return *this;
    }

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }
    // Writes a file of the folder with the given permissions; its path.
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) const {
        const std::string file = (*this / name).string();
        std::ofstream(file) << text;
        ::chmod(file.c_str(), mode);
        return file;
    }

    // Removes the folder now; it then names none.
    void Remove() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

private:
    std::string path_;
};

}  // namespace qdtest
