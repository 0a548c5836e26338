/*
 * Derives an island's resource nodes and its tree and rock obstacles from hashes of seed, biome
 * and slot number. Both generators resolve the seed, spread their candidates round a jittered
 * ring, drop those that fail the placement tests and keep the rest in slot order. A dropped slot
 * gets no replacement and changes nothing about the others, because no random state passes from
 * one slot to the next. The helpers at the top supply the landing point, the corridor test and the
 * terrain heights; the settlement placement and the prop scatter use some of them too.
 */
#include "shared/world/island_content.h"

#include <algorithm>
#include <cmath>

#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"

namespace tw {
namespace island_detail {

namespace {
// Unit direction of the landing path's second leg is (kLegBx, -kLegBzMag).
constexpr float kLegBxIslandContent = 0.58103514f;
// The squares of the two parts add up to 1, so a dot product with this direction is a length in
// metres.
constexpr float kLegBzMag = 0.8138785f;

}  // namespace

PlanPoint landing_point(IslandBiome biome) {
    if (is_home(biome)) return {-6.0f, 38.0f};
    return {0.0f, island_biome_config(biome).trail_start_z};
}

// Only the leg nearer to the point decides. An offset of (3, -4) from the start has qa = 9 and qb
// of about 13, so leg A rules and the point is inside when half_width is 3 or more.
bool in_landing_corridor(float x, float z, float x0, float z0, float half_width) {
    const float dx = x - x0;
    const float dz = z - z0;
    // Leg A: from the landing point 6 m towards -z.
    const float az = dz + clampf(-dz, 0.0f, 6.0f);
    const float qa = dx * dx + az * az;
    // Leg B: on from (0, -6) along the bent direction; t9 keeps the overshoot
    // to 9 so the 8.8 end bound can be told apart from the leg's 8 m end.
    const float t9 = clampf(dx * kLegBxIslandContent - (dz + 6.0f) * kLegBzMag, 0.0f, 9.0f);
    const float t8 = std::min(t9, 8.0f);
    const float ox = dx - t8 * kLegBxIslandContent;
    const float oz = dz - (-6.0f - t8 * kLegBzMag);
    const float qb = ox * ox + oz * oz;
    // The squared distances pick the leg; a tie goes to leg A.
    if (qa <= qb) return dz <= 0.6f && std::fabs(dx) <= half_width;
    // (kLegBzMag, kLegBx) is perpendicular to the leg, so the sum is the sideways offset alone. A
    // point 8.5 along still passes, since its 0.5 past the end does not count as sideways.
    return t9 <= 8.8f && std::fabs(ox * kLegBzMag + oz * kLegBxIslandContent) <= half_width;
}

// The home heightfield is fixed, so s has no effect there.
float vertex_height(uint64_t s, IslandBiome biome, float x, float z) {
    if (is_home(biome)) return sample_starter_vertex_height(x, z);
    return sample_island_height(s, biome, x, z);
}

float ground_height(uint64_t s, IslandBiome biome, float x, float z) {
    return flora_detail::sample_flora_terrain_height(biome, s, x, z);
}

}  // namespace island_detail

using namespace island_detail;

namespace {

// Ring slot kinds by slot: home island by i mod 3, biome islands by i mod 4
// (slot 0 of each four takes the biome's geode kind).
constexpr uint8_t kHomeRingKinds[3] = {kNodeKindGeneric, kNodeKindIronVein, kNodeKindBonePile};

struct FixedNode {
    uint16_t id;
    uint8_t kind;
    float x, z;
    bool on_terrain;  // false: stands on the harbour flat at 0.8
};
constexpr FixedNode kHomeFixedNodes[6] = {
    {15, kNodeKindTimberGrove, -26.5f, 48.5f, true},  {16, kNodeKindCutStone, 27.5f, 50.5f, true},
    {17, kNodeKindIronVein, -24.0f, 41.5f, true},     {18, kNodeKindTimberGrove, -64.5f, 40.5f, false},
    {19, kNodeKindCutStone, -62.0f, 46.2f, false},    {20, kNodeKindIronVein, -51.0f, 24.5f, false},
};

struct TrailNode {
    uint8_t kind;
    float x;
    float dz;  // offset from trail_end_z - 22
};
constexpr TrailNode kTrailNodes[3] = {
    {kNodeKindTimberGrove, -12.5f, 0.0f}, {kNodeKindCutStone, 12.5f, -3.5f}, {kNodeKindIronVein, -14.5f, -9.0f}};

}  // namespace

// The order of tests matters: a ring candidate is first moved off the trail, and the cavern,
// corridor and height tests then judge the place where the node will stand.
std::vector<ResourceNodeNet> generate_island_nodes(uint64_t seed, IslandBiome biome) {
    const uint64_t s = island_effective_seed(seed, biome);
    const uint64_t bv = biome_u64(biome);
    const bool home = is_home(biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const PlanPoint land = landing_point(biome);

    std::vector<ResourceNodeNet> out;
    out.reserve(kIslandRingNodeSlots);
    for (int i = 0; i < kIslandRingNodeSlots; ++i) {
        const uint64_t iu = static_cast<uint64_t>(i);
        const uint32_t ha = static_cast<uint32_t>(fin(s ^ (bv * 19u + 3u) * kP2 ^ (iu + 1u) * kP1) & 0xFFu);
        const uint32_t hb =
            static_cast<uint32_t>(fin(s ^ (bv * 31u + 7u) * kP2 ^ (iu + 41u) * kP1 ^ 0x999u) & 0xFFu);
        const float fa = static_cast<float>(ha) / 255.0f;
        const float fb = static_cast<float>(hb) / 255.0f;
        // Slots are 2 pi / 14 = 0.449 rad apart and the jitter stays below that, so neighbouring
        // slots keep their order round the ring.
        const float theta = (static_cast<float>(i) / 14.0f * 2.0f) * kPi + fa * (home ? 0.35f : 0.32f);
        float x = 0.0f;
        float z = 0.0f;
        if (home) {
            // A radius of 18 to 58 round (34, -118), with z stretched by 1.1, covers x from -24 to
            // 92 and z from -181.8 to -54.2.
            const float r = fb * 40.0f + 18.0f;
            x = r * cos_f(theta) + 34.0f;
            z = (r * sin_f(theta)) * 1.1f - 118.0f;
            x = std::clamp(x, -26.0f, 92.0f);
            z = std::clamp(z, -182.0f, -48.0f);
            if (starter_island_road_or_plaza_weight(x, z) > 0.15f) continue;
        } else {
            const float r = fb * (row.radius * 0.56f) + 20.0f;
            x = cos_f(theta) * r;
            z = sin_f(theta) * r;
            const float c = detail::trail_center_x(biome, z);
            // The push goes to the side the node is already on: 1 m right of the centre becomes
            // 6.2 m. z is unchanged, so c still holds.
            if (std::fabs(x - c) < 4.5f) x += x >= c ? 5.2f : -5.2f;
        }
        if (is_in_waterfall_cavern_footprint(biome, x, z, 8.0f)) continue;
        if (in_landing_corridor(x, z, land.x, land.z, 6.15f)) continue;
        const float y = ground_height(s, biome, x, z);
        if (y < 0.8f) continue;
        uint8_t kind = 0;
        if (home) {
            // The kind follows the slot, not the count of kept nodes, so a rejected slot does not
            // shift the kinds after it.
            kind = kHomeRingKinds[i % 3];
        } else {
            switch (i % 4) {
                case 0: kind = static_cast<uint8_t>(row.node_kind); break;
                case 1: kind = kNodeKindIronVein; break;
                case 2: kind = kNodeKindGeneric; break;
                default: kind = kNodeKindBonePile; break;
            }
        }
        out.push_back(ResourceNodeNet{static_cast<uint16_t>(i + 1), kind, Vec3{x, y, z}, 0.0f});
    }

    if (home) {
        for (const FixedNode& f : kHomeFixedNodes) {
            // Fixed nodes skip all placement tests, so all six are present for every seed.
            const float y = f.on_terrain ? sample_starter_island_height(f.x, f.z) : 0.8f;
            out.push_back(ResourceNodeNet{f.id, f.kind, Vec3{f.x, y, f.z}, 0.0f});
        }
        return out;
    }

    // Trail-side nodes near the far end; a rejected candidate takes no id.
    const float zbase = row.trail_end_z - 22.0f;
    uint16_t next_id = 15;
    for (const TrailNode& t : kTrailNodes) {
        float x = t.x;
        const float z = zbase + t.dz;
        const float c = detail::trail_center_x(biome, z);
        // Unlike the ring's push, this sets the distance to exactly 6.5 m from the trail centre.
        if (std::fabs(x - c) < 5.0f) x = x >= c ? c + 6.5f : c - 6.5f;
        const float y = ground_height(s, biome, x, z);
        if (y < 0.75f) continue;
        out.push_back(ResourceNodeNet{next_id++, t.kind, Vec3{x, y, z}, 0.0f});
    }
    return out;
}

std::vector<IslandObstacle> generate_island_obstacles(uint64_t seed, IslandBiome biome) {
    const uint64_t s = island_effective_seed(seed, biome);
    const uint64_t bv = biome_u64(biome);
    const bool home = is_home(biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const PlanPoint land = landing_point(biome);
    const float z1 = row.trail_end_z;

    std::vector<IslandObstacle> out;
    out.reserve(42);
    for (int i = 0; i < kIslandObstacleCandidates; ++i) {
        const uint64_t iu = static_cast<uint64_t>(i);
        const uint32_t a = low32(fin(s ^ (bv * 43u) * kP2 ^ (3u * iu + 5u) * kP1 ^ 0x4444u));
        const uint32_t b = low32(fin(s ^ (bv * 61u) * kP2 ^ (7u * iu + 11u) * kP1 ^ 0x8888u));
        // The step is 2 pi / 40 = 0.157 rad and the jitter reaches 0.45, so neighbours can overlap
        // or change places.
        const float theta = (static_cast<float>(i) / 40.0f * 2.0f) * kPi +
                            static_cast<float>(a & 0xFFu) / 255.0f * 0.45f;
        const float u = static_cast<float>(b & 0xFFu) / 255.0f;
        float x = 0.0f;
        float z = 0.0f;
        if (home) {
            const float r = u * 50.0f + 14.0f;
            x = r * cos_f(theta) + 34.0f;
            z = (r * sin_f(theta)) * 1.12f - 118.0f;
            if (!(z >= -188.0f && z <= -46.0f && x >= -28.0f)) continue;
            if (hypot_f((x - 34.0f) / 68.0f, (z + 118.0f) / 78.0f) > 1.04f) continue;
            if (starter_island_road_or_plaza_weight(x, z) > 0.1f) continue;
        } else {
            const float r = u * (row.radius * 0.72f) + 16.0f;
            x = cos_f(theta) * r;
            z = sin_f(theta) * r;
        }
        if (hypot_f(x - land.x, z - land.z) < 9.5f) continue;
        if (in_landing_corridor(x, z, land.x, land.z, 6.15f)) continue;
        // Obstacles too near the trail are dropped here, where ring nodes would be moved aside.
        if (!home) {
            if (hypot_f(x, z - z1) < 16.0f) continue;
            if (is_in_waterfall_cavern_footprint(biome, x, z, 6.0f)) continue;
            if (std::fabs(x - detail::trail_center_x(biome, z)) < 4.8f) continue;
        }
        const float y = ground_height(s, biome, x, z);
        if (y < 0.85f) continue;
        const float v = static_cast<float>(b & 0xFu) / 15.0f;
        IslandObstacle o;
        o.pos = Vec3{x, y, z};
        // A multiple of 3 makes a rock, about one in three. For a tree, height bits of 6 give 6 /
        // 15 * 2.5 + 5.5 = 6.5 m.
        if ((a >> 8) % 3u != 0) {
            o.radius = v * 0.25f + 0.68f;
            o.height = static_cast<float>((a >> 16) & 0xFu) / 15.0f * 2.5f + 5.5f;
            o.is_rock = 0;
        } else {
            o.radius = v * 0.45f + 1.05f;
            o.height = 3.2f;
            o.is_rock = 1;
        }
        out.push_back(o);
    }
    return out;
}

}  // namespace tw
