// SPDX-License-Identifier: GPL-3.0-or-later
// What the line layer and the SIP provider's module hand each other. The
// provider and liblinphone live in a module of their own, libqdline_sip.so,
// which the layer opens only when the "sip" provider is asked for by name
// or the line configuration file has "[sip]" sections; a dialer without SIP
// accounts never maps the SIP stack and the libraries it brings.
//
// The module keeps no copy of the layer or of the platform layer: the few
// of their functions the provider calls are the process's own, handed over
// as a Host, so its traces, message boxes and the layer's providers are
// those of the dialer.
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line/config.h"
#include "platform/line/provider.h"
#include "platform/win/win_types.h"

namespace line::sip {

inline constexpr char kModuleName[] = "libqdline_sip.so";
// Raised whenever Host or Module changes.
inline constexpr int kModuleVersion = 2;
inline constexpr char kModuleEntry[] = "QdLineSipModule";

// The functions of the platform layer (win_trace.h, win_box.h) and of the
// line layer (provider.h, config.h) that the provider calls.
struct Host {
    int version;
    void (*outputDebugString)(const char* text);
    void (*traceV)(const char* format, va_list args);
    int (*messageBox)(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type);
    void (*putTextRaw)(void* base, DWORD total, DWORD* needed, DWORD* used, DWORD* sizeField, DWORD* offsetField,
                       std::string_view text);
    void (*putCallParties)(LINECALLINFO* info, const CallParties& parties);
    Provider* (*providerInUse)(const std::string& name);
    std::string (*lineConfigPath)();
    bool (*readLineConfig)(const std::string& path, LineConfig* config);
    std::string (*trim)(std::string_view s);
    bool (*parseYesNo)(const std::string& text, bool* value);
    bool (*readSections)(std::string_view text, std::string_view header, const std::function<void(int line)>& begin,
                         const std::function<Setting(const std::string& key, const std::string& value)>& set,
                         std::string* error);
    std::string (*lineError)(int line, const std::string& why);
};

// The provider's two factories (sip_provider.h).
struct Module {
    int version;
    std::unique_ptr<Provider> (*createFromConfig)(const LineConfig& file, const ProviderSections& mine);
    std::unique_ptr<Provider> (*createFromEnvironment)();
};

// The module's one entry point: keeps the host and hands back the
// factories, or null when the host is not of its version.
using ModuleEntry = const Module* (*)(const Host* host);

}  // namespace line::sip
