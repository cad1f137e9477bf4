// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line/sip/sip_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/line/config.h"
#include "platform/win/win_box.h"
#include "platform/win/win_module.h"
#include "platform/win/win_trace.h"

namespace line::sip {
namespace {

// What the module is given: the process's own trace sink, message boxes and
// line layer.
const Host kHost{
    .version = kModuleVersion,
    .outputDebugString = &win::OutputDebugString,
    .traceV = &win::TraceV,
    .messageBox = &win::MessageBox,
    .putTextRaw = &PutTextRaw,
    .putCallParties = &PutCallParties,
    .providerInUse = &ProviderInUse,
    .lineConfigPath = &LineConfigPath,
    .readLineConfig = &ReadLineConfig,
    .trim = &Trim,
    .parseYesNo = &ParseYesNo,
    .readSections = &ReadSections,
    .lineError = &LineError,
};

}  // namespace

const Host& DialerHost() { return kHost; }

// Each call loads anew and nothing here remembers the result; LoadModule does that. The module
// stores the host's address rather than a copy, so the host must outlive its use. *why is written
// only on failure.
const Module* OpenModule(const Host& host, std::string* why) {
    std::string path;
    std::string searched;
    // The first folder that holds the file decides: F_OK tests existence only, and a file that
    // then fails to load ends the search instead of passing to the next folder.
    for (const std::string& folder : ModuleFolders()) {
        const std::string candidate = folder + "/" + kModuleName;
        if (::access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
        // Kept for the error text: after misses in /a and /b it reads "/a, /b".
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    if (path.empty()) {
        *why = std::string(kModuleName) + " not found in " + (searched.empty() ? "no folder" : searched);
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its first call
    // in the middle of a run.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();  // names the file
        *why = error ? error : path + ": cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntry>(::dlsym(handle, kModuleEntry));
    const Module* module = entry ? entry(&host) : nullptr;
    // The version is compared before the factories are read, since another version may lay out the
    // struct differently. The entry point itself returns null when it rejects the host's version.
    if (module == nullptr || module->version != kModuleVersion || !module->createFromConfig ||
        !module->createFromEnvironment) {
        *why = entry ? path + " is not one of this dialer" : path + " has no entry point " + kModuleEntry;
        ::dlclose(handle);
        return nullptr;
    }
    // Kept open: the providers it makes run its code until the process ends.
    return module;
}

std::vector<std::string> ModuleFolders() {
    // A variable set to an empty string counts as unset.
    if (const char* named = std::getenv("QD_LINE_MODULE_DIR"); named != nullptr && named[0] != '\0') return {named};
    std::vector<std::string> folders;
    if (std::string program = win::ProgramFolder(); !program.empty()) folders.push_back(program);
#ifdef QD_LINE_MODULE_BUILD_DIR
    // A program run from the build folder would otherwise list it twice.
    if (folders.empty() || folders.front() != QD_LINE_MODULE_BUILD_DIR) folders.push_back(QD_LINE_MODULE_BUILD_DIR);
#endif
    return folders;
}

const Module* LoadModule() {
    // A failure is remembered too: later calls return null without searching again.
    static const Module* const module = [] {
        std::string why;
        const Module* opened = OpenModule(kHost, &why);
        if (opened == nullptr) win::TraceF("SIP line provider unavailable: %s; no SIP lines.\n", why.c_str());
        return opened;
    }();
    return module;
}

}  // namespace line::sip
