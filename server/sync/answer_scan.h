#pragma once
// Reading the backend's JSON answers without a JSON library: a key is its
// quoted name followed by a colon, its value what follows after spaces and
// tabs. Every read is bounded by the answer and by the range it belongs to;
// what cannot be read is absent and leaves the output as it was. Answers are
// hostile input: no read ever runs past the text, numbers saturate or wrap
// as each scanner says, floats must come out finite.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::scan {

constexpr size_t npos = std::string_view::npos;

// First place at or after `from` where `needle` begins, when that is before
// `end` (the needle itself may run past `end`); npos otherwise. The search
// never looks at text from `end` + the needle's length on, so reading many
// small ranges of one long answer stays linear in the answer.
size_t find_before(std::string_view s, std::string_view needle, size_t from, size_t end);

// Position of the value of `key` (after the colon and any spaces and tabs),
// searching from `from`; npos when the key's first occurrence from `from` is
// absent or starts at or past `end`, or the value would start at or past `end`.
size_t value_at(std::string_view s, std::string_view key, size_t from, size_t end);

// String value: up to the next unescaped quote; a backslash takes the next
// byte literally. Once the opening quote is seen `out` is replaced, and keeps
// what was read when the range ends first (then false).
bool str(std::string_view s, std::string_view key, size_t from, size_t end, std::string& out);
// Signed decimal ("-" or a digit first), saturating at the 64-bit limits.
bool i64(std::string_view s, std::string_view key, size_t from, size_t end, int64_t& out);
// Unsigned decimal (a digit first), saturating at the 64-bit limit.
bool u64(std::string_view s, std::string_view key, size_t from, size_t end, uint64_t& out);
// Decimal that must begin with a digit, saturating at the 32-bit signed limit.
bool i32_digits(std::string_view s, std::string_view key, size_t from, size_t end, int32_t& out);
// Decimal that must begin with a digit; the low 32 bits are kept.
bool u32_low(std::string_view s, std::string_view key, size_t from, size_t end, uint32_t& out);
// Decimal float ("-" or a digit first); a value out of the float range is absent.
bool f32(std::string_view s, std::string_view key, size_t from, size_t end, float& out);
// The words true or false.
bool boolean(std::string_view s, std::string_view key, size_t from, size_t end, bool& out);

// Reads a run of decimal digits at `at` (saturating); false without a digit.
bool digits_u64(std::string_view s, size_t at, size_t end, uint64_t& out, size_t* after = nullptr);
// Signed: "-" or a digit at `at`.
bool digits_i64(std::string_view s, size_t at, size_t end, int64_t& out, size_t* after = nullptr);

// End (one past the closing bracket) of the object or array opening at
// `open`; brackets inside strings do not count. The text's end when unclosed.
size_t extent_end(std::string_view s, size_t open);

// Skips spaces and tabs from `at`, not past `end`.
size_t skip_ws(std::string_view s, size_t at, size_t end);
bool starts_at(std::string_view s, size_t at, std::string_view word);

// Calls fn(begin, end) for each object of the array that opens at `open`
// (begin at its "{", end one past its "}").
template <typename Fn>
void for_each_object(std::string_view s, size_t open, size_t array_end, Fn&& fn) {
    size_t at = open + 1;
    while (at < array_end) {
        const size_t b = find_before(s, "{", at, array_end);
        if (b == npos) return;
        const size_t e = extent_end(s, b);
        fn(b, e);
        at = e;
    }
}

}  // namespace tw::scan
