// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the PostgreSQL backend module beside the client library, once, at
// the first PostgreSQL database used. It stays loaded: its connections'
// code lives in it.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/sqlclient/backend.h"

namespace sqlclient::detail {
namespace {

// Loads the PostgreSQL backend with dlopen and passes on to it the calls that open a connection or
// list a server's databases. Both entry points first ask Missing, which runs Load; the first call
// does the loading and later ones read the same result. That result holds either the backend's
// function table or the reason it is absent, and a failed load is not tried again in this process.
struct Module {
    const PostgresBackend* backend = nullptr;
    std::string problem;  // why it is not there
};

// The folder the client library itself was loaded from.
std::string LibraryFolder() {
    Dl_info info{};
    // dladdr names the object file that holds this function's own address, so /opt/q/lib/libx.so
    // gives /opt/q/lib. Without a folder, Load leaves the search to dlopen.
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const Module& Load() {
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string folder = LibraryFolder();
        const std::string path = folder.empty() ? std::string(kPostgresModuleName) : folder + "/" + kPostgresModuleName;
        // RTLD_NOW makes unresolved symbols fail here, where the reason can be kept, instead of at
        // a later call.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            module.problem = "the PostgreSQL backend " + path + " cannot be loaded: " + (why ? why : "unknown error");
            return;
        }
        using Entry = const PostgresBackend* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "QdSqlclientPostgresBackend"));
        const PostgresBackend* backend = entry ? entry() : nullptr;
        // The version is compared before open or list is reached, since a table of another layout
        // must not be called through.
        if (backend == nullptr || backend->version != kPostgresBackendVersion) {
            module.problem = "the PostgreSQL backend " + path + " is not one of this client library";
            return;
        }
        module.backend = backend;
    });
    return module;
}

bool Missing(Failure* failure) {
    const Module& module = Load();
    if (module.backend != nullptr) return false;
    failure->status = kDbServerUnavailable;
    failure->message = module.problem;
    return true;
}

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const ServiceEntry& service, const Login& login, Failure* failure) {
    if (Missing(failure)) return nullptr;
    return Load().backend->open(service, login, failure);
}

DbStatus ListPostgresDatabases(const ServiceEntry& server, std::vector<std::string>* names, Failure* failure) {
    if (Missing(failure)) return failure->status;
    return Load().backend->list(server, names, failure);
}

}  // namespace sqlclient::detail
