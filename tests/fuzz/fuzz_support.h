// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: the input as a text, and a property check
// that stops the run (libFuzzer keeps the input that broke it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qdfuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void Broken(const char* property, const char* file, int line) {
    std::fprintf(stderr, "property broken: %s at %s:%d\n", property, file, line);
    std::abort();
}

}  // namespace qdfuzz

#define QD_FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::qdfuzz::Broken(#condition, __FILE__, __LINE__))
