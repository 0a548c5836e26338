// Whether this test program runs under the address sanitizer: such builds
// run the client many times slower than real time, so figures that hold for
// real-time play (frame pacing, the device stream, prediction without
// starved inputs) say nothing there.
#pragma once

#include "shared/base/sanitizers.h"

namespace tw::test {

constexpr bool kUnderAddressSanitizer = TW_ADDRESS_SANITIZER != 0;

}  // namespace tw::test
