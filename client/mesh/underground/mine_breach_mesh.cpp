/*
 * Meshes the rock around a mine mouth by marching a dense box of blocks through a signed distance
 * field made of a tunnel, a surface relief and a bounding box. Whether iron remains picks the
 * tunnel's shape, a sealed stub or a curved bore along a spline, and also the ore colouring. The
 * spline is built once per generation and handed to each field evaluation. The cached entry point
 * reduces iron to a flag and fills in a zero seed before it searches its slots, and generates on a
 * miss.
 */
#include "client/mesh/underground/mine_breach_mesh.h"

#include "client/mesh/underground/isosurface_mesher.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace mine_breach_detail {

// The box the rock mass fills, relative to the anchor.
constexpr float kBoxWest_m = 4.25f, kBoxEast_m = 8.45f, kBoxBack_m = 16.0f, kBoxFront_m = 0.65f;
constexpr float kBoxBelow_m = 1.65f, kBoxAbove_m = 5.65f;
// The block list's reach past the box, relative to the anchor.
constexpr float kListWest_m = 4.4f, kListEast_m = 8.6f, kListBelow_m = 1.8f, kListAbove_m = 6.25f;
// Each reach exceeds the box's own, so samples are taken beyond every face, where the field reads
// open, and the mesher can close the rock there.
constexpr float kListBack_m = 16.4f, kListFront_m = 1.2f;
// The tunnel's arch: half width, wall height, vault height.
constexpr float kHalfWidth_m = 1.95f, kWallHeight_m = 1.65f, kVaultHeight_m = 1.9f;
// The floor fillet.
constexpr float kFilletBelow_m = 0.32f, kFilletFrom_m = 1.63f, kFilletReach_m = 0.32f, kFilletK_m = 0.24f;
// The seal: the end cap behind the mouth, its blend and the relief's share.
constexpr float kSealBehind_m = 0.55f, kSealK_m = 0.22f, kSealRelief = 0.65f;
// Where the relief may not narrow the walkable core or bump the floor.
constexpr float kCoreFloor_m = -0.05f, kCoreHalf_m = 1.67f, kCoreTop_m = 3.25f;
constexpr float kFloorHalf_m = 1.7f, kFloorBand_m = 0.28f;
constexpr float kProjectHeight_m = 1.65f;
// A 256th of a full turn, so the seed's byte spreads the phase over one period. The default seed
// folds to 7 xor 4 = 3, a phase of about 0.074.
constexpr float kPhaseStep_rad = 0.02454369f;
constexpr float kSplineStep_m = 0.5f;

// The ore streaks of the seal face and the colouring's noise.
constexpr uint64_t kTintNoiseSalt = 0x330BEEFull;
constexpr Vec3 kRock{0.27f, 0.25f, 0.24f}, kOre{0.46f, 0.34f, 0.28f}, kMoss{0.185f, 0.296f, 0.1275f};
// Reaches 0.6 m deeper than the cap plane, so the seal face stays in the streaked zone after the
// relief has shifted it by up to about 0.11 m.
constexpr float kSealFaceBehind_m = 1.15f;
constexpr float kMossDryness = 0.58f, kMossAmount = 0.32f, kMossFloor = 1e-4f;

uint64_t defaulted_seed(uint64_t seed) { return seed == 0 ? kMineBreachDefaultSeed : seed; }

// Smooth maximum: equal to the plain one once a and b differ by k or more, and k / 4 higher where
// they meet. With rock positive, that extra rounds an inner corner. k must be above 0.
float smax(float a, float b, float k) {
    const float h = clampf(0.5f + 0.5f * (a - b) / k, 0.0f, 1.0f);
    return a * h + b * (1.0f - h) + k * h * (1.0f - h);
}

// The arch profile at lateral distance l and height dy above the floor.
float arch(float l, float dy) {
    // Above the walls the profile is a half ellipse. Both branches are zero at l = 1.95 where they
    // join, so the wall runs on without a step, and the crown lies at 1.65 + 1.9 = 3.55 m.
    if (dy > kWallHeight_m)
        return kVaultHeight_m * (hypot_f(l / kHalfWidth_m, (dy - kWallHeight_m) / kVaultHeight_m) - 1.0f);
    return l - kHalfWidth_m;
}

// Expects l as an absolute distance. Below the floor -dy is positive, so the maximum makes rock
// there. The blend is confined to the foot of the wall: at l = 1.95, dy = 0 it gives 0.06 instead
// of 0, filling the corner.
float with_floor(float l, float dy) {
    const float e = arch(l, dy);
    if (dy < kFilletBelow_m && l > kFilletFrom_m && e > -kFilletReach_m) return smax(-dy, e, kFilletK_m);
    return std::max(-dy, e);
}

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Cache& breach_cache() {
    static Cache s_slots;
    return s_slots;
}

// The anchor test is a tolerance of about 3.2 cm: a shift of 3 cm (0.0009) hits, one of 4 cm
// (0.0016) misses.
bool slot_hits(const MineBreachMeshSlot& s, const Vec3& anchor, uint8_t sealed, uint64_t seed) {
    return s.valid && s.sealed == sealed && s.seed == seed && length_sq(s.anchor - anchor) < kMineBreachSameAnchorSq;
}

}  // namespace mine_breach_detail

namespace procgen {

// All points share the anchor's height, so the floor is level while the line bends 4.65 m towards
// +x. The last point stays 1.6 m inside the back of the rock box.
CatmullRomSpline3D starter_mine_breach_spline(const Vec3& a) {
    const std::array<Vec3, 5> points{{{a.x, a.y, a.z + 0.5f},
                                      {a.x, a.y, a.z - 3.2f},
                                      {a.x + 0.35f, a.y, a.z - 6.4f},
                                      {a.x + 2.25f, a.y, a.z - 10.2f},
                                      {a.x + 4.65f, a.y, a.z - 14.4f}}};
    return CatmullRomSpline3D(points, mine_breach_detail::kSplineStep_m);
}

float eval_starter_mine_breach_sdf(const Vec3& p, const Vec3& a, const CatmullRomSpline3D& spline, uint16_t sealed,
                                   uint64_t seed) {
    using namespace mine_breach_detail;
    const uint64_t s = defaulted_seed(seed);
    const float dy = p.y - a.y;
    // Steps 1-3: the phase, the relief and the bounding box.
    const float phase = static_cast<float>(((s >> 32) ^ s) & 0xFFu) * kPhaseStep_rad;
    // The relief lies within 0.17 m either way; positive values add rock. It uses world
    // coordinates, so the pattern does not travel with the anchor.
    const float o = 0.06f * sin_f(1.75f * p.y + 0.85f * p.z) + 0.11f * sin_f(phase + 1.15f * p.x) * cos_f(1.05f * p.z - phase);
    // Distance to the nearest box face, positive inside and negative outside.
    const float r = std::min({a.x + kBoxEast_m - p.x, p.x - (a.x - kBoxWest_m), p.z - (a.z - kBoxBack_m),
                              a.z + kBoxFront_m - p.z, a.y + kBoxAbove_m - p.y, p.y - (a.y - kBoxBelow_m)});
    // Steps 4-7: the tunnel, sealed or open.
    float d;
    if (sealed != 0) {
        // The stub runs straight along z, so the spline is not consulted while sealed.
        const float f = with_floor(std::fabs(p.x - a.x), dy);
        const float cap = (a.z - kSealBehind_m) - p.z;
        d = smax(f, cap, kSealK_m) + kSealRelief * o;
    } else {
        const float l = std::fabs(spline.project_point_3d(p, kProjectHeight_m).lateral);
        // Inside the core just the bulges are dropped and hollows remain. Near the floor both are
        // dropped, which keeps the walking surface at the anchor's height.
        const bool keep_core = o > 0.0f && dy >= kCoreFloor_m && l < kCoreHalf_m && dy < kCoreTop_m;
        const bool keep_floor = l < kFloorHalf_m && std::fabs(dy) < kFloorBand_m;
        d = with_floor(l, dy) + (keep_core || keep_floor ? 0.0f : o);
    }
    // The minimum reads open wherever either part is open, so it carves the tunnel and also ends
    // the rock at the box.
    return std::min(d, r);
}

}  // namespace procgen

CaveMesh generate_starter_mine_breach_mesh(const Vec3& a, uint16_t iron_remaining, uint64_t seed, float quality) {
    using namespace mine_breach_detail;
    CaveMesh mesh;
    if (!finite3(a)) return mesh;
    const uint64_t s = defaulted_seed(seed);
    const uint16_t sealed = iron_remaining != 0 ? 1 : 0;
    const float cell = clampf(quality, kMineBreachMinCell_m, kMineBreachMaxCell_m);
    const float block = cell * static_cast<float>(kMineBreachCellsPerBlock);
    // Step 2: the dense block list, z outermost and x innermost.
    auto index = [block](float v) { return std::floor(v / block); };
    // Kept as floats until the range test below has passed, because converting an out-of-range
    // float to int32_t is undefined.
    const float lo[3] = {index(a.x - kListWest_m), index(a.y - kListBelow_m), index(a.z - kListBack_m)};
    const float hi[3] = {index(a.x + kListEast_m), index(a.y + kListAbove_m), index(a.z + kListFront_m)};
    const float limit = static_cast<float>(cave_mesher::kMaxBlockIndex);
    // Written as a negated condition so that a NaN index is refused too.
    for (int i = 0; i < 3; ++i)
        if (!(lo[i] >= -limit && hi[i] <= limit)) return mesh;
    // The loops visit each index once, so no key set is needed. An anchor at the origin with 0.5 m
    // cells gives 8 x 5 x 10 = 400 blocks.
    std::vector<cave_mesher::BlockIndex> blocks;
    for (int32_t bz = static_cast<int32_t>(lo[2]); bz <= static_cast<int32_t>(hi[2]); ++bz)
        for (int32_t by = static_cast<int32_t>(lo[1]); by <= static_cast<int32_t>(hi[1]); ++by)
            for (int32_t bx = static_cast<int32_t>(lo[0]); bx <= static_cast<int32_t>(hi[0]); ++bx)
                blocks.push_back({bx, by, bz});
    // Step 3: the mesher with the mine's field and colouring.
    const procgen::CatmullRomSpline3D spline = procgen::starter_mine_breach_spline(a);
    auto field = [&](const Vec3& p) { return procgen::eval_starter_mine_breach_sdf(p, a, spline, sealed, s); };
    auto colouring = [&](const Vec3& p, const Vec3& n) {
        Vec3 rgb = kRock * (0.8f + 0.28f * cave_mesher::vnoise3(p * 0.42f, s ^ kTintNoiseSalt));
        if (sealed != 0 && p.z >= a.z - kSealFaceBehind_m) {
            // Cutting off the negative half wave and squaring the rest leaves narrow streaks with
            // bare rock between them.
            const float streak = std::max(sin_f(3.8f * p.x + 4.4f * p.y), 0.0f);
            rgb = lerp3(rgb, kOre, 0.48f * streak * streak);
        }
        const float moss = clampf(procgen::compute_stone_moss_blend(n, p, kMossDryness, kMossAmount), 0.0f, 1.0f);
        // Applied after the ore, so moss lies over the streaks.
        if (moss > kMossFloor) rgb = lerp3(rgb, kMoss, 0.82f * moss);
        return rgb;
    };
    cave_mesher::march_sparse_blocks(blocks, cell, kMineBreachCellsPerBlock, field, colouring, mesh);
    return mesh;
}

const CaveMesh& cached_starter_mine_breach_mesh(const Vec3& anchor, uint16_t iron_remaining, uint64_t seed) {
    using namespace mine_breach_detail;
    Cache& c = breach_cache();
    // Any remaining amount gives the same key and mesh, so mining causes no rebuild until the iron
    // reaches 0.
    const uint8_t sealed = iron_remaining != 0 ? 1 : 0;
    const uint64_t s = defaulted_seed(seed);
    for (const MineBreachMeshSlot& slot : c.slots)
        if (slot_hits(slot, anchor, sealed, s)) return slot.mesh;
    MineBreachMeshSlot& slot = c.slots[c.counter % kMineBreachCacheSlots];
    ++c.counter;
    slot.valid = true;
    slot.seed = s;
    slot.sealed = sealed;
    // The mesh keeps the anchor it was built for; a later hit within the tolerance gets that
    // position, not its own.
    slot.anchor = anchor;
    slot.mesh = generate_starter_mine_breach_mesh(anchor, sealed, s, kMineBreachCacheQuality);
    return slot.mesh;
}

}  // namespace tw
