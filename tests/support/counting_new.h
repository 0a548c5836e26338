#pragma once
// Replaces the global operator new and delete of the test program that
// includes this header (exactly one source of a program may include it) with
// forms that count every allocation, so a test can check that warm work
// touches no heap: read tw::testing::heap_news() before and after.
// TW_TRAP_ALLOC=1 in the environment makes the counted section trap on its
// first allocation (for a debugger), between trap_allocations(true) and
// trap_allocations(false).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tw::testing {

inline std::atomic<uint64_t> g_counted_news{0};
inline std::atomic<bool> g_trap_news{false};

inline uint64_t heap_news() { return g_counted_news.load(); }
// Arms the trap only when TW_TRAP_ALLOC is set; disarming always works.
inline void trap_allocations(bool on) { g_trap_news = on && std::getenv("TW_TRAP_ALLOC") != nullptr; }

inline void* counted_malloc(size_t n) {
    g_counted_news.fetch_add(1, std::memory_order_relaxed);
    if (g_trap_news.load(std::memory_order_relaxed)) __builtin_trap();
    return std::malloc(n == 0 ? 1 : n);
}

}  // namespace tw::testing

// The replacements pair malloc with free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (void* p = tw::testing::counted_malloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = tw::testing::counted_malloc(n)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer takes one and gives it
// back through the plain delete below): left to the sanitizer's own, their
// blocks would be freed here by free() and reported as a mismatch.
void* operator new(size_t n, const std::nothrow_t&) noexcept { return tw::testing::counted_malloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return tw::testing::counted_malloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
