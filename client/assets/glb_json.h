// A small JSON reader for the JSON chunk of a glTF-binary file: the whole
// text in one call, every value kept (duplicate object keys too; a lookup
// answers the last), nesting capped so hostile text cannot run the stack out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

constexpr int kMaxJsonDepth = 64;

struct JsonValue {
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;               // String
    std::vector<JsonValue> items;   // Array elements, or Object values
    std::vector<std::string> keys;  // Object keys, one per item

    // The last member of that name, or null when absent or not an object.
    const JsonValue* find(std::string_view key) const;
};

// Parses one JSON value filling the whole text (surrounding white space
// allowed). False with a reason on any syntax error or nesting past
// kMaxJsonDepth; `out` is then unspecified.
bool parse_json(std::string_view text, JsonValue& out, std::string& reason);

// Writes `s` as a JSON string literal (quotes, escapes) onto `out`.
void append_json_string(std::string& out, std::string_view s);

}  // namespace tw
