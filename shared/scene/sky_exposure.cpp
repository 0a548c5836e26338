/*
 * Tells whether a point lies under open sky, grades how open it is from 0 to 1, and picks the
 * torches that light an arena. In the hub the yes-or-no test and the graded one walk through the
 * same covers (boxes, cove, spiral tunnel, alcove, cave throat), the graded one mostly with wider,
 * soft edges, so a cover that moves has to move in both. On the biome island both share one
 * landing mouth. A layout settles the yes-or-no test in any arena, but the graded one reads it
 * only for arenas 3 to 8.
 */
#include "shared/scene/sky_exposure.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/scene/sky_visibility.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// Filled in three runs: indices 0-9 from the list, 10-17 from the ring and 18-30 from kRest. The
// writes are not bounds-checked, so kHubTorchCount must be at least 31, and adding to one run
// means moving the start of the next.
std::array<DungeonTorchLight, kHubTorchCount> make_hub_torches() {
    std::array<DungeonTorchLight, kHubTorchCount> t{{
        {{9.7f, 11.25f, -2.3f}, 2.35f},   {{22.3f, 11.25f, -2.3f}, 2.35f}, {{9.7f, 11.25f, 10.3f}, 2.35f},
        {{22.3f, 11.25f, 10.3f}, 2.35f},  {{16.0f, 13.6f, 4.0f}, 2.55f},   {{-86.0f, 37.45f, -26.4f}, 1.95f},
        {{-86.0f, 37.45f, -21.6f}, 1.95f}, {{-74.6f, 37.45f, -12.0f}, 1.95f}, {{-69.4f, 37.45f, -12.0f}, 1.95f},
        {{-86.0f, 35.45f, -24.0f}, 1.55f},
    }};
    // Torches 11-18: the cove's ring. The height is the float just below 3.15.
    for (int i = 0; i < 8; ++i) {
        const float f = static_cast<float>(i) / 8.0f;
        // One eighth of a turn per torch, with the ring turned by 0.22 radians. Torch i = 0 lands
        // at about x = -51.68, z = 33.14.
        const float a = (f + f) * kPi + 0.22f;
        t[static_cast<size_t>(10 + i)] = {{-59.0f + 7.5f * cos_f(a), 3.1499999f, 31.5f + 7.5f * sin_f(a)}, 2.75f};
    }
    constexpr DungeonTorchLight kRest[] = {
        {{-46.8f, 16.35f, 30.2f}, 2.65f}, {{-46.8f, 16.35f, 37.8f}, 2.65f}, {{-56.0f, 22.8f, 2.0f}, 2.1f},
        {{-60.4f, 3.25f, 10.6f}, 2.45f},  {{-55.6f, 3.25f, 10.6f}, 2.45f},  {{-52.5f, 3.6f, 13.0f}, 2.1f},
        {{-78.0f, 4.2f, 47.5f}, 2.85f},   {{-78.0f, 7.95f, 42.6f}, 2.95f},  {{-78.0f, 14.15f, 53.2f}, 2.45f},
        {{2.05f, 2.85f, 66.5f}, 2.15f},   {{6.75f, 2.85f, 66.5f}, 2.15f},   {{2.05f, 2.55f, 76.5f}, 2.35f},
        {{6.75f, 2.55f, 76.5f}, 2.35f},
    };
    for (size_t i = 0; i < std::size(kRest); ++i) t[18 + i] = kRest[i];
    return t;
}

bool under_hub_cover(const Vec3& p) {
    for (const ArenaBox& b : kHubSkyCoverBoxes) {
        if (upward_ray_hits_obb(b, p)) return true;
    }
    return false;
}

}  // namespace

const std::array<DungeonTorchLight, kHubTorchCount> kHubTorches = make_hub_torches();

LandingMouth biome_island_landing_mouth(const ProcgenDesc& desc) {
    // The remainder picks the case: 0 is the fixed tunnel mouth, 1 to 4 are biomes, so palette 7
    // reads as biome 2. For a biome the mouth's height is the island's ground at the start of the
    // trail.
    const uint8_t b = static_cast<uint8_t>(desc.palette % 5u);
    if (b == 0) return {-6.0f, 38.0f, 13.6f};  // the spiral tunnel's first control point
    const IslandBiome biome = static_cast<IslandBiome>(b);
    const float l = island_biome_config(biome).trail_start_z;
    const uint64_t e = island_effective_seed(desc.seed, biome);
    return {0.0f, l, sample_island_height(e, biome, 0.0f, l)};
}

// A box 4.8 m wide that reaches 4.2 m towards lower z and 1.2 m the other way. For the fixed mouth
// that is z from 33.8 to 39.2 and y from 13.1 to just under 17.6. A NaN coordinate fails the
// comparisons and counts as outside.
bool is_in_landing_mouth(const LandingMouth& m, const Vec3& p) {
    if (!(std::fabs(p.x - m.a) <= 2.4f)) return false;
    const float dz = p.z - m.l;
    if (!(dz >= -4.2f && dz <= 1.2f)) return false;
    const float dy = p.y - m.y;
    return dy >= -0.5f && dy < 4.0f;
}

bool is_arena_point_exposed_to_sky_cpu(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                       const Vec3& p) {
    // Must come first: arenas 3 to 8 are closed below only when there is no layout to ask.
    if (layout != nullptr) return is_point_exposed_to_sky_cpu(*layout, p);
    const uint8_t a = static_cast<uint8_t>(arena);
    if (a >= 3 && a <= 8) return false;
    if (arena == ArenaId::BiomeIsland) return !is_in_landing_mouth(biome_island_landing_mouth(desc), p);
    if (arena != ArenaId::GraveyardHub) return true;
    if (under_hub_cover(p)) return false;
    // The cove cavern.
    if (p.x >= -118.0f && p.x <= -38.0f && p.z >= 8.0f && p.z <= 67.0f && p.y < 22.5f) return false;
    // The spiral tunnel.
    const procgen::SplineProjection3D t = procgen::forest_spiral_tunnel_spline().project_point_3d(p, 1.85f);
    // The first 1.5 of the spline's s stays exposed, so the tunnel's entrance still counts as
    // open.
    if (t.frame.s > 1.5f && t.plan_distance <= 3.4f && t.dy >= -0.6f && t.dy < 5.85f) return false;
    // The boulder alcove.
    const Vec3 al = procgen::spiral_boulder_alcove_world_pos(nullptr);
    // A cylinder of 3 m radius, from 0.9 m below the alcove's point to 3.9 m above it.
    if (hypot_f(p.x - al.x, p.z - al.z) <= 3.0f && std::fabs(p.y - (al.y + 1.5f)) <= 2.4f) return false;
    // The cave throat.
    float along = 0.0f;
    float across = 0.0f;
    if (project_dogleg_throat(kPiratesCoveCaveMouthPos, p, along, across, nullptr, 0.2f)) return false;
    return true;
}

float eval_subterranean_sky_openness(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                     const Vec3& p) {
    const uint8_t a = static_cast<uint8_t>(arena);
    // An exposed point in these arenas reaches 0.85, not 1; without a layout the answer is 0.
    if (a >= 3 && a <= 8) return layout != nullptr && is_point_exposed_to_sky_cpu(*layout, p) ? 0.85f : 0.0f;
    switch (arena) {
        case ArenaId::GraveyardHub: {
            // Each cover can only lower o through a minimum, so where covers overlap the darkest
            // one wins and they do not multiply.
            float o = 1.0f;
            if (p.y < 23.0f) {
                const float s1 = smoothstep(-122.0f, -112.0f, p.x);
                const float s2 = smoothstep(5.0f, 12.0f, p.z);
                const float s3 = smoothstep(-33.0f, -42.0f, p.x);
                const float s4 = smoothstep(68.5f, 61.0f, p.z);
                // Edges given high to low make the step fall as the coordinate grows. In the
                // middle of the cove, at (-80, 10, 30), m is 1 and s5 is 0, which gives 0; towards
                // lower x, s5 brings back up to 0.16.
                const float s5 = smoothstep(-92.0f, -114.0f, p.x);
                const float s6 = smoothstep(23.0f, 20.5f, p.y);
                const float m = s6 * ((s1 * s3) * (s2 * s4));
                o = std::fmin(1.0f - (1.0f - 0.16f * s5) * m, 1.0f);
            }
            const procgen::SplineProjection3D t = procgen::forest_spiral_tunnel_spline().project_point_3d(p, 1.85f);
            if (t.plan_distance < 4.2f && t.dy >= -0.8f && t.dy < 6.1499996f) {
                // Darkness grows both towards the tunnel's centreline and along its first 5.5 of
                // s. On the centreline o is about 0.5 at s = 2.75 and 0.005 from s = 5.5 on.
                const float k = smoothstep(4.2f, 2.7f, t.plan_distance) * smoothstep(0.0f, 5.5f, t.frame.s);
                o = std::fmin(o, 1.0f - 0.995f * k);
            }
            const Vec3 al = procgen::spiral_boulder_alcove_world_pos(nullptr);
            const float g = hypot_f(p.x - al.x, p.z - al.z);
            if (g < 3.8f && std::fabs(p.y - (al.y + 1.5f)) < 2.8f) o = std::fmin(o, 1.0f - 0.996f * smoothstep(3.8f, 2.4f, g));
            float along = 0.0f;
            float across = 0.0f;
            if (project_dogleg_throat(kPiratesCoveCaveMouthPos, p, along, across, nullptr, 0.2f)) {
                o = std::fmin(o, 1.0f - 0.99f * smoothstep(0.0f, 3.5f, along));
            }
            // The one hub cover without a soft edge: openness drops to 0.06 as soon as a box lies
            // overhead.
            if (under_hub_cover(p)) o = std::fmin(o, 0.06f);
            return std::clamp(o, 0.0f, 1.0f);
        }
        case ArenaId::BiomeIsland: {
            const LandingMouth m = biome_island_landing_mouth(desc);
            if (!is_in_landing_mouth(m, p)) return 1.0f;
            // Fades inwards along z: 1 at 1.2 outside m.l, 0.52 at -1.2 and 0.04 from -3.6 on.
            // Points outside the mouth's box have already returned 1.
            return std::clamp(1.0f - 0.96f * smoothstep(1.2f, -3.6f, p.z - m.l), 0.04f, 1.0f);
        }
        case ArenaId::WhaleBelly: {
            // Brightest within 2.2 m of the axis at z = -24.2, where it gives 0.52; from 8.5 m
            // outwards the lower clamp keeps 0.02.
            const float r = hypot_f(p.x, p.z + 24.2f);
            return std::clamp(0.52f * smoothstep(8.5f, 2.2f, r), 0.02f, 0.55f);
        }
        default: return 1.0f;
    }
}

std::vector<DungeonTorchLight> collect_dungeon_torch_lights(ArenaId arena, const ProcgenLayout* layout,
                                                            const Vec3* focus) {
    std::vector<DungeonTorchLight> out;
    // A layout's own torch points win over the rules of any arena, taken in list order up to the
    // cap. The branches below see a layout only when it has none.
    if (layout != nullptr && !layout->torch_points.empty()) {
        const size_t n = std::min(layout->torch_points.size(), kMaxDungeonTorches);
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const Vec3& q = layout->torch_points[i];
            out.push_back({Vec3{q.x, q.y + 1.35f, q.z}, 2.15f});
        }
        return out;
    }
    const uint8_t a = static_cast<uint8_t>(arena);
    if (arena == ArenaId::RaidSanctum) {
        if (layout == nullptr) return {kDungeonDefaultTorches.begin(), kDungeonDefaultTorches.end()};
        // The pair flanks the point in front of the exit portal, where the
        // generator stands the level's boss (boss_spawn_pos), not the
        // portal's centre.
        const Vec3 pf = layout->boss_spawn_pos;
        out.reserve(kMaxDungeonTorches);
        out.push_back({Vec3{pf.x - 7.5f, pf.y + 6.8f, pf.z - 2.0f}, 2.45f});
        out.push_back({Vec3{pf.x + 7.5f, pf.y + 6.8f, pf.z - 2.0f}, 2.45f});
        // Chambers are taken in layout order after the pair, so when the cap is reached the later
        // ones go without a torch.
        for (const ChamberNode& c : layout->chambers) {
            if (out.size() >= kMaxDungeonTorches) break;
            if (c.kind == 0 || c.kind == 1 || c.kind == 7 || c.kind == 9) {
                out.push_back({Vec3{c.center.x, c.floor_y + 2.35f, c.center.z}, 1.55f});
            }
        }
        return out;
    }
    if (arena == ArenaId::GraveyardHub) {
        // Without a focus the torches are ranked from the middle of the hill ring.
        const Vec3 f = focus != nullptr ? *focus : kMidHillRingCenter;
        std::array<std::pair<float, uint8_t>, kHubTorchCount> order{};
        for (size_t i = 0; i < kHubTorchCount; ++i) {
            const Vec3 d = kHubTorches[i].pos - f;
            const float dist = (d.x * d.x + d.y * d.y) + d.z * d.z;
            // A non-finite focus sorts as far away instead of breaking the order.
            order[i] = {std::isnan(dist) ? INFINITY : dist, static_cast<uint8_t>(i)};
        }
        // Equal distances keep table order, so both programs list the same torches.
        std::partial_sort(order.begin(), order.begin() + kMaxDungeonTorches, order.end());
        out.reserve(kMaxDungeonTorches);
        // Nearest first. Only this leading part of order is sorted, and it needs kHubTorchCount to
        // be no smaller than kMaxDungeonTorches.
        for (size_t i = 0; i < kMaxDungeonTorches; ++i) out.push_back(kHubTorches[order[i].second]);
        return out;
    }
    // Arenas that match none of the cases get an empty list.
    if (a >= 5 && a <= 8) return {kDungeonDefaultTorches.begin(), kDungeonDefaultTorches.end()};
    return out;
}

}  // namespace tw
