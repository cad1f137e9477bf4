// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer: wiping secrets (passwords, calling-card numbers) from
// memory once they are no longer needed, so that a core image or a later
// allocation does not hold them. The compiler never leaves these writes out.
#pragma once

#include <string.h>

#include <cstddef>
#include <memory>
#include <string>

namespace win {

// Each file keeps its own copy (internal linkage), so that no program
// publishes them beside its own interface.
static inline void SecureZeroMemory(void* memory, std::size_t size) {
    if (memory != nullptr && size > 0) ::explicit_bzero(memory, size);
}

// The text's characters become NULs; its length stays.
static inline void SecureZeroText(std::string& text) { SecureZeroMemory(text.data(), text.size()); }

// An allocator that wipes what it gives back: a container of secrets that
// grows leaves no copy behind in the memory it moved out of.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        SecureZeroMemory(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace win
