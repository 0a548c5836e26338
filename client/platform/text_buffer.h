// Fixed text buffers (names, hosts, the chat line): a string written into
// a terminated char array of a given capacity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace tw {

// Copies at most cap - 1 bytes of `text` into a terminated buffer.
inline void copy_cut(char* dst, size_t cap, const std::string& text) {
    if (cap == 0) return;
    const size_t n = std::min(text.size(), cap - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, cap - n);
}

}  // namespace tw
