// The small JSON key scanners of the agent endpoint and the support desk:
// scanners over flat, machine-written objects (a key is found at its first
// textual occurrence, whatever its nesting, so callers pick an inner object
// out first) and the string escaper. Every extractor leaves its output alone
// when it returns false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::qa {

inline constexpr size_t kJsonNotFound = std::string_view::npos;

// The position of the key's value, or kJsonNotFound.
size_t find_json_key(std::string_view json, std::string_view key, size_t start = 0);
// The raw text of the value (a quoted string with its quotes, a whole object
// or array, or a scalar); empty when absent or unterminated.
std::string extract_json_raw_value(std::string_view json, std::string_view key);
bool extract_json_string(std::string_view json, std::string_view key, std::string& out);
bool extract_json_bool(std::string_view json, std::string_view key, bool& out);
// A finite number; quoted values, objects and arrays are not numbers.
bool extract_json_number(std::string_view json, std::string_view key, float& out);

// The text as a JSON string, quotes included: tab, line feed, carriage
// return, quote and backslash escaped, other control bytes and every byte
// outside a well-formed UTF-8 sequence dropped.
std::string json_quote(std::string_view text);

}  // namespace tw::qa
