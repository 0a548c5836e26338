// The one reader of JSON from outside (asset headers, backend replies,
// files a player or an operator may have edited): RapidJSON's event reader,
// strict JSON with its UTF-8 checked, every cap applied while it reads, so a
// hostile text costs no more than its own bytes and never runs the stack
// out. The whole document becomes one tree of plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::json {

struct Value {
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;               // String
    std::vector<Value> items;       // Array elements, or Object values
    std::vector<std::string> keys;  // Object keys, one per item; duplicates stay

    // The last or the first member of that name; null when absent or when
    // this is not an object.
    const Value* find(std::string_view key) const;
    const Value* find_first(std::string_view key) const;
};

struct Limits {
    size_t max_bytes = 1u << 20;        // a longer text is refused unread
    int max_depth = 64;                 // containers nested deeper are refused (256 at most)
    size_t max_string_bytes = 1u << 20; // a longer string or key is refused
    size_t max_number_chars = 64;       // a number written longer is refused
    size_t max_values = 1u << 20;       // values in the whole document, containers included
};

// Parses one JSON value filling the whole text (white space around it
// allowed). False with a reason ("JSON: ...") on a syntax error, invalid
// UTF-8, a number outside the double range, or a cap passed; `out` is then
// unspecified. Numbers read exactly as std::from_chars reads them.
bool parse(std::string_view text, Value& out, std::string& reason, const Limits& limits = {});

}  // namespace tw::json
