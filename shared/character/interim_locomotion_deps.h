#pragma once
// Interim forms of the world layout and client session services that the
// ladder, steed, water and prediction rules call but that their owners have
// not built yet. Each is the least its callers need and is replaced when that
// subsystem builds the real one; the rules name them through tw::interim so
// the switch is a change of one qualifier.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw::interim {

// Interim form of the sea life's kelp test: no kelp stalks are known here, so
// no stalk is ever within reach. Replaced when the kelp forests are built.
bool is_near_climbable_kelp_stalk(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& position);

// Interim form of the great whales: their bodies are not known here, so no
// whale is evaluated and none can be collided with. Replaced when the sea
// fauna is built.
struct GreatWhaleInstance {
    Vec3 position{};
    float length_m = 0.0f;
};
void evaluate_great_whales(ArenaId arena, IslandBiome biome, uint64_t seed, float time_s, const Vec3& position,
                           uint8_t graphics_tier, bool vr_active, std::vector<GreatWhaleInstance>& out,
                           const std::vector<ShipState>* ships);
bool collide_sphere_against_great_whales(Vec3& position, float radius, const std::vector<GreatWhaleInstance>& whales,
                                         Vec3* velocity);

// Interim form of the client session's steed rig: the rider seat anchor only,
// put 0.78 m above the steed's root so that the rider stands at the steed's
// own position until the rig is built. Replaced when the client session
// builds the steed rig.
struct SkeletalMountRigAnchors {
    Vec3 rider_seat{};  // world metres
};
SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& mount, ArenaId arena, IslandBiome biome,
                                                    uint64_t seed);

}  // namespace tw::interim
