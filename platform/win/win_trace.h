// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: the trace sink. Every diagnostic of the system goes
// through here, so the trace file and the tests' observer see all of them.
#pragma once

#include <cstdarg>
#include <string>

namespace win {

// Writes one trace text, exactly as given, with one write to standard error
// (unless quiet) and one to the trace file when one is set.
void OutputDebugString(const char* text);
void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
bool SetTraceFile(const std::string& path);  // empty closes it
void SetTraceToStderr(bool on);

}  // namespace win
