// The friendly vault chest: a banded wooden body with a brass lock whose lid
// opens over the first quarter of a warrior's burst from it, stays open and
// closes again from 72 % of the state on. The lid and its glow are dynamic.
#include "client/mesh/underground/vault_chest.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"
#include "shared/scene/arena_stations.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kChestWood{0.30f, 0.19f, 0.11f};
constexpr Vec3 kChestIron{0.22f, 0.24f, 0.28f};
constexpr Vec3 kChestBrass{0.76f, 0.58f, 0.24f};

// The lid's share of its opening at a fraction o of the burst.
float lid_share(float o) {
    if (o < 0.25f) return 4.0f * o;
    return std::clamp(1.0f - (o - 0.72f) / 0.28f, 0.0f, 1.0f);
}

void chest_box(MeshBatch& b, const Transform& f, const Vec3& at, const Vec3& half, const Vec3& colour, float material,
               bool glow = false) {
    b.add_box(f * Transform{at, {}}, half, colour, glow, glow ? kGlowMaterial : material);
}

}  // namespace

float vault_chest_lid_angle(const Transform& chest, const std::vector<CombatantState>* combatants,
                            const Transform* parent) {
    float a = 0.0f;
    if (combatants == nullptr) return a;
    for (const CombatantState& c : *combatants) {
        if (c.phase != CombatPhase::BurstingFromExitChest) continue;
        const Vec3 p = parent != nullptr && c.parent_ship_id != 0 ? parent->transform_point(c.pos) : c.pos;
        const float dx = p.x - chest.pos.x, dz = p.z - chest.pos.z;
        if (!(dx * dx + dz * dz <= kChestReach_m * kChestReach_m) || !(std::fabs(p.y - chest.pos.y) <= kChestReachUp_m))
            continue;
        const float o = std::clamp(c.phase_timer / kChestBurst_s, 0.0f, 1.0f);
        a = std::max(a, kChestLidOpen_rad * lid_share(o));  // a NaN timer stays shut
    }
    return a;
}

void MeshBatch::add_friendly_vault_chest(const FriendlyVaultChestDef& def, float time, const Transform* parent) {
    const Transform own{def.position, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, def.yaw)};
    const Transform c = parent != nullptr ? *parent * own : own;
    const float a = vault_chest_lid_angle(c, snapshot_combatants, parent);
    const float v = 0.8f + 0.2f * sin_f(3.4f * time);
    const Vec3 lock = (def.bindable ? Vec3{0.26f, 0.94f, 0.64f} : Vec3{0.92f, 0.72f, 0.28f}) * v;
    const ScopedObjectFrame local(*this, c);
    chest_box(*this, c, {0.0f, 0.24f, 0.0f}, {0.52f, 0.24f, 0.34f}, kChestWood, 4.95f);
    for (const float x : {-0.38f, 0.0f, 0.38f})
        chest_box(*this, c, {x, 0.24f, 0.0f}, {0.038f, 0.248f, 0.352f}, kChestIron, 2.96f);
    const ScopedDynamicScope dynamic(*this);
    if (a > 0.04f) chest_box(*this, c, {0.0f, 0.47f, 0.0f}, {0.44f, 0.025f, 0.26f}, {0.28f, 0.96f, 0.68f}, 0.0f, true);
    const Transform lid = c * Transform{{0.0f, 0.48f, 0.32f}, Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a)};
    chest_box(*this, lid, {0.0f, 0.1f, -0.32f}, {0.54f, 0.1f, 0.35f}, kChestWood * 1.06f, 4.95f);
    chest_box(*this, lid, {-0.38f, 0.11f, -0.32f}, {0.04f, 0.112f, 0.362f}, kChestIron, 2.96f);
    chest_box(*this, lid, {0.38f, 0.11f, -0.32f}, {0.04f, 0.112f, 0.362f}, kChestIron, 2.96f);
    chest_box(*this, lid, {0.0f, 0.02f, -0.675f}, {0.085f, 0.095f, 0.018f}, kChestBrass, 2.98f);
    chest_box(*this, lid, {0.0f, 0.02f, -0.695f}, {0.038f, 0.046f, 0.012f}, lock, 0.0f, true);
}

}  // namespace tw
