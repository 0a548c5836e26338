// The blade ray query and the per-swing hit record.
#include "server/sim/combat/blade_ray.h"

#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_slots_state.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/static_tri_colliders.h"

namespace tw {

// Bit 15 marks a bone body, bits 0 to 3 hold the bone (0 to 11) and bits 4 to 11 the slot (0 to
// 95). For example 0x8123 gives slot 18, bone 3. On false, slot and bone are left untouched.
bool decode_bone_user_data(uint64_t data, int& slot, int& bone) {
    if ((data & 0x8000u) == 0) return false;
    const int b = static_cast<int>(data & 0xFu);
    const int s = static_cast<int>((data >> 4) & 0xFFu);
    if (b > 11 || s > 95) return false;
    slot = s;
    bone = b;
    return true;
}

// The layout and building pointers refer into sim, so the context must not outlive it. An empty
// building list is passed as null.
BladeRayCtx region_blade_ray_ctx(const ArenaSim& sim, bool with_buildings) {
    BladeRayCtx ctx;
    ctx.arena = sim.arena;
    const bool isle = sim.arena == ArenaId::BiomeIsland;
    ctx.biome = isle ? static_cast<IslandBiome>(static_cast<uint8_t>(sim.active_island_biome()) % 5) : IslandBiome{};
    ctx.seed = isle ? sim.world_seed() : kHubWorldSeed;
    ctx.layout = sim.layout_active == 1 ? &sim.layout : nullptr;
    ctx.buildings = with_buildings && !sim.building_nets.empty() ? &sim.building_nets : nullptr;
    ctx.gate_open = sim.colosseum.hypogeum_door;
    return ctx;
}

// Adds what the floor tests need: the striker's own height and the floor under it, both taken once
// before the ray runs.
BladeRayCtx striker_blade_ray_ctx(const ArenaSim& sim, int slot, bool with_buildings) {
    BladeRayCtx ctx = region_blade_ray_ctx(sim, with_buildings);
    ctx.self_slot = slot;
    const Vec3 at = sim.combatant_world_pos(sim.slots[static_cast<size_t>(slot)].state);
    ctx.query_y = at.y;
    ctx.owner_floor_y = sim.eval_support_floor_y(at.x, at.y, at.z);
    return ctx;
}

float blade_floor_y(const BladeRayCtx& ctx, float x, float y, float z) {
    if (ctx.layout != nullptr) return ctx.layout->support_floor_y(x, y, z, ctx.buildings);
    return arena_support_floor_y_raw_ext(ctx.arena, ctx.biome, ctx.seed, x, z, y, nullptr, 0, ctx.buildings, 0, 0);
}

// Returning -1 passes over a shape and leaves the record alone; returning a fraction clips the ray
// there.
float blade_ray_cb(phys::ShapeId shape, Vec3 point, Vec3 normal, float fraction, void* context) {
    BladeRayCtx& ctx = *static_cast<BladeRayCtx*>(context);
    const uint64_t data = phys::body_get_user_data(phys::shape_get_body(shape));
    int slot = -1;
    int bone = 0;
    if (decode_bone_user_data(data, slot, bone)) {
        if (slot == ctx.self_slot) return -1.0f;
        // A contact that is not nearer keeps its own fraction as the clip.
        if (!(fraction < ctx.fraction)) return fraction;
        ctx.hit = true;
        ctx.hit_static = false;
        ctx.hit_slot = slot;
        ctx.hit_bone = static_cast<uint8_t>(bone);
    } else {
        if ((phys::shape_get_filter(shape).category & 1u) == 0) return -1.0f;
        const float floor = blade_floor_y(ctx, point.x, ctx.query_y, point.z);
        if (normal.y > kBladeFloorNormalY) return -1.0f;
        // Height counts from the lower of the two floors. With the striker's floor at 4 and the
        // contact's at 1, it is measured from 1, so a wall below a ledge can still be hit.
        if (point.y - std::min(ctx.owner_floor_y, floor) < kBladeFloorMargin_m) return -1.0f;
        if (!(fraction < ctx.fraction)) return fraction;
        ctx.hit = true;
        ctx.hit_static = true;
    }
    // Both branches end here, so the record holds the nearest accepted contact whatever order the
    // shapes arrive in.
    ctx.fraction = fraction;
    ctx.point = point;
    ctx.normal = normal;
    return fraction;
}

// Tests the arena's static triangles and replaces the hit in ctx only when strictly nearer; a tie
// keeps the earlier one. hit_slot and hit_bone are not cleared, so read hit_static first.
void merge_static_tri_ray_hit(const Vec3& origin, const Vec3& delta, BladeRayCtx& ctx, bool want_normal,
                              bool floor_check) {
    // With a layout active, only the WhaleBelly arena still tests its triangles.
    if (ctx.layout != nullptr && ctx.arena != ArenaId::WhaleBelly) return;
    float t = 1.0f;
    Vec3 n{0.0f, 1.0f, 0.0f};
    if (!raycast_static_tri_colliders(ctx.arena, origin, origin + delta, t, &n, want_normal,
                                      ctx.biome, ctx.gate_open))
        return;
    const Vec3 p = origin + delta * t;
    if (floor_check) {
        const float floor = arena_support_floor_y_raw_ext(ctx.arena, ctx.biome, ctx.seed, p.x, p.z, ctx.query_y,
                                                          nullptr, 0, ctx.buildings, 0, 0);
        if (p.y - std::min(ctx.owner_floor_y, floor) < kBladeFloorMargin_m) return;
    }
    if (t < ctx.fraction) {
        ctx.hit = true;
        ctx.hit_static = true;
        ctx.fraction = t;
        ctx.point = p;
        ctx.normal = n;
    }
}

// Keeps each id once, so repeated contacts in a swing don't grow the list.
void RegionSlotsState::CombatantSlot::SlotHitMask::set_ghost(uint64_t id) {
    if (!has_ghost(id)) ghosts.push_back(id);
}

bool RegionSlotsState::CombatantSlot::SlotHitMask::has_ghost(uint64_t id) const {
    return std::find(ghosts.begin(), ghosts.end(), id) != ghosts.end();
}

}  // namespace tw
