#pragma once
// The nearest-hit blade ray: one answer per short segment swept through the
// region's physics world and its static triangle colliders, either a bone of
// another combatant or solid world geometry, with floors ignored.
#include <cstdint>
#include <vector>

#include "server/physics/physics.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

class ArenaSim;
struct DestructibleBuildingNet;
struct ProcgenLayout;

// Filled by the caller before each cast and read after it.
struct BladeRayCtx {
    int32_t self_slot = -1;         // the striker's own bones are never reported
    ArenaId arena{};
    IslandBiome biome{};            // arena 11: the region's biome; else 0
    uint64_t seed = 0;              // arena 11: the world seed; else the hub's
    const ProcgenLayout* layout = nullptr;
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;  // null when empty
    float query_y = 0.0f;           // the striker's position y
    float owner_floor_y = 0.0f;     // the floor under the striker
    uint8_t gate_open = 255;        // 0-254 of 255 open; 255 no gate
    bool hit = false;
    bool hit_static = false;        // world geometry rather than a bone
    int32_t hit_slot = -1;
    uint8_t hit_bone = 1;
    float fraction = 1.0f;          // along the cast segment, nearest so far
    Vec3 point{};
    Vec3 normal{};
};

// Contacts less than this above the floor never stop a blade, metres.
inline constexpr float kBladeFloorMargin_m = 0.65f;
// Upward normals above this are floors or gentle slopes, ignored.
inline constexpr float kBladeFloorNormalY = 0.6f;

// The region's part of a ray: arena, biome, seed, layout, the buildings when
// asked for (and there are any) and the gate; no striker, floors at 0.
BladeRayCtx region_blade_ray_ctx(const ArenaSim& sim, bool with_buildings);
// A striker's ray: the region's, passing over the striker's own bones, with
// the floor queries taken where the striker stands in the world (a deck
// hand's ship frame carried out, as combatant_world_pos gives it).
BladeRayCtx striker_blade_ray_ctx(const ArenaSim& sim, int slot, bool with_buildings);

// Cast callback over a BladeRayCtx: -1 ignores the shape, the fraction clips.
float blade_ray_cb(phys::ShapeId shape, Vec3 point, Vec3 normal, float fraction, void* context);

// The floor under a point as the blade rules take it (layout or arena query).
float blade_floor_y(const BladeRayCtx& ctx, float x, float y, float z);

// Casts origin -> origin + delta against the static triangle colliders and
// records the hit when it is nearer than the one in ctx.
void merge_static_tri_ray_hit(const Vec3& origin, const Vec3& delta, BladeRayCtx& ctx, bool want_normal,
                              bool floor_check);

// Bone body identity: bit 15 set, bits 0-3 the bone (<= 11), bits 4-11 the slot (<= 95).
bool decode_bone_user_data(uint64_t data, int& slot, int& bone);

}  // namespace tw
