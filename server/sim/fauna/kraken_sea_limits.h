#pragma once
// Where the roaming kraken may swim: away from the lighthouse zones around
// the home island, its pier and each charted island's dock and shore, and
// over water at least 7.5 m deep. Pure functions of a position, a velocity
// and the ocean seed (0 = the default ocean seed). `disabled` (a staged
// kraken) turns every limit off.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// The soft push (x, 0, z) in m/s^2 away from the zones; *inside (when given)
// tells whether the point lies in any of them.
Vec3 evaluate_kraken_lighthouse_repulsion(const Vec3& pos, uint64_t seed, bool* inside, bool disabled);
// Moves x and z out of the zones' inner discs and removes the inward velocity.
void enforce_kraken_lighthouse_hard_boundary(Vec3& pos, Vec3& vel, uint64_t seed, bool disabled);
// Steers away from shoals ahead and relocates a position already in shallows.
void enforce_kraken_bathymetry_clearance(Vec3& pos, Vec3& vel, uint64_t seed, bool disabled);

}  // namespace tw
