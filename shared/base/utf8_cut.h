// Cutting text to a byte budget without splitting a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// character boundary: a cut that would fall inside a multi-byte sequence
// moves back to the sequence's first byte.
inline size_t utf8_prefix_bytes(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    size_t n = max_bytes;
    // Step back over continuation bytes (10xxxxxx) of the character at the cut.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
    return n;
}

inline std::string utf8_cut(std::string_view text, size_t max_bytes) {
    return std::string(text.substr(0, utf8_prefix_bytes(text, max_bytes)));
}

inline void utf8_cut_in_place(std::string& text, size_t max_bytes) {
    text.resize(utf8_prefix_bytes(text, max_bytes));
}

}  // namespace tw
