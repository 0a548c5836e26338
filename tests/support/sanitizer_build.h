// Whether this test program runs under the address sanitizer: such builds
// run the client many times slower than real time, so figures that hold for
// real-time play (frame pacing, the device stream, prediction without
// starved inputs) say nothing there.
#pragma once

namespace tw::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace tw::test
