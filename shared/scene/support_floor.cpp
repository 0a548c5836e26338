/*
 * Finds the surface that holds up a body at a given height, and the head room above it, by trying
 * the candidate surfaces of an arena in a fixed order. The hub returns early from its special
 * places, while a biome island collects the highest reachable floor after its cave and dock. The
 * ceiling is opened once at the entry point and mostly lowered with std::min from there on, so the
 * order of the tests matters for it as well as for the floor. Floors too far above the feet are
 * refused, which keeps a body from being lifted to the storey overhead.
 */
#include "shared/scene/support_floor.h"

#include <algorithm>
#include <cmath>

#include "shared/world/building_settlement.h"
#include "shared/world/building_spec.h"
#include "shared/collision/building_support.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/structure_records.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/lattice_vertex_cache.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Surfaces tilted more than about 58.7 degrees from level have a normal y below this value.
constexpr float kMinNormalYSupportFloor = 0.52f;

// One grid sample with the caller's ceiling handled as the floor rules want:
// a local copy starting at the caller's value, lowered into the caller's
// ceiling afterwards unless `lower_on_miss` is false and the grid missed.
bool sample_grid(const procgen::TriColliderGrid& grid, float x, float y, float z, float reach, float& floor,
                 float* ceiling, bool lower_on_miss = true) {
    // A null ceiling stays null for the grid as well; the local value then goes unused.
    float local = ceiling != nullptr ? *ceiling : kOpenCeiling;
    const bool hit = grid.sample_floor_and_ceiling(x, z, y, reach, floor, ceiling != nullptr ? &local : nullptr,
                                                   kMinNormalYSupportFloor);
    if (ceiling != nullptr && (hit || lower_on_miss)) *ceiling = std::min(*ceiling, local);
    return hit;
}

// Cheap plan test that spares building a full spec for distant records. Half extents of 4 and 6 m
// give a square reaching 10.5 m from the record's position. Material 2 gives no support here.
bool near_record(const DestructibleBuildingNet& b, float x, float z) {
    if (b.material == 2) return false;
    const Vec3 ext = bounded_building_half_extents(b);
    const float r = std::max(ext.x, ext.z) + 4.5f;
    return std::fabs(x - b.position.x) <= r && std::fabs(z - b.position.z) <= r;
}

// The three buildings used when no building records are passed in.
struct FixedHubBuildings {
    procgen::BuildingSpec tavern = procgen::make_starter_tavern_spec(kStarterTavernPos, 0.0f);
    procgen::BuildingSpec townhouse = procgen::make_starter_townhouse_spec(kStarterTownhousePos, 0.0f);
    procgen::BuildingSpec inn = procgen::make_pirate_refuge_inn_spec(kPirateRefugeInnPos, 0.0f);
};

// Built on the first call and shared by all threads afterwards; the language makes the
// initialisation of a function's static run once. Keep the specs const.
const FixedHubBuildings& fixed_hub_buildings() {
    static const FixedHubBuildings b;
    return b;
}

float hub_floor_support_floor(IslandBiome biome, uint64_t seed, float x, float y, float z, float* ceiling, uint8_t lift,
                const std::vector<DestructibleBuildingNet>* buildings, uint8_t pit, uint8_t flood) {
    // The moving platform: lift 0 gives 34.0, 128 gives about 32.39 and 255 gives 30.8. Only feet
    // at 29.3 or higher ride it, so a body below is not pulled up.
    if (y >= 29.3f && std::fabs(x + 72.0f) <= 1.58f && std::fabs(z + 9.5f) <= 1.58f) {
        return 34.0f - 3.2f * static_cast<float>(lift) / 255.0f;
    }
    float f = 0.0f;
    // A floor under -0.25 is passed over, but any ceiling found by this sample stays lowered for
    // the steps that follow.
    if (sample_grid(procgen::hub_surface_landmarks().grid, x, y, z, 0.72f, f, ceiling) && f >= -0.25f) return f;

    const float ex = (x - 68.0f) / 38.2f;
    const float ez = (z - 24.0f) / 26.4f;
    if (y >= -3.1f && ex * ex + ez * ez <= 1.0f) {
        // Sloping decks at both ends of the arena, present once the flood is high enough to carry
        // them. They run from 6.4 at the outer end to w at the inner end; flood 195 gives w = 4.36
        // and 255 gives 6.2. t stays at -1 when z lies on neither deck.
        if (y >= 4.2f && flood >= 195 && x >= 66.75f && x <= 69.25f) {
            const float w = -1.6f + 7.8f * static_cast<float>(flood) / 255.0f;
            float t = -1.0f;
            if (z >= 9.8f && z <= 15.1f) {
                t = (z - 9.8f) / 5.3f;
            } else if (z >= 32.9f && z <= 38.4f) {
                t = (38.4f - z) / 5.5f;
            }
            if (t >= 0.0f) {
                t = clamp01(t);
                return 6.4f + (w - 6.4f) * t;
            }
        }
        // While the pit is less than half open, its two covers are a flat floor. Feet below 1.75
        // are already under the covers and go on to the collider.
        if (y >= 1.7499999f && pit < 128 && x >= 56.25f && x <= 79.75f &&
            ((z >= 13.55f && z <= 20.85f) || (z >= 27.15f && z <= 34.45f))) {
            return 2.6f;
        }
        f = 0.0f;
        if (sample_grid(procgen::colosseum_tri_collider(), x, y, z, 0.72f, f, ceiling)) return f;
    }

    // The ground is the baseline: a building must beat it by more than 0.05 m to count, so nearly
    // equal heights don't switch between the two.
    const float b = support_floor_y(x, z, y, ceiling, true);

    if (buildings != nullptr && !buildings->empty()) {
        float best = b;
        bool cove_roof = false;
        for (const DestructibleBuildingNet& rec : *buildings) {
            if (!near_record(rec, x, z)) continue;
            // These sites lie below the cove's roof. Feet at 23 or higher are on top of it, so the
            // buildings beneath must not offer a floor or lower the ceiling.
            if (rec.position.x < -35.0f && y >= 23.0f && rec.position.z > 20.0f) continue;
            const procgen::BuildingSpec spec = make_destructible_building_spec(rec, ArenaId::GraveyardHub, biome, seed, 0.0f);
            const float bf = procgen::sample_building_support_floor_y(spec, x, y, z, ceiling);
            // With feet at 5.2 a floor at 6.0 is within the 0.9 m step and is taken; one at 6.3 is
            // refused.
            if (bf > best + 0.05f && bf <= y + 0.9f) {
                best = bf;
                cove_roof = rec.position.z > 20.0f && rec.position.x < -35.0f;
            }
        }
        if (best > b + 0.05f) {
            if (cove_roof && ceiling != nullptr) *ceiling = std::min(*ceiling, 22.5f);
            return best;
        }
    } else {
        // Here the first building that fits wins, in contrast to the records above, where the
        // highest floor does.
        const FixedHubBuildings& fixed = fixed_hub_buildings();
        auto try_spec = [&](const procgen::BuildingSpec& spec, float& out) {
            const float bf = procgen::sample_building_support_floor_y(spec, x, y, z, ceiling);
            if (bf > b + 0.05f && bf <= y + 0.9f) {
                out = bf;
                return true;
            }
            return false;
        };
        // The plan boxes are tested before the sampler, and try_spec writes bf only when it
        // succeeds.
        float bf = 0.0f;
        if (std::fabs(x + 10.0f) <= 6.5f && std::fabs(z - 58.0f) <= 6.2f && try_spec(fixed.tavern, bf)) return bf;
        if (std::fabs(x - 14.5f) <= 6.2f && std::fabs(z - 58.0f) <= 6.2f && try_spec(fixed.townhouse, bf)) return bf;
        if (y < 23.0f && std::fabs(x + 54.0f) <= 8.2f && std::fabs(z - 49.5f) <= 7.2f && try_spec(fixed.inn, bf)) {
            if (ceiling != nullptr) *ceiling = std::min(*ceiling, 22.5f);
            return bf;
        }
    }

    if (y >= 23.0f) return b;
    float cove = -20.0f;
    // sample_grid is not used here because it would lower the ceiling even when the cove's floor
    // is refused. The local copy reaches the caller only together with the floor.
    float local = ceiling != nullptr ? *ceiling : kOpenCeiling;
    if (procgen::hub_cove_landmarks().grid.sample_floor_and_ceiling(x, z, y, 0.9f, cove,
                                                                    ceiling != nullptr ? &local : nullptr, kMinNormalYSupportFloor) &&
        cove > b && cove <= y + 0.95f) {
        if (ceiling != nullptr) *ceiling = std::min(std::min(*ceiling, local), 22.5f);
        return cove;
    }
    return b;
}

float biome_island_floor_support_floor(IslandBiome biome, uint64_t seed, float x, float y, float z, float* ceiling,
                         const std::vector<DestructibleBuildingNet>* buildings) {
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    const float R = cfg.radius;
    const float Z = cfg.trail_start_z;

    // Dog-leg cave throat at the trail head.
    const bool home = static_cast<uint8_t>(biome) == 0;
    // The home biome has a fixed cave mouth and floor height; the others take theirs from the
    // trail start and the terrain vertex there.
    const float ox = home ? -6.0f : 0.0f;
    const float oz = home ? 38.0f : Z;
    const float h = home ? 13.6f : island_vertex_height_cached(seed, biome, 0.0f, Z);
    if (y <= h + 3.7f) {
        // The throat has two legs: 6 m towards -z, then up to 8 m along the unit direction (0.581,
        // -0.814). v and a are distances along the legs, and the nearer leg decides. For dx = 2,
        // dz = -8 the squared distances are 8 and 0.22, so the second leg is used: a = 2.79, 0.47
        // m off its axis, depth 8.79.
        const float dx = x - ox;
        const float dz = z - oz;
        const float v = std::clamp(-dz, -1.0f, 6.0f);
        const float d1 = std::max(v, 0.0f);
        const float a = std::clamp(0.58103514f * dx - 0.8138785f * (dz + 6.0f), 0.0f, 9.0f);
        const float s = std::clamp(a, 0.0f, 8.0f);
        const float cx = dx - 0.58103514f * s;
        const float cz = dz + 6.0f + 0.8138785f * s;
        bool inside;
        float depth;
        if (dx * dx + (dz + d1) * (dz + d1) <= cx * cx + cz * cz) {
            inside = v >= -0.6f && std::fabs(dx) <= 2.5f;
            depth = d1;
        } else {
            inside = a <= 8.8f && std::fabs(0.8138785f * cx + 0.58103514f * cz) <= 2.5f;
            depth = s + 6.0f;
        }
        if (inside) {
            // The first 0.8 m stay open overhead, so a body standing at the mouth meets no roof.
            // Returning here matters: the terrain sampled later would put the body on the hillside
            // above the cave.
            if (ceiling != nullptr && depth > 0.8f) *ceiling = h + 3.8f;
            return h;
        }
    }

    // Spring outlet overhang: the ceiling is overwritten, not lowered.
    if (ceiling != nullptr && y < 14.5f) {
        float c = kOpenCeiling;
        if (!home) {
            const float px = -0.6f * R;
            const float B = hypot_f(x - px, z - 18.0f);
            const float A = std::fabs(z - 18.0f);
            // A straight strip 8 m to each side leads into a round hall of radius 17. With R = 100
            // the hall's centre has x = -60; at x = -75, 2 m off the axis gives 13.5 and 6 m off
            // gives 6.2.
            if (x >= -0.94f * R - 1.5f && x <= px) {
                if (A > 8.0f && B > 17.0f) c = kOpenCeiling;
                else if (A > 4.65f && A <= 8.0f) c = 6.2f;
                else if (B <= 17.0f && x > px + 9.2f) c = 6.2f;
                else c = 13.5f;
            } else {
                if (B > 17.0f) c = kOpenCeiling;
                else if (x > px + 9.2f) c = 6.2f;
                else c = 13.5f;
            }
        }
        *ceiling = c;
    }

    float f = -20.0f;
    if (sample_grid(procgen::biome_island_dock_landmarks(biome).grid, x, y, z, 0.9f, f, ceiling) && f >= -0.25f) return f;

    float floor = std::max(sample_lattice_2m([seed, biome](float a, float b) { return island_vertex_height_cached(seed, biome, a, b); },
                                             x, z),
                           kSeaFloorClamp);

    // Raises floor to the highest building surface within the step limit. It must run after the
    // terrain sample, which is its starting value.
    auto consider = [&](const procgen::BuildingSpec& spec) {
        const float bf = procgen::sample_building_support_floor_y(spec, x, y, z, ceiling);
        if (bf <= y + 0.9f && bf > floor) floor = bf;
    };
    if (buildings != nullptr && !buildings->empty()) {
        for (const DestructibleBuildingNet& rec : *buildings) {
            if (!near_record(rec, x, z)) continue;
            consider(make_destructible_building_spec(rec, ArenaId::BiomeIsland, biome, seed, 0.0f));
        }
    } else {
        // The generated settlement is remembered per thread; nothing of it
        // leaves this function, which answers a height.
        thread_local SettlementCache settlements;
        for (const procgen::BuildingSpec& spec : cached_biome_island_buildings(settlements, seed, biome)) {
            consider(spec);
        }
    }
    return floor;
}

}  // namespace

float arena_support_floor_y_raw_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                    float* ceiling, uint8_t mausoleum_lift,
                                    const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                    uint8_t colosseum_flood) {
    // Must come before the switch: the arena functions only lower the ceiling with std::min or
    // leave it alone, so an unset value would survive.
    if (ceiling != nullptr) *ceiling = kOpenCeiling;
    switch (arena) {
        case ArenaId::BiomeIsland:
            return biome_island_floor_support_floor(biome, seed, x, y, z, ceiling, buildings);
        case ArenaId::GraveyardHub:
            return hub_floor_support_floor(biome, seed, x, y, z, ceiling, mausoleum_lift, buildings, colosseum_pit, colosseum_flood);
        case ArenaId::EmptyCryptCell:
            if (ceiling != nullptr) *ceiling = 4.0f;
            break;
        case ArenaId::PersonalCrypt:
            if (ceiling != nullptr) *ceiling = 4.7f;
            break;
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether:
            if (ceiling != nullptr) *ceiling = 5.2f;
            break;
        default:
            break;
    }
    // The remaining arenas have one floor per plan position, so y plays no part.
    return arena_floor_height_ext(arena, biome, seed, x, z);
}

}  // namespace tw
