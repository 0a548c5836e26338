// The rock mass around the personal island's starter mine mouth as one
// isosurface cave mesh: while iron remains, a short stub sealed by an
// ore-streaked face just behind the mouth; once the mine is exhausted and
// collapses, a curved tunnel about 15 m long down towards the dungeon.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "shared/base/math.h"
#include "shared/world/spline.h"

#include <array>
#include <cstdint>

namespace tw {

// The seed a breach works with when it is given 0.
constexpr uint64_t kMineBreachDefaultSeed = 0x7E3301204ull;
// Cell edge limits of a generation, metres; the cache builds at 0.5 m.
constexpr float kMineBreachMinCell_m = 0.35f, kMineBreachMaxCell_m = 1.0f;
constexpr float kMineBreachCacheQuality = 0.5f;
constexpr int kMineBreachCellsPerBlock = 4;
constexpr int kMineBreachCacheSlots = 4;
// Two requests whose anchors are closer than this (squared, m^2) share a slot.
constexpr float kMineBreachSameAnchorSq = 0.001f;

namespace procgen {

// The tunnel's centre line from the mouth at `anchor` (running towards -z).
CatmullRomSpline3D starter_mine_breach_spline(const Vec3& anchor);

// The field at p: negative in the open tunnel, positive in rock, and
// negative again outside the bounding box, so the mass is closed off at the
// box faces. `sealed` not 0: the straight stub ending 0.55 m behind the mouth.
float eval_starter_mine_breach_sdf(const Vec3& p, const Vec3& anchor, const CatmullRomSpline3D& spline,
                                   uint16_t sealed, uint64_t seed);

}  // namespace procgen

// A fresh mesh at cell edge clamp(quality, 0.35, 1) (NaN: 0.35). A non-finite
// anchor, or one whose blocks the mesher cannot index, gives an empty mesh.
CaveMesh generate_starter_mine_breach_mesh(const Vec3& anchor, uint16_t iron_remaining, uint64_t seed, float quality);

// The mesh from a four-slot cache replaced in strict rotation, keyed on the
// anchor, sealed (iron not 0) and the defaulted seed. The reference stays
// valid until a later miss reuses the slot. Main thread only.
const CaveMesh& cached_starter_mine_breach_mesh(const Vec3& anchor, uint16_t iron_remaining, uint64_t seed);

namespace mine_breach_detail {
struct MineBreachMeshSlot {
    bool valid = false;
    uint64_t seed = 0;
    uint8_t sealed = 0;
    Vec3 anchor{};
    CaveMesh mesh;
};
struct Cache {
    std::array<MineBreachMeshSlot, kMineBreachCacheSlots> slots;
    uint64_t counter = 0;  // misses so far; the next miss fills slot counter % slots
};
// The process's cache.
Cache& breach_cache();
// The seed a breach works with: seed, or kMineBreachDefaultSeed for 0.
uint64_t defaulted_seed(uint64_t seed);
// Whether a slot holds the mesh of this anchor, sealed state and seed.
bool slot_hits(const MineBreachMeshSlot& s, const Vec3& anchor, uint8_t sealed, uint64_t seed);
}  // namespace mine_breach_detail

}  // namespace tw
