// The JSON chunk of a glTF-binary file, read whole by the project's JSON
// reader: every value kept (duplicate object keys too; a lookup answers the
// last), nesting capped so hostile text cannot run the stack out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/json_reader.h"

namespace tw {

constexpr int kMaxJsonDepth = 64;

using JsonValue = json::Value;

// Parses one JSON value filling the whole text (surrounding white space
// allowed). False with a reason on any syntax error or nesting past
// kMaxJsonDepth; `out` is then unspecified.
bool parse_json(std::string_view text, JsonValue& out, std::string& reason);

// Writes `s` as a JSON string literal (quotes, escapes) onto `out`.
void append_json_string(std::string& out, std::string_view s);

}  // namespace tw
