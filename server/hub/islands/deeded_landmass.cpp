/*
 * Works out a hex parcel's ring, whether a deed may sit on it, its centre in metres and its
 * derived seed. Each result depends on q and r alone. There is no shared state and no required
 * call order.
 */
#include "server/hub/islands/deeded_landmass.h"

#include <cstdlib>

namespace tw::hub {

namespace {
constexpr uint64_t kSeedSalt = 0x7E5EA1420001ull;
constexpr uint64_t kSeedOfSalt = 0x7E327D006E045EEDull;
constexpr double kHexRowFactor = 0.8660254037844386;
}  // namespace

int32_t hex_ring(int32_t q, int32_t r) {
    // Widened to 64 bits so q + r cannot overflow. For q 3, r -1 the sum is 3 + 1 + 2 = 6, which
    // gives ring 3.
    const int64_t s = std::llabs(q) + std::llabs(r) + std::llabs(static_cast<int64_t>(q) + r);
    return static_cast<int32_t>(s / 2);
}

bool parcel_may_hold_deed(int32_t q, int32_t r) {
    const int32_t ring = hex_ring(q, r);
    if (ring < kDeedRingMin || ring > kDeedRingMax || ring == kDeedShippingRing) return false;
    return q != 0 && r != 0 && q + r != 0;
}

Vec3 parcel_center(int32_t q, int32_t r) {
    const double x = kParcelSpacingM * (static_cast<double>(q) + static_cast<double>(r) / 2.0);
    const double z = kParcelSpacingM * static_cast<double>(r) * kHexRowFactor;
    return Vec3{static_cast<float>(x), 0.0f, static_cast<float>(z)};
}

uint64_t derived_parcel_seed(int32_t q, int32_t r) {
    const uint64_t uq = static_cast<uint32_t>(q), ur = static_cast<uint32_t>(r);
    const uint64_t l = (uq * 0x9E3779B97F4A7C15ull) ^ (ur * 0x7EB08EDA39C9CB72ull);
    // Here z would start at 0 and the mixing below would keep it 0, which a deed record reads as
    // "derive", so a fixed seed is returned.
    if (l == kSeedSalt) return kSeedOfSalt;
    uint64_t z = l ^ kSeedSalt;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace tw::hub
