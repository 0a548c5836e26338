/*
 * Builds a chest from three boxes in a frame made from the definition's position and yaw: a body
 * up to 0.5 m, a slightly wider lid from 0.5 to 0.62 m and an iron plate on the -z side. The time
 * does not affect it.
 */
#include "client/interim/mesh/interim_vault_chest.h"

#include "client/mesh/axis_turns.h"

namespace tw {

namespace {
constexpr Vec3 kInterimChestWood{0.36f, 0.22f, 0.12f};
constexpr Vec3 kInterimChestIron{0.22f, 0.22f, 0.25f};
constexpr float kChestWoodMaterial = 4.95f, kChestIronMaterial = 2.95f;
}  // namespace

void interim_add_friendly_vault_chest(MeshBatch& b, const FriendlyVaultChestDef& def, float time,
                                      const Transform* parent) {
    (void)time;
    const Transform place{def.position, yaw_turn(def.yaw)};
    // The parent goes on the left, so the chest's placement is read in the parent's frame and
    // follows it.
    const Transform f = parent != nullptr ? *parent * place : place;
    b.add_box(f * Transform{{0.0f, 0.25f, 0.0f}, Quat{}}, {0.5f, 0.25f, 0.32f}, kInterimChestWood, false, kChestWoodMaterial);
    b.add_box(f * Transform{{0.0f, 0.56f, 0.0f}, Quat{}}, {0.52f, 0.06f, 0.34f}, kInterimChestWood * 1.1f, false,
              kChestWoodMaterial);
    b.add_box(f * Transform{{0.0f, 0.4f, -0.33f}, Quat{}}, {0.08f, 0.1f, 0.02f}, kInterimChestIron, false,
              kChestIronMaterial);
}

}  // namespace tw
