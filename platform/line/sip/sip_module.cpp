// The SIP provider's module: its entry point, and the functions of the line
// layer and of the platform layer the provider calls, each passing the call
// on to the dialer's own (handed over by the entry point). Everything here
// but the entry point is hidden: the module's definitions never stand in
// for the dialer's.
#include "platform/line/sip/sip_module.h"

#include <cstdarg>
#include <cstdio>

#include "platform/line/sip/sip_provider.h"
#include "platform/win/win_box.h"
#include "platform/win/win_trace.h"

namespace {

const line::sip::Host* host = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) const line::sip::Module* QdLineSipModule(
    const line::sip::Host* given) {
    static const line::sip::Module module{line::sip::kModuleVersion, &line::sip::CreateFromConfig,
                                          &line::sip::CreateFromEnvironment};
    if (given == nullptr || given->version != line::sip::kModuleVersion) return nullptr;
    host = given;
    return &module;
}

namespace win {

void OutputDebugString(const char* text) { host->outputDebugString(text); }

void TraceF(const char* format, ...) {
    // Formatted as the platform layer does: the text goes whole, however long.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n >= static_cast<int>(sizeof buffer)) {
        std::string text(static_cast<std::size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
        host->outputDebugString(text.c_str());
        return;
    }
    va_end(again);
    if (n >= 0) host->outputDebugString(buffer);
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return host->messageBox(owner, text, caption, type);
}

}  // namespace win

namespace line {

void PutTextRaw(void* base, DWORD total, DWORD* needed, DWORD* used, DWORD* sizeField, DWORD* offsetField,
                std::string_view text) {
    host->putTextRaw(base, total, needed, used, sizeField, offsetField, text);
}

void PutCallParties(LINECALLINFO* info, const CallParties& parties) { host->putCallParties(info, parties); }

Provider* ProviderInUse(const std::string& name) { return host->providerInUse(name); }

std::string LineConfigPath() { return host->lineConfigPath(); }

bool ReadLineConfig(const std::string& path, LineConfig* config) { return host->readLineConfig(path, config); }

std::string Trim(std::string_view s) { return host->trim(s); }

bool ParseYesNo(const std::string& text, bool* value) { return host->parseYesNo(text, value); }

bool ReadSections(std::string_view text, std::string_view header, const std::function<void(int line)>& begin,
                  const std::function<Setting(const std::string& key, const std::string& value)>& set,
                  std::string* error) {
    return host->readSections(text, header, begin, set, error);
}

std::string LineError(int line, const std::string& why) { return host->lineError(line, why); }

}  // namespace line
