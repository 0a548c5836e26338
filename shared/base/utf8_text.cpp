#include "shared/base/utf8_text.h"

#include <algorithm>
#include <iterator>

namespace tw {

namespace {

constexpr uint8_t kContinuationMask = 0xC0;
constexpr uint8_t kContinuationTag = 0x80;
constexpr uint8_t kContinuationBits = 0x3F;

bool is_continuation(uint8_t b) { return (b & kContinuationMask) == kContinuationTag; }

// One row per sequence length: the lead byte's tag and the bits it keeps, and
// the smallest code point that needs this many bytes (below it the form is
// overlong).
struct Utf8Form {
    uint8_t lead_mask;
    uint8_t lead_tag;
    uint8_t payload_bits;
    uint32_t min_code_point;
};
constexpr Utf8Form kForms[] = {
    {0xE0, 0xC0, 0x1F, 0x80},     // 110xxxxx 10xxxxxx
    {0xF0, 0xE0, 0x0F, 0x800},    // 1110xxxx, two continuations
    {0xF8, 0xF0, 0x07, 0x10000},  // 11110xxx, three continuations
};

}  // namespace

size_t utf8_sequence_length(std::string_view text, uint32_t& code_point) {
    if (text.empty()) return 0;
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < kContinuationTag) {
        code_point = lead;
        return 1;
    }
    for (size_t k = 0; k < std::size(kForms); ++k) {
        const Utf8Form& f = kForms[k];
        if ((lead & f.lead_mask) != f.lead_tag) continue;
        const size_t n = k + 2;
        if (text.size() < n) return 0;
        uint32_t cp = lead & f.payload_bits;
        for (size_t i = 1; i < n; ++i) {
            const auto b = static_cast<uint8_t>(text[i]);
            if (!is_continuation(b)) return 0;
            cp = (cp << 6) | (b & kContinuationBits);
        }
        if (cp < f.min_code_point || cp > kUtf8MaxCodePoint) return 0;
        if (cp >= kUtf8SurrogateFirst && cp <= kUtf8SurrogateLast) return 0;
        code_point = cp;
        return n;
    }
    return 0;  // a continuation byte, or a lead byte of no form (0xF8 and above)
}

bool utf8_valid(std::string_view text) {
    uint32_t cp = 0;
    while (!text.empty()) {
        const size_t n = utf8_sequence_length(text, cp);
        if (n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

bool utf8_valid(const uint8_t* data, size_t len) {
    return len == 0 || utf8_valid(std::string_view(reinterpret_cast<const char*>(data), len));
}

bool is_bidi_control(uint32_t code_point) {
    return (code_point >= kBidiEmbeddingFirst && code_point <= kBidiEmbeddingLast) ||
           (code_point >= kBidiIsolateFirst && code_point <= kBidiIsolateLast);
}

size_t utf8_scrub_in_place(std::string& text) {
    size_t read = 0, write = 0;
    while (read < text.size()) {
        uint32_t cp = 0;
        const size_t n = utf8_sequence_length(std::string_view(text).substr(read), cp);
        if (n == 0 || is_bidi_control(cp)) {
            read += n == 0 ? 1 : n;
            continue;
        }
        if (write != read) {
            // write < read: a forward copy never reads what it has overwritten.
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(read),
                      text.begin() + static_cast<std::ptrdiff_t>(read + n),
                      text.begin() + static_cast<std::ptrdiff_t>(write));
        }
        read += n;
        write += n;
    }
    const size_t dropped = text.size() - write;
    text.resize(write);
    return dropped;
}

size_t utf8_prefix_bytes(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    size_t n = max_bytes;
    // Step back over continuation bytes (10xxxxxx) of the character at the cut.
    while (n > 0 && is_continuation(static_cast<uint8_t>(text[n]))) --n;
    return n;
}

std::string utf8_cut(std::string_view text, size_t max_bytes) {
    return std::string(text.substr(0, utf8_prefix_bytes(text, max_bytes)));
}

void utf8_cut_in_place(std::string& text, size_t max_bytes) { text.resize(utf8_prefix_bytes(text, max_bytes)); }

}  // namespace tw
