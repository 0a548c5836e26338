/*
 * Moves a combatant one step through a generated level and corrects the result in place. The
 * position is integrated first and the support floor is sampled at the new spot, so the later wall
 * and ceiling tests work from the snapped feet. A whale belly uses its triangle mesh and returns
 * early; other levels go through their box volumes and then the live buildings.
 */
#include "shared/character/procgen_collision.h"

#include <cmath>
#include <vector>

#include "shared/character/arena_collision.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/whale_belly_mesh.h"

namespace tw {
namespace {

constexpr uint8_t kGroundedBit = 0x01;
constexpr uint8_t kCrawlingBit = 0x10;

}  // namespace

void predict_procgen_collision(const ProcgenLayout& layout, CombatantState& state, float dt, bool gates_open,
                               const std::vector<DestructibleBuildingNet>* buildings, BuildingLayoutCache& layouts) {
    state.pos += state.vel * dt;
    const float f = layout.support_floor_y(state.pos.x, state.pos.y, state.pos.z, buildings);
    float& y = state.pos.y;
    float& vy = state.vel.y;
    const bool grounded = (state.flags & kGroundedBit) != 0;
    // Feet up to 0.65 below the floor are lifted onto it. Feet above it are pulled down only if
    // already grounded and within 0.26, so a walker at 1.2 over a floor at 1.0 steps down while a
    // faller keeps falling. A rising body is never snapped.
    if (vy <= 0.0f && ((f - 0.65f <= y && y <= f) || (grounded && f < y && y <= f + 0.26f))) {
        y = f;
        vy = 0.0f;
        state.flags = static_cast<uint8_t>(state.flags | kGroundedBit);
    } else if (y > f + 0.05f) {
        state.flags = static_cast<uint8_t>(state.flags & ~kGroundedBit);
    }
    const float body_scale = pose_fields::body_scale(state);
    float k = body_scale > 0.1f ? body_scale : 1.0f;
    k = k < 0.8f ? 0.8f : (k > 2.8f ? 2.8f : k);
    const float r = 0.34f * k;
    const float hf = (state.flags & kCrawlingBit) != 0 ? 0.65f : 1.72f;

    if (layout.desc.kind == static_cast<uint8_t>(ProcgenKind::WhaleBelly)) {
        const procgen::TriColliderGrid* grid = whale_belly_tri_collider();
        if (grid == nullptr) return;
        grid->resolve_capsule_walls(state.pos, r, 1.75f * k, 0.44f, 2, 0.52f);
        float floor = f;
        float ceiling = 1000.0f;
        // A ceiling still at 1000 means none was found. Under a low one the head is brought down
        // to it, but fmax keeps the feet from going below the floor.
        if (grid->sample_floor_and_ceiling(state.pos.x, state.pos.z, state.pos.y, 0.72f, floor, &ceiling, 0.52f)) {
            if (ceiling < 500.0f && ceiling < state.pos.y + 1.72f * k) {
                state.pos.y = std::fmax(ceiling - 1.72f * k, floor);
                if (state.vel.y > 0.0f) state.vel.y = 0.0f;
            }
        }
        return;
    }

    const float head = y + hf * k;
    const float knee = y + 0.42f;
    for (const ProcgenVolume& v : layout.volumes) {
        if ((v.skip_when_open && gates_open) || v.is_ramp || v.floor_only) continue;
        const float bottom = v.center.y - v.half_extents.y;
        const float top = v.center.y + v.half_extents.y;
        const Vec3 off{state.pos.x - v.center.x, 0.0f, state.pos.z - v.center.z};
        const Vec3 l = v.rotation.conjugate().rotate(off);
        // These volumes never push sideways; they only stop a rising body whose feet are still
        // below their underside.
        if (v.is_ceiling || v.blocks_head || v.walkable) {
            if (vy > 0.0f && bottom < head && y < bottom && std::fabs(l.x) < v.half_extents.x + r / 2.0f &&
                std::fabs(l.z) < v.half_extents.z + r / 2.0f) {
                y = y - (head - bottom);
                vy = 0.0f;
            }
            continue;
        }
        // A volume whose top is no higher than 0.42 above the feet doesn't block, so low ledges
        // can be stepped over.
        if (!(bottom < head && knee < top)) continue;
        float lx = l.x, lz = l.z;
        const float ex = r + v.half_extents.x;
        const float ez = r + v.half_extents.z;
        if (!(std::fabs(lx) < ex && std::fabs(lz) < ez)) continue;
        // Leaves by the shallower side: with ex 1.34, ez 0.84 and a local offset of (0.2, 0.7),
        // the overlaps are 1.14 and 0.14, so z moves to 0.84.
        if (ez - std::fabs(lz) <= ex - std::fabs(lx)) {
            lz = lz < 0.0f ? -ez : ez;
        } else {
            lx = lx < 0.0f ? -ex : ex;
        }
        const Vec3 w = v.rotation.rotate(Vec3{lx, l.y, lz});
        state.pos.x = v.center.x + w.x;
        state.pos.z = v.center.z + w.z;
    }
    if (buildings != nullptr && !buildings->empty()) {
        const ArenaId arena = layout.desc.kind == static_cast<uint8_t>(ProcgenKind::GuildFortress)
                                  ? ArenaId::GuildFortress
                                  : ArenaId::PersonalIsland;
        resolve_live_buildings_collision(layouts, state, arena, IslandBiome::HomeFjord, layout.desc.seed, *buildings);
    }
}

}  // namespace tw
