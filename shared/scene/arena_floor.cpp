/*
 * Answers how high the floor is at a point, in two ways. The flat rules need only x and z and pick
 * a height per arena from fixed shapes, landmark probes or terrain. The home island's support
 * floor also needs the body's height: it gathers the terrain, tunnel passes, alcove and cavern
 * over the point, then picks the highest one the body can be standing on. Results with and without
 * the sea clamp are worked out together and kept in a small per-thread memo. The last function
 * lays ship decks over the raw support floor.
 */
#include "shared/scene/arena_floor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/lattice_vertex_cache.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr float kMinNormalY = 0.52f;

// Being within both half-axes is not enough: (100, 40) gives 0.70 + 0.37 = 1.07 and is outside,
// while (68, 50) gives 0.97 and is inside. The test spares points elsewhere the collider probe.
bool in_colosseum_ellipse(float x, float z) {
    const float ex = (x - 68.0f) / 38.2f;
    const float ez = (z - 24.0f) / 26.4f;
    return ex * ex + ez * ez <= 1.0f;
}

// Three treads of 0.18 m by distance d past the foot of the stairs. The comparisons are strict, so
// d = 0.5 is still on the first tread, and a d of 0.1 or less is level floor.
float stair_treads(float d) {
    if (d > 0.9f) return 0.54f;
    if (d > 0.5f) return 0.36f;
    if (d > 0.1f) return 0.18f;
    return 0.0f;
}

// Ceiling of the graveyard cavern layer.
float cavern_ceiling(float x, float z) {
    // The tests run from the most specific space to the most general. The throat and the round
    // chamber must come before the x >= -90 test: the whole chamber lies east of that line and
    // would otherwise get the 22.5 ceiling. Only points further west pay for the spline
    // projection.
    const DoglegThroatMetrics m = dogleg_throat_metrics(-58.0f, 10.0f, x, z);
    const bool narrow = m.leg_a_side()
                            ? (std::fabs(m.dx) <= 2.75f && m.a >= -0.6f && std::max(m.a, 0.0f) > 0.5f)
                            : (m.t <= 8.8f && std::fabs(m.across) <= 2.75f && m.t8 + 6.0f > 0.5f);
    if (narrow) return 5.3f;
    if (hypot_f(x + 76.5f, z - 13.5f) <= 6.05f) return 7.1499996f;
    if (x >= -90.0f) return 22.5f;
    const procgen::SplineProjection3D pr =
        procgen::waterfall_sea_tunnel_spline().project_point_3d({x, -7.0f, z}, 0.0f);
    return pr.plan_distance <= 7.45f ? 16.5f : 6.4f;
}

// Here the cavern is not offered as a floor, however low the body is. There is no upper x bound;
// the cavern rectangles this is combined with end at x = -37.75 and -34.5.
bool in_well_shaft(float x, float z) { return x > -43.2f && z >= 38.5f && z <= 45.5f; }

// A floor and the ceiling above it.
struct FloorAnswer {
    float floor;
    float ceiling;
};

// The support floor's two forms at one point: the sea clamp raises only the
// terrain and the cavern floor, so every other layer, and the expensive
// lookups behind them, serve both.
struct SupportFloorForms {
    FloorAnswer raw;      // clamp_to_sea false
    FloorAnswer clamped;  // clamp_to_sea true
};

SupportFloorForms both_forms(FloorAnswer raw, float clamped_floor) {
    return {raw, {clamped_floor, raw.ceiling}};
}

// Finds a floor for a body more than 1.85 m under the terrain when no regular layer fits. The
// spiral tunnel is tried first, then the cavern, then the terrain, which then lies above the body.
SupportFloorForms buried_fallback(float x, float y, float z, float terrain_raw) {
    const procgen::SplineProjection3D pr = procgen::forest_spiral_tunnel_spline().project_point_3d({x, y, z}, 2.2f);
    const float Y = pr.frame.pos.y;
    if (pr.plan_distance <= 6.35f && std::fabs(y - Y) <= 5.8f) return both_forms({Y, Y + 4.35f}, Y);
    // The same three cavern areas as in layered_support_floor, each widened by 3.25 m (the chamber
    // radius is 11.1 instead of 7.85), so a body pushed a little into the rock still gets the
    // cavern floor. Keep the two sets in step.
    if (!in_well_shaft(x, z) &&
        (hypot_f(x + 76.5f, z - 13.5f) <= 11.1f || (x >= -123.0f && x <= -34.5f && z >= 5.0f && z <= 71.0f) ||
         inside_dogleg_throat(-58.0f, 10.0f, x, z, 6.15f, nullptr))) {
        const float cavern = sub_graveyard_cavern_lattice_height(x, z);
        return both_forms({cavern, 22.5f}, std::max(cavern, kSeaFloorClamp));
    }
    return both_forms({terrain_raw, kOpenCeiling}, std::max(terrain_raw, kSeaFloorClamp));
}

// One candidate layer of the home island's support floor, in both forms.
struct FloorLayer {
    float floor_raw;
    float floor_clamped;
    float ceiling;
    // False only for the terrain. A buried body may stand only on enclosed layers.
    bool enclosed;
};

// The layered floor of the home island in both forms (see support_floor_y).
SupportFloorForms layered_support_floor(float x, float y, float z) {
    const float terrain_raw = starter_lattice_height(x, z);
    const float terrain_clamped = std::max(terrain_raw, kSeaFloorClamp);

    // Terrain, alcove and cavern take up to three slots, which leaves four for tunnel passes;
    // kMaxTunnelLayerHits must not exceed that.
    FloorLayer layers[7];
    int n = 0;
    layers[n++] = {terrain_raw, terrain_clamped, kOpenCeiling, false};

    bool tunnel_mouth = false;
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    const int passages = procgen::forest_spiral_tunnel_spline().collect_xz_branches(x, z, 3.5f, 4.35f, hits);
    for (int i = 0; i < passages; ++i) {
        const procgen::TunnelLayerHit& h = hits[i];
        // Close to the tunnel's start the passage is open above. Around s = 15 the ceiling is
        // raised to at least 5.75 m over the floor.
        float ceiling = h.s < 1.2f ? kOpenCeiling : h.ceiling_y;
        if (std::fabs(h.s - 15.0f) <= 2.4f && ceiling < h.floor_y + 5.75f) ceiling = h.floor_y + 5.75f;
        layers[n++] = {h.floor_y, h.floor_y, ceiling, true};
        // Near the entrance the terrain is too close above the body for the deep test, yet it
        // would win as the highest floor. With tunnel floor 0, terrain 0.5 and y = 0, the terrain
        // is within the 0.88 reach; this flag rules it out in the first pass, so the body stays at
        // 0.
        if (terrain_raw > h.floor_y + 0.02f && h.plan_distance <= 2.8999999f && h.s <= 6.5f && y < h.floor_y + 3.4f) {
            tunnel_mouth = true;
        }
    }

    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    if (hypot_f(x - alcove.x, z - alcove.z) <= 3.0f) layers[n++] = {alcove.y, alcove.y, alcove.y + 3.65f, true};

    if (!in_well_shaft(x, z) &&
        (hypot_f(x + 76.5f, z - 13.5f) <= 7.8500004f || (x >= -119.75f && x <= -37.75f && z >= 8.25f && z <= 67.75f) ||
         inside_dogleg_throat(-58.0f, 10.0f, x, z, 2.9f, nullptr))) {
        const float cavern = sub_graveyard_cavern_lattice_height(x, z);
        layers[n++] = {cavern, std::max(cavern, kSeaFloorClamp), cavern_ceiling(x, z), true};
    }

    const bool deep = y < terrain_raw - 1.85f;
    const SupportFloorForms open_terrain = both_forms({terrain_raw, kOpenCeiling}, terrain_clamped);
    if (n == 1) return deep ? buried_fallback(x, y, z, terrain_raw) : open_terrain;

    // Which layers are eligible does not depend on the form; which is highest
    // may, as the clamp raises the terrain and the cavern floor.
    auto pick = [&](bool clamped, bool buried, float tolerance, bool reach_limit) -> int {
        int best = -1;
        float best_floor = 0.0f;
        for (int i = 0; i < n; ++i) {
            const FloorLayer& L = layers[i];
            // Underground, the terrain is ruled out and a layer counts only if the body is not
            // above its ceiling by more than the tolerance. Otherwise the terrain always counts
            // and just the enclosed layers face the ceiling test.
            const bool eligible = buried ? (L.enclosed && y <= L.ceiling + tolerance)
                                         : (!L.enclosed || y <= L.ceiling + tolerance);
            if (!eligible) continue;
            const float floor = clamped ? L.floor_clamped : L.floor_raw;
            if (reach_limit && floor > y + 0.88f) continue;
            // Equal floors keep the earlier layer, so the terrain, stored first, wins a tie along
            // with its open ceiling.
            if (best < 0 || floor > best_floor) {
                best = i;
                best_floor = floor;
            }
        }
        return best;
    };
    SupportFloorForms out{};
    SupportFloorForms buried{};
    bool have_buried = false;
    // Each form needs its own pick. With terrain at -2, a tunnel floor at -1 and y = -1, the raw
    // form picks the tunnel, but the clamped terrain rises to -0.65 and wins.
    for (const bool clamped : {false, true}) {
        int chosen = pick(clamped, deep || tunnel_mouth, 0.45f, true);
        // The second pass drops the reach limit, loosens the ceiling tolerance and ignores the
        // tunnel-mouth flag, so the terrain counts again unless the body is deep.
        if (chosen < 0) chosen = pick(clamped, deep, 1.5f, false);
        FloorAnswer& a = clamped ? out.clamped : out.raw;
        if (chosen >= 0) {
            a = {clamped ? layers[chosen].floor_clamped : layers[chosen].floor_raw, layers[chosen].ceiling};
        } else if (deep) {
            // The fallback answers both forms at once, so it is computed at most once per query.
            if (!have_buried) {
                buried = buried_fallback(x, y, z, terrain_raw);
                have_buried = true;
            }
            a = clamped ? buried.clamped : buried.raw;
        } else {
            a = clamped ? open_terrain.clamped : open_terrain.raw;
        }
    }
    return out;
}

// The answers of this thread's last few support-floor queries. The floor is
// a pure function of the point (the island, tunnel and cavern never change),
// so an entry holds for exactly as long as its key, the bits of x, y and z,
// matches; a query with any other bits recomputes. The movers ask the same
// point several times a tick (the water column, the sea bed under it, the
// floor itself), which is what the entries catch.
struct SupportFloorMemo {
    static constexpr int kEntries = 4;
    struct Entry {
        uint32_t x = 0;
        uint32_t y = 0;
        uint32_t z = 0;
        bool used = false;
        SupportFloorForms forms{};
    };
    Entry entries[kEntries];
    int next = 0;

    // The reference points into the memo and a later miss can overwrite it, so callers should copy
    // what they need before the next lookup. Keys compare as bits: 0.0 and -0.0 are different
    // points.
    const SupportFloorForms& lookup(float x, float y, float z) {
        const uint32_t bx = std::bit_cast<uint32_t>(x);
        const uint32_t by = std::bit_cast<uint32_t>(y);
        const uint32_t bz = std::bit_cast<uint32_t>(z);
        for (const Entry& e : entries) {
            // Without the used flag, a fresh entry would match the point (0, 0, 0) and return its
            // empty forms.
            if (e.used && e.x == bx && e.y == by && e.z == bz) return e.forms;
        }
        Entry& e = entries[next];
        next = (next + 1) % kEntries;
        e = Entry{bx, by, bz, true, layered_support_floor(x, y, z)};
        return e.forms;
    }
};

// One memo per thread, so lookups need no lock.
thread_local SupportFloorMemo t_support_floor_memo;

}  // namespace

float starter_lattice_height(float x, float z) {
    return sample_lattice_2m([](float a, float b) { return starter_vertex_height_cached(a, b); }, x, z);
}

float sub_graveyard_cavern_lattice_height(float x, float z) {
    return sample_lattice_2m([](float a, float b) { return sub_graveyard_cavern_vertex_y_cached(a, b); }, x, z);
}

float arena_floor_height(ArenaId arena, float x, float z) {
    switch (arena) {
        case ArenaId::TempleCourtyard:
            if (z > 9.75f && z < 13.95f && std::fabs(x) < 3.9499998f) return -10.0f;
            // The inner step lies within the outer one, so it has to be tested first.
            if (std::fabs(x) < 2.0f && std::fabs(z + 1.0f) < 2.0f) return 0.42f;
            if (std::fabs(x) < 3.2f && std::fabs(z + 1.0f) < 3.2f) return 0.28f;
            return 0.0f;
        case ArenaId::ForestVoid:
            // The limit is 18.15 squared: a disc of 18.15 m radius at height 0, with -20 all round
            // it.
            return x * x + z * z <= 329.4225f ? 0.0f : -20.0f;
        case ArenaId::GraveyardHub: {
            float f = 0.0f;
            // Landmarks win over the colosseum, and both win over the terrain. Only the terrain is
            // raised to the sea surface; a probed floor is returned as found.
            if (procgen::hub_surface_landmarks().grid.sample_floor_and_ceiling(
                    x, z, kHubLandmarkProbeHeightM, kHubLandmarkProbeReachM, f, nullptr, kMinNormalY)) {
                return f;
            }
            if (in_colosseum_ellipse(x, z) &&
                procgen::colosseum_tri_collider().sample_floor_and_ceiling(x, z, 8.2f, 4.5f, f, nullptr, kMinNormalY)) {
                return f;
            }
            return std::max(starter_lattice_height(x, z), kSeaFloorClamp);
        }
        case ArenaId::EmptyCryptCell:
            return (std::fabs(x) <= 1.25f && z > 3.0f) ? stair_treads(z - 3.0f) : 0.0f;
        case ArenaId::PersonalCrypt:
            return (std::fabs(x) <= 1.4499999f && z > 6.5f) ? stair_treads(z - 6.5f) : 0.0f;
        case ArenaId::DungeonWind:
            // Within 4.5 m of z = 0, only the strip up to 2.35 m either side of x = 0 stays at
            // floor level.
            return (std::fabs(z) <= 4.5f && std::fabs(x) > 2.35f) ? -20.0f : 0.0f;
        default:
            return 0.0f;
    }
}

float arena_floor_height_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z) {
    if (arena != ArenaId::BiomeIsland) return arena_floor_height(arena, x, z);
    float f = 0.0f;
    // The docks depend on the biome alone, while the terrain below also depends on the seed. A
    // dock floor, where found, replaces the terrain.
    if (procgen::biome_island_dock_landmarks(biome).grid.sample_floor_and_ceiling(x, z, 2.0f, 1.5f, f, nullptr,
                                                                                  kMinNormalY)) {
        return f;
    }
    const float t = sample_lattice_2m([seed, biome](float a, float b) { return island_vertex_height_cached(seed, biome, a, b); },
                                      x, z);
    return std::max(t, kSeaFloorClamp);
}

float support_floor_y(float x, float z, float y, float* ceiling_out, bool clamp_to_sea) {
    // This function takes x, z, y but the memo takes x, y, z. Asking for the other clamp form at
    // the same point costs no new computation.
    const SupportFloorForms& forms = t_support_floor_memo.lookup(x, y, z);
    const FloorAnswer& a = clamp_to_sea ? forms.clamped : forms.raw;
    if (ceiling_out) *ceiling_out = a.ceiling;
    return a.floor;
}

float arena_support_floor_y_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                float* ceiling_out, uint8_t mausoleum_lift,
                                const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                uint8_t colosseum_flood, const std::vector<ShipState>* ships) {
    // This runs first because it writes the ceiling, and the ship sampler then receives the same
    // pointer. A deck replaces the floor only when strictly higher.
    const float floor = arena_support_floor_y_raw_ext(arena, biome, seed, x, z, y, ceiling_out, mausoleum_lift,
                                                      buildings, colosseum_pit, colosseum_flood);
    if (ships == nullptr || ships->empty()) return floor;
    float deck = -100000.0f;
    if (sample_ships_world_floor_and_ceiling(*ships, x, z, y, 0.72f, deck, ceiling_out, nullptr) && deck > floor) {
        return deck;
    }
    return floor;
}

}  // namespace tw
