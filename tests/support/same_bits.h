#pragma once
// Bit-for-bit comparison of records, one field at a time. Floats compare by
// their bit patterns, so -0 differs from +0 and a NaN equals only the same
// NaN; padding bytes, whose contents no compiler promises, are never read (a
// memcmp over a whole record reads them).
//
//   return FieldBits{}.field("pos", a.pos, b.pos).field("yaw", a.yaw, b.yaw);
//
// converts to an AssertionResult naming the first field that differs.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "shared/base/math.h"

namespace tw::testing {

// The bit pattern of a float, for goldens and bit-exact comparisons.
inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

inline bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
bool same_bits(T a, T b) { return a == b; }
inline bool same_bits(const Vec3& a, const Vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}
inline bool same_bits(const Quat& a, const Quat& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z) && same_bits(a.w, b.w);
}
inline bool same_bits(const Transform& a, const Transform& b) { return same_bits(a.pos, b.pos) && same_bits(a.rot, b.rot); }
template <class T, size_t N>
bool same_bits(const T (&a)[N], const T (&b)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}

class FieldBits {
public:
    template <class T>
    FieldBits& field(const char* name, const T& a, const T& b) {
        if (first_diff_.empty() && !same_bits(a, b)) first_diff_ = name;
        return *this;
    }
    operator ::testing::AssertionResult() const {
        if (first_diff_.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "field " << first_diff_ << " differs";
    }

private:
    std::string first_diff_;
};

}  // namespace tw::testing
