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

// Interim form of the world layout's ladder record: one ladder in world
// placement. Replaced when the world layout's ladder collection is built.
struct LadderDef {
    Vec3 base{};             // x, bottom height, z (metres)
    float top_y = 0.0f;      // height of the top rung's platform
    Vec3 normal{0, 0, 1};    // horizontal unit facing of the ladder face, outward
    float half_width = 0.3f; // metres
    uint64_t ship_id = 0;    // 0 = fixed in the arena
    float latch_max_y = 0.0f;  // highest position height at which a new climb may start
};

// Interim form of the world layout's ladder collection: the fixed ladders of
// the arenas and the ladders carried by ships are not known here, so the list
// is emptied (no ladders). Replaced when the world layout builds it.
void collect_arena_ladders(ArenaId arena, IslandBiome biome, const std::vector<ShipState>* ships,
                           std::vector<LadderDef>& out);

// Interim form of the world layout's tavern seat table (the graveyard hub's
// six seats; the rows are the layout's own constants). Replaced when the world
// layout builds its stations.
struct WorldTavernSeat {
    uint8_t id = 0;          // 1..6
    uint8_t kind = 2;
    Vec3 position{};
    float yaw = 0.0f;        // the sitter faces (-sin yaw, -cos yaw)
    Vec3 table_anchor{};
    uint8_t flag = 0;        // 1 for seats 1 to 4
};
extern const std::array<WorldTavernSeat, 6> kWorldTavernSeats;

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

// Interim form of the world layout's ship-aware support floor (declared in
// arena_floor.h but not built there: it needs the ship decks, which sit
// above the world layout): the raw support floor in any arena, raised to the
// deck of a ship (reach 0.72) where one reports a higher floor. Replaced when
// the world layout builds it.
float arena_support_floor_y_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                float* ceiling, uint8_t mausoleum_lift,
                                const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                uint8_t colosseum_flood, const std::vector<ShipState>* ships);

}  // namespace tw::interim
