/*
 * Finds a quoted key by plain substring search and decodes the text right behind its colon,
 * without building a document tree. The typed readers go through value_at, which leans on
 * find_before to bound the search, and then check the first byte of the value. A key search does
 * not track nesting, so a caller narrows the range with extent_end before it reads the fields of
 * one object. Nothing is kept between calls, so reads may come in any order.
 */
#include "server/sync/answer_scan.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tw::scan {

size_t skip_ws(std::string_view s, size_t at, size_t end) {
    // An `end` past the text is cut to its length, so a caller may pass npos to mean the whole
    // text.
    end = std::min(end, s.size());
    while (at < end && (s[at] == ' ' || s[at] == '\t')) ++at;
    return at;
}

bool starts_at(std::string_view s, size_t at, std::string_view word) {
    // The length test has to come first, because substr throws when `at` is past the end.
    return at <= s.size() && s.substr(at).starts_with(word);
}

size_t find_before(std::string_view s, std::string_view needle, size_t from, size_t end) {
    end = std::min(end, s.size());
    // An empty needle would match at `from` at once; it counts as absent instead.
    if (from >= end || needle.empty()) return npos;
    // Occurrences that begin before `end` lie wholly within this window.
    const size_t window = std::min(s.size(), end + needle.size() - 1);
    // With `end` 10 and a needle of 4 bytes the window is 13 bytes: a match beginning at 9 still
    // fits, one at 10 does not.
    const size_t at = s.substr(0, window).find(needle, from);
    return at < end ? at : npos;
}

size_t value_at(std::string_view s, std::string_view key, size_t from, size_t end) {
    if (from >= s.size()) return npos;
    std::string needle;
    needle.reserve(key.size() + 3);
    needle += '"';
    needle += key;
    // The colon is part of the needle, so a string value that equals the key's name is not taken
    // for the key.
    needle += "\":";
    const size_t at = find_before(s, needle, from, end);
    end = std::min(end, s.size());
    if (at == npos) return npos;
    const size_t v = skip_ws(s, at + needle.size(), end);
    // A returned position is below both `end` and the text's length, so callers may index it
    // without another test.
    return v >= end ? npos : v;
}

bool str(std::string_view s, std::string_view key, size_t from, size_t end, std::string& out) {
    size_t i = value_at(s, key, from, end);
    if (i == npos || s[i] != '"') return false;
    end = std::min(end, s.size());
    out.clear();
    for (++i; i < end; ++i) {
        const char c = s[i];
        if (c == '\\') {
            // Escapes are not decoded, only their backslash is dropped: \" gives a quote and \n
            // gives the letter n.
            if (i + 1 < end) out += s[i + 1];
            ++i;
            continue;
        }
        if (c == '"') return true;
        out += c;
    }
    return false;
}

bool digits_u64(std::string_view s, size_t at, size_t end, uint64_t& out, size_t* after) {
    end = std::min(end, s.size());
    if (at >= end || s[at] < '0' || s[at] > '9') return false;
    uint64_t v = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; at < end && s[at] >= '0' && s[at] <= '9'; ++at) {
        const uint64_t d = static_cast<uint64_t>(s[at] - '0');
        // The test comes before the multiplication, so v never wraps. Once v is at the maximum it
        // stays there, while the loop still consumes the remaining digits, so `after` lands behind
        // the whole number.
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    out = v;
    if (after) *after = at;
    return true;
}

bool digits_i64(std::string_view s, size_t at, size_t end, int64_t& out, size_t* after) {
    end = std::min(end, s.size());
    if (at >= end) return false;
    const bool neg = s[at] == '-';
    uint64_t mag = 0;
    if (!digits_u64(s, neg ? at + 1 : at, end, mag, after)) return false;
    constexpr uint64_t kPosMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (neg) {
        // The magnitude 2^63 also takes the saturating branch and gives the minimum, its exact
        // value, so the negation never overflows.
        out = mag > kPosMax ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
    } else {
        out = mag > kPosMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(mag);
    }
    return true;
}

bool i64(std::string_view s, std::string_view key, size_t from, size_t end, int64_t& out) {
    const size_t v = value_at(s, key, from, end);
    return v != npos && digits_i64(s, v, end, out);
}

bool u64(std::string_view s, std::string_view key, size_t from, size_t end, uint64_t& out) {
    const size_t v = value_at(s, key, from, end);
    return v != npos && digits_u64(s, v, end, out);
}

bool i32_digits(std::string_view s, std::string_view key, size_t from, size_t end, int32_t& out) {
    uint64_t v = 0;
    if (!u64(s, key, from, end, v)) return false;
    out = v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                         : static_cast<int32_t>(v);
    return true;
}

bool u32_low(std::string_view s, std::string_view key, size_t from, size_t end, uint32_t& out) {
    const size_t v = value_at(s, key, from, end);
    end = std::min(end, s.size());
    if (v == npos || s[v] < '0' || s[v] > '9') return false;
    uint64_t acc = 0;  // wraps modulo 2^64; its low 32 bits are those of the number
    for (size_t i = v; i < end && s[i] >= '0' && s[i] <= '9'; ++i) acc = acc * 10 + static_cast<uint64_t>(s[i] - '0');
    // 4294967297 (2^32 + 1) comes out as 1 here.
    out = static_cast<uint32_t>(acc);
    return true;
}

bool f32(std::string_view s, std::string_view key, size_t from, size_t end, float& out) {
    const size_t v = value_at(s, key, from, end);
    end = std::min(end, s.size());
    if (v == npos || !(s[v] == '-' || (s[v] >= '0' && s[v] <= '9'))) return false;
    float f = 0.0f;
    const auto r = std::from_chars(s.data() + v, s.data() + end, f);
    // "-inf" and "-nan" pass the first-byte test through their minus sign and from_chars accepts
    // them; isfinite turns them away. 1e99 already fails through the error code.
    if (r.ec != std::errc{} || !std::isfinite(f)) return false;
    out = f;
    return true;
}

bool boolean(std::string_view s, std::string_view key, size_t from, size_t end, bool& out) {
    const size_t v = value_at(s, key, from, end);
    if (v == npos) return false;
    const std::string_view rest = s.substr(v, std::min(end, s.size()) - v);
    if (rest.starts_with("true")) out = true;
    else if (rest.starts_with("false")) out = false;
    else return false;
    return true;
}

size_t extent_end(std::string_view s, size_t open) {
    if (open >= s.size()) return s.size();
    const char o = s[open];
    // Only the opening kind of bracket and its partner are counted; the other kind is passed over.
    const char c = o == '{' ? '}' : ']';
    int depth = 0;
    bool in_str = false;
    for (size_t i = open; i < s.size(); ++i) {
        const char ch = s[i];
        if (in_str) {
            // The escaped byte is stepped over, so \" does not end the string.
            if (ch == '\\') ++i;
            else if (ch == '"') in_str = false;
            continue;
        }
        if (ch == '"') in_str = true;
        else if (ch == o) ++depth;
        else if (ch == c) {
            // For [[1],[2]] the depth runs 1, 2, 1, 2, 1 and the last bracket returns 9, the
            // length of the text.
            if (depth <= 1) return i + 1;
            --depth;
        }
    }
    return s.size();
}

}  // namespace tw::scan
