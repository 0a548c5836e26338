#include "shared/character/interim_locomotion_deps.h"

#include "shared/character/ship_decks.h"
#include "shared/character/support_floor.h"
#include "shared/world/math.h"

namespace tw::interim {

void collect_arena_ladders(ArenaId, IslandBiome, const std::vector<ShipState>*, std::vector<LadderDef>& out) {
    out.clear();
}

const std::array<WorldTavernSeat, 6> kWorldTavernSeats{{
    {1, 2, {-56.2f, 0.8f, 47.3f}, 0.0f, {-56.2f, 0.8f, 48.3f}, 1},
    {2, 2, {-56.2f, 0.8f, 49.3f}, kPi, {-56.2f, 0.8f, 48.3f}, 1},
    {3, 2, {-51.8f, 0.8f, 47.3f}, 0.0f, {-51.8f, 0.8f, 48.3f}, 1},
    {4, 2, {-51.8f, 0.8f, 49.3f}, kPi, {-51.8f, 0.8f, 48.3f}, 1},
    {5, 2, {-11.4f, 0.8f, 57.4f}, -kPi / 2.0f, {-10.4f, 0.8f, 57.4f}, 0},
    {6, 2, {-9.4f, 0.8f, 57.4f}, kPi / 2.0f, {-10.4f, 0.8f, 57.4f}, 0},
}};

bool is_near_climbable_kelp_stalk(ArenaId, IslandBiome, uint64_t, const Vec3&) { return false; }

void evaluate_great_whales(ArenaId, IslandBiome, uint64_t, float, const Vec3&, uint8_t, bool,
                           std::vector<GreatWhaleInstance>& out, const std::vector<ShipState>*) {
    out.clear();
}

bool collide_sphere_against_great_whales(Vec3&, float, const std::vector<GreatWhaleInstance>&, Vec3*) {
    return false;
}

SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& m, ArenaId, IslandBiome, uint64_t) {
    return SkeletalMountRigAnchors{m.position + Vec3{0.0f, 0.78f, 0.0f}};
}

float arena_support_floor_y_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                float* ceiling, uint8_t mausoleum_lift,
                                const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                uint8_t colosseum_flood, const std::vector<ShipState>* ships) {
    const float raw = arena_support_floor_y_raw_ext(arena, biome, seed, x, z, y, ceiling, mausoleum_lift, buildings,
                                                    colosseum_pit, colosseum_flood);
    if (ships == nullptr || ships->empty()) return raw;
    float deck = -100000.0f;
    if (sample_ships_world_floor_and_ceiling(*ships, x, z, y, 0.72f, deck, ceiling, nullptr) && deck > raw)
        return deck;
    return raw;
}

}  // namespace tw::interim
