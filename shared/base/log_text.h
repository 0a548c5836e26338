#pragma once
// Text that came from outside (names, build strings) goes into a log line only
// through this: control characters, quotes, backslashes and bytes above 0x7E
// become escapes, and the result is cut to a bounded length.
#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

constexpr size_t kLogTextMaxBytes = 64;  // of the input; an escape widens it

std::string escape_log_text(std::string_view text, size_t max_bytes = kLogTextMaxBytes);

}  // namespace tw
