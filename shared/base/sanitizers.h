// Whether this translation unit is built with the address sanitizer. GCC
// says so with __SANITIZE_ADDRESS__, clang only through __has_feature; code
// that must know (leak suppressions, live-heap counters) reads this one macro.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TW_ADDRESS_SANITIZER
#define TW_ADDRESS_SANITIZER 0
#endif
