/*
 * Copies text byte by byte into printable ASCII, escaping quotes, backslashes and everything
 * outside 0x20-0x7E.
 */
#include "shared/base/log_text.h"

namespace tw {

std::string escape_log_text(std::string_view text, size_t max_bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const size_t n = text.size() < max_bytes ? text.size() : max_bytes;
    out.reserve(n + 8);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\\' || ch == '\'' || ch == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        } else if (ch < 0x20 || ch > 0x7E) {
            // Each such byte becomes four characters, 0x0A giving \x0a, so 64 input bytes can grow
            // to 256.
            out += "\\x";
            out.push_back(kHex[ch >> 4]);
            out.push_back(kHex[ch & 15]);
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
    // Marks a cut; text of exactly max_bytes gets no dots.
    if (text.size() > n) out += "...";
    return out;
}

}  // namespace tw
