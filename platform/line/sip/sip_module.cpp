// SPDX-License-Identifier: GPL-3.0-or-later
// The SIP provider's module: its entry point, and the functions of the line
// layer and of the platform layer the provider calls, each passing the call
// on to the dialer's own (handed over by the entry point). Everything here
// but the entry point is hidden: the module's definitions never stand in
// for the dialer's.
#include "platform/line/sip/sip_module.h"

#include <cstdarg>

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
    va_list args;
    va_start(args, format);
    host->traceV(format, args);
    va_end(args);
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
