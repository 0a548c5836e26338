// Sunken wreck sites (see sunken_wrecks.h).
#include "shared/scene/sunken_wrecks.h"

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw::procgen {
namespace {

// The floor height the sea-floor query is asked from, metres.
constexpr float kWreckFloorProbeY_m = -8.0f;
// At scale 1.12 the hull origin sits 0.3584 m above the floor. The chest's lift below is in plain
// metres and does not grow with the hull.
constexpr float kHullLift = 0.32f;           // x scale above the floor
constexpr float kChestLift_m = 0.28f;
constexpr float kChestOffsetX = 2.65f;       // x scale, hull-local, turned by the yaw
constexpr float kChestOffsetZ = -1.25f;      // x scale
constexpr float kChestYawOffset_rad = 0.55f;
constexpr float kDegToRad = 0.017453292f;

// The arguments of one site.
struct WreckPlacement {
    uint16_t id;
    float x, z;
    // Units are mixed here: yaw is in radians, heel and pitch are in degrees and converted in
    // build_wreck.
    float yaw_rad, heel_deg, pitch_deg;
    float scale;
    uint32_t seed;
};

// The hub's and the open ocean's two fixed sites.
constexpr WreckPlacement kFixedWrecks[2] = {
    {1, 14.5f, 134.0f, 0.48f, 19.5f, -7.5f, 1.12f, 0x01260001u},
    {2, -124.0f, -18.0f, -1.12f, -22.0f, 9.0f, 1.2f, 0x01260002u},
};

// A biome island's two sites: unit directions of the ring around the island.
constexpr uint16_t kBiomeWreckFirstId = 20;
constexpr float kBiomeWreckRing_m = 22.0f;       // beyond the island radius
constexpr float kBiomeWreckOuterStep_m = 8.0f;   // the second site lies this much farther out
constexpr uint64_t kBiomeWreckSalt = 0xD3F1C2199ABC7E2Eull;
constexpr uint64_t kBiomeWreckBiomeMul = 0xDE0496A85B144583ull;
constexpr uint64_t kBiomeWreckBiomeAdd = 0xCC623AA0C121B3CDull;
constexpr uint32_t kBiomeWreckSecondSeedStep = 977;

// The charted islands' sites.
constexpr uint16_t kIslandWreckFirstId = 10;
constexpr uint64_t kIslandWreckQMul = 0x9E3779B185EBCA87ull;
constexpr uint64_t kIslandWreckRMul = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kIslandWreckSalt = 0x504AE4ull;
constexpr float kWreckUnit16 = 1.5259022e-5f;          // 1/65535 in single precision
constexpr float kIslandWreckGap_m = 26.0f;        // beyond the island radius
constexpr float kIslandWreckSpread_m = 18.0f;
constexpr float kIslandWreckYawOffset_rad = 1.1f;

// A first filter only: the guild fortress and the personal island pass it, but no branch of
// generate_sunken_wrecks adds a site for them.
bool arena_bears_sea(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// The site builder.
SunkenWreckSite build_wreck(ArenaId arena, IslandBiome biome, uint64_t s, const WreckPlacement& p) {
    // The hull takes one floor sample under its origin, so its tilt comes from the placement's
    // angles and not from the slope of the sea bed.
    const float h = ocean_bathymetry_height(arena, biome, s, p.x, p.z, kWreckFloorProbeY_m, nullptr, nullptr);
    SunkenWreckSite w;
    w.id = p.id;
    w.position = Vec3{p.x, h + kHullLift * p.scale, p.z};
    w.rotation = Quat::from_yaw_pitch_roll(p.yaw_rad, p.pitch_deg * kDegToRad, p.heel_deg * kDegToRad);
    w.scale = p.scale;
    float sy = 0.0f, cy = 1.0f;
    // Half the yaw goes into a pure yaw quaternion. Heel and pitch are left out on purpose of the
    // offset, so the chest keeps its plan distance from the hull however far the ship leans.
    sincos_f(p.yaw_rad * 0.5f, sy, cy);
    const Quat qy{0.0f, sy, 0.0f, cy};
    const Vec3 off = qy.rotate(Vec3{kChestOffsetX * p.scale, 0.0f, kChestOffsetZ * p.scale});
    const float cx = p.x + off.x;
    const float cz = p.z + off.z;
    // The chest gets its own floor sample at its own plan position, since the bed there can differ
    // from the bed under the hull; the query starts from the hull's floor height h.
    w.salvage_position = Vec3{cx, ocean_bathymetry_height(arena, biome, s, cx, cz, h, nullptr, nullptr) + kChestLift_m, cz};
    w.salvage_yaw = wrap_angle(p.yaw_rad - kChestYawOffset_rad);  // non-finite gives 0
    w.loot_seed = p.seed;
    w.variant = static_cast<uint8_t>(p.id & 1u);
    return w;
}

// Mixes the island's chart cell with the world seed. The cell terms are computed in 32 bits and
// then zero-extended, so negative cells wrap the same way on every platform: chart_q = -1 gives
// -13 + 5 = -8, which becomes 4294967288. Widening before the multiplication would change every
// site.
uint32_t island_wreck_hash(const SeaIsland& isle, uint64_t s) {
    const uint64_t q = static_cast<uint32_t>(static_cast<uint32_t>(isle.chart_q) * 13u + 5u);
    const uint64_t r = static_cast<uint32_t>(static_cast<uint32_t>(isle.chart_r) * 19u - 3u);
    uint64_t v = (q * kIslandWreckQMul) ^ s ^ (r * kIslandWreckRMul);
    v ^= v >> 30;
    v ^= kIslandWreckSalt;
    v *= detail::kSplitmix64Mul1;
    v ^= v >> 27;
    v *= detail::kSplitmix64Mul2;
    v ^= v >> 31;
    return static_cast<uint32_t>(v);
}

}  // namespace

// The order of the pushes is the order of the list, and the ocean runs both its fixed branch and
// its island branch.
void generate_sunken_wrecks(ArenaId arena, IslandBiome biome, uint64_t seed, std::vector<SunkenWreckSite>& out) {
    out.clear();
    if (!arena_bears_sea(arena)) return;
    const uint64_t s = seed != 0 ? seed : kSunkenWreckDefaultSeed;
    if (arena == ArenaId::OpenOcean || arena == ArenaId::GraveyardHub) {
        for (const WreckPlacement& p : kFixedWrecks) out.push_back(build_wreck(arena, biome, s, p));
    }
    if (arena == ArenaId::BiomeIsland) {
        const uint64_t b = static_cast<uint8_t>(biome);
        // The biome enters the key too, so two biomes with the same world seed get different loot
        // seeds. The positions don't depend on the key.
        const uint64_t k = detail::splitmix64_mix((s ^ kBiomeWreckSalt) ^ (b * kBiomeWreckBiomeMul + kBiomeWreckBiomeAdd));
        const float r = island_biome_config(biome).radius + kBiomeWreckRing_m;
        const float r2 = r + kBiomeWreckOuterStep_m;
        const uint32_t k32 = static_cast<uint32_t>(k);
        // Both factor pairs have length 1, so the sites lie exactly r and r2 from the origin, on
        // nearly opposite sides of the island: 22 m and 30 m beyond its radius.
        const WreckPlacement near{kBiomeWreckFirstId, 0.7775727f * r, 0.628793f * r, 1.58f, 21.0f, -6.0f, 1.1f, k32};
        const WreckPlacement far{static_cast<uint16_t>(kBiomeWreckFirstId + 1), -0.62817365f * r2, -0.7780732f * r2,
                                 -1.35f, -18.5f, -6.0f, 1.1f, k32 + kBiomeWreckSecondSeedStep};
        out.push_back(build_wreck(arena, biome, s, near));
        out.push_back(build_wreck(arena, biome, s, far));
    }
    if (arena == ArenaId::OpenOcean) {
        const ChartedSeaIslands isles = charted_sea_islands(s);
        for (size_t i = 0; i < isles.size(); ++i) {
            const SeaIsland& isle = isles[i];
            const uint32_t f = island_wreck_hash(isle, s);
            // The low 16 bits choose the bearing and bits 8 to 23 the distance, so the two share a
            // byte. With f = 0x00FFFF00 the bearing is 65280/65535 of a turn and the distance is
            // the radius + 26 + 18 m.
            const float g = static_cast<float>(f & 0xFFFFu) * kWreckUnit16 * kTwoPi;
            const float d = isle.radius + kIslandWreckGap_m + static_cast<float>((f >> 8) & 0xFFFFu) * kWreckUnit16 * kIslandWreckSpread_m;
            float sg = 0.0f, cg = 1.0f;
            sincos_f(g, sg, cg);
            // The whole hash also serves as the loot seed. Ids count up from 10 in island order,
            // so a change in that order would move ids between islands.
            const WreckPlacement p{static_cast<uint16_t>(kIslandWreckFirstId + i), isle.pos.x + cg * d,
                                   isle.pos.z + sg * d, g + kIslandWreckYawOffset_rad, 18.0f, -6.5f, 1.15f, f};
            out.push_back(build_wreck(arena, biome, s, p));
        }
    }
}

}  // namespace tw::procgen
