#pragma once
// Checksums of exact float bit patterns for the golden tables of built assets.
#include <bit>
#include <cstdint>

#include "shared/base/math.h"
#include "support/same_bits.h"  // bits()

namespace tw::testing {

struct BitHash {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a 64
    void add_u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    }
    void add(float f) { add_u32(std::bit_cast<uint32_t>(f)); }
    void add(const Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

}  // namespace tw::testing
