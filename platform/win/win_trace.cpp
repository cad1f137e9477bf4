// SPDX-License-Identifier: GPL-3.0-or-later
// The trace sink and the project's assertion check, which reports through it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "win_assert.h"
#include "win_internal.h"
#include "win_testing.h"
#include "win_trace.h"

namespace win {

namespace {

// Where every trace text goes.
struct TraceSinks {
    bool toStderr = true;
    int fileFd = -1;  // the trace file; -1: none
    std::function<void(std::string_view)> observer;
};

// Built on first use, so a trace from another file's static initialisation already finds it.
TraceSinks& Sinks() {
    static TraceSinks sinks;
    return sinks;
}

}  // namespace

void OutputDebugString(const char* text) {
    if (!text) return;
    TraceSinks& sinks = Sinks();
    std::size_t n = std::strlen(text);
    if (sinks.toStderr) {
        ssize_t ignored = ::write(2, text, n);
        (void)ignored;
    }
    if (sinks.fileFd >= 0) {
        ssize_t ignored = ::write(sinks.fileFd, text, n);
        (void)ignored;
    }
    // The view points at the caller's text: an observer that keeps it for later must copy it.
    if (sinks.observer) sinks.observer(std::string_view(text, n));
}

void TraceV(const char* format, va_list args) {
    // A trace text is written whole, however long it is.
    char buffer[1024];
    // The first vsnprintf uses up args, so a second formatting needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // n leaves out the terminator: 1023 characters still fit the buffer, 1024 go through the
    // string.
    if (n >= static_cast<int>(sizeof buffer)) {
        std::string text(static_cast<std::size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
        OutputDebugString(text.c_str());
        return;
    }
    va_end(again);
    // A negative n is a formatting error, and nothing is written.
    if (n >= 0) OutputDebugString(buffer);
}

void TraceF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceV(format, args);
    va_end(args);
}

bool SetTraceFile(const std::string& path) {
    TraceSinks& sinks = Sinks();
    // The old file is closed before the new one is opened, so a failed open leaves no trace file
    // set.
    if (sinks.fileFd >= 0) ::close(sinks.fileFd);
    sinks.fileFd = -1;
    if (path.empty()) return true;
    // Appending keeps what the file already holds, and O_CLOEXEC keeps the descriptor out of
    // programs this process executes.
    sinks.fileFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return sinks.fileFd >= 0;
}

void SetTraceToStderr(bool on) { Sinks().toStderr = on; }
void SetTraceObserver(std::function<void(std::string_view)> observer) { Sinks().observer = std::move(observer); }

void detail::ResetTraceForTests() {
    Sinks().observer = nullptr;
    SetTraceFile("");
}

// ---------------------------------------------------------------- assertions

#ifdef QD_ASSERT_ABORTS
bool AssertionsAbort() { return true; }
#else
bool AssertionsAbort() { return false; }
#endif

// Returns after the trace unless QD_ASSERT_ABORTS is defined, so the code behind a failed check
// then runs on.
void AssertionFailed(const char* condition, const char* file, int line) {
    TraceF("ASSERTION FAILED: %s at %s:%d\n", condition, file, line);
    if (AssertionsAbort()) std::abort();
}

}  // namespace win
