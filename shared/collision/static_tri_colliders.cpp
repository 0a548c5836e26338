/*
 * Routes a segment cast to the triangle grids of the given arena. The whale belly and the biome
 * island hand back the answer of a single grid, while the graveyard hub asks three grids and then
 * the two pit covers, keeping the nearest hit in locals that reach the caller at the end.
 */
#include "shared/collision/static_tri_colliders.h"

#include <cmath>

#include "shared/collision/arena_box.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/whale_belly_mesh.h"

namespace tw {
namespace {

constexpr float kMaxWallNormalY = 0.52f;

}  // namespace

bool raycast_static_tri_colliders(ArenaId arena, const Vec3& from, const Vec3& to, float& t, Vec3* normal,
                                  bool walls_only, IslandBiome biome, uint8_t colosseum_pit) {
    switch (arena) {
        case ArenaId::WhaleBelly:
            return whale_belly_tri_collider()->raycast_segment(from, to, t, normal, walls_only, kMaxWallNormalY);
        case ArenaId::BiomeIsland:
            return procgen::biome_island_dock_landmarks(biome).grid.raycast_segment(from, to, t, normal, walls_only,
                                                                                     kMaxWallNormalY);
        case ArenaId::GraveyardHub: break;
        default: return false;
    }
    bool hit = false;
    float best_t = 0.0f;
    Vec3 best_n{};
    const procgen::TriColliderGrid* grids[3] = {&procgen::colosseum_tri_collider(),
                                                &procgen::hub_surface_landmarks().grid,
                                                &procgen::hub_cove_landmarks().grid};
    for (const procgen::TriColliderGrid* g : grids) {
        float ht = 0.0f;
        Vec3 hn{};
        if (g->raycast_segment(from, to, ht, &hn, walls_only, kMaxWallNormalY) && (!hit || ht < best_t)) {
            hit = true;
            best_t = ht;
            best_n = hn;
        }
    }
    // At 254, o is 0.996, so the cover centres have moved from z = 17.2 and 30.8 to about 10.13
    // and 37.87.
    if (colosseum_pit != 255) {
        const float o = static_cast<float>(colosseum_pit) / 255.0f;
        // The covers drop 0.22 m as soon as they start to open, then slide apart.
        const float cy = o > 0.01f ? 2.26f : 2.48f;
        const Vec3 half{11.5f, 0.12f, 3.4f};
        for (const float cz : {17.2f - 7.1f * o, 30.8f + 7.1f * o}) {
            float ht = 0.0f;
            Vec3 hn{};
            if (!raycast_segment_aabb(from, to, Vec3{68.0f, cy, cz}, half, ht, &hn)) continue;
            // The absolute value drops a cover's underside as well as its top; the grids' own test
            // is signed and drops upward faces alone.
            if (walls_only && !(std::fabs(hn.y) < kMaxWallNormalY)) continue;
            if (!hit || ht < best_t) {
                hit = true;
                best_t = ht;
                best_n = hn;
            }
        }
    }
    if (!hit) return false;
    t = best_t;
    if (normal != nullptr) *normal = best_n;
    return true;
}

}  // namespace tw
