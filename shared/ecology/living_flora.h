#pragma once
// The living flora of one island: trees on the island's tree obstacles and
// timber nodes and four families of smaller plants, born, grown, disturbed and
// replaced by drifting daughters. The server steps it; the client seeds the
// same island from (arena, biome, seed) and overlays the server's flora blob.
//
// Time is flora time: whole seconds as a u32 (the region's tick / 60 + its
// flora clock offset + 100000). Every pseudo-random choice is a hash of the
// seed, ids and generations, so both programs reach the same plants.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/ecology/flora_records.h"
#include "shared/ecology/flammable_structure.h"
#include "shared/protocol/snapshot_island.h"  // IslandBuildingNet
#include "shared/collision/arena_box.h"
#include "shared/world/island_content.h"
#include "shared/world/island_props.h"
#include "shared/base/hashing.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

namespace flora_hash {
constexpr uint64_t kG = detail::kXxPrime1;
constexpr uint64_t kC = detail::kXxPrime2;
constexpr uint64_t kSplitMul1 = detail::kSplitmix64Mul1;
constexpr uint64_t kSplitMul2 = detail::kSplitmix64Mul2;
constexpr uint64_t kAppearanceSalt = 0x0AE570AEull;
constexpr uint64_t kSproutSalt = 0xC2B2AE3E27FB2315ull;

// splitmix64's finaliser with `salt` XORed in after the first shift step
// (a variant of the base mixer); the low 32 bits.
constexpr uint32_t mix_salted(uint64_t x, uint64_t salt) {
    x ^= x >> 30;
    x ^= salt;
    x *= kSplitMul1;
    x ^= x >> 27;
    x *= kSplitMul2;
    x ^= x >> 31;
    return static_cast<uint32_t>(x);
}
// The base mixer (the salted variant with salt 0); the low 32 bits.
constexpr uint32_t mix(uint64_t x) { return static_cast<uint32_t>(detail::splitmix64_mix(x)); }
// The appearance variant (mix prime).
constexpr uint32_t mix_appearance(uint64_t x) { return mix_salted(x, kAppearanceSalt); }
// (w & 0xFFFFFF) / 16777215 in single precision.
inline float fraction(uint32_t w) {
    return static_cast<float>(w & 0xFFFFFFu) / 16777215.0f;
}
}  // namespace flora_hash

// Seed of an island's flora: the given one, or biome x 977 + 0x7E860001 for 0.
constexpr uint64_t flora_effective_seed(uint64_t seed, uint8_t biome) {
    return seed != 0 ? seed : static_cast<uint64_t>(biome) * 977ull + 0x7E860001ull;
}

// Hash, yaw, lean and scale of a plant that was not seeded with the island,
// from the flora seed, the plant's id and its generation.
struct FloraAppearance {
    uint32_t hash = 1;   // odd
    float yaw = 0.0f;
    float lean = 0.0f;
    float scale = 1.0f;
};
FloraAppearance flora_plant_appearance(uint64_t seed, uint16_t id, uint8_t generation);

// Flora time of a region tick: tick / 60 + offset + 100000 (wraps as u32).
constexpr uint32_t flora_time_from_tick(uint32_t tick, uint32_t clock_offset_s) {
    return tick / 60u + clock_offset_s + 100000u;
}
// The region's wind at a tick, shared with the fire step.
Vec3 flora_region_wind(uint32_t tick);

constexpr size_t kFloraMaxSeededPlants = 104;
constexpr size_t kFloraMaxDaughters = 36;
constexpr size_t kFloraMaxEcoCells = 108;
constexpr size_t kFloraMaxRemnants = 64;
constexpr float kFloraMinTimeScale = 0.01f;
constexpr float kFloraMaxTimeScale = 100000.0f;

struct LivingFloraSim {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0x86B4AA00D00D0001ull;   // effective seed (the hub's until seeded)
    uint8_t fast_growth = 1;                  // short fixed maturation; remnants last a quarter
    float time_scale = 1.0f;                  // multiplies elapsed flora time
    int32_t change_counter = 0;               // +1 per disturbance, claimed charcoal, moving eviction pass
    std::vector<IslandObstacle> obstacles;
    std::vector<FloraPlantSlot> seeded_plants;
    std::vector<FloraEcoCell> seeded_eco_cells;
    std::vector<FloraExclusionBox> exclusions;
    std::vector<FloraEcoCell> eco_cells;      // at most 108
    std::vector<FloraRemnant> remnants;       // at most 64
    std::vector<FloraPlantSlot> plants;       // never shrinks; dead plants stay with alive 0
    std::vector<FloraPlantSlot> daughters;    // bonus daughters, a ring of 36
    uint64_t daughter_cursor = 0;             // ring slot of the next bonus daughter once full

    // Resets and seeds the island: trees on tree obstacles, timber trees on
    // kind-0 nodes, then families 2, 1, 3 and 4.
    void init_island(ArenaId arena, IslandBiome biome, uint64_t seed, bool fast_growth,
                     const std::vector<IslandObstacle>& obstacles,
                     const std::vector<ResourceNodeNet>& nodes);
    void seed_family_population(FloraFamily family, int32_t count,
                                const std::vector<FloraExclusionBox>& extra);
    // The cell with these coordinates; created, or a zero-total cell taken
    // over, or with 108 busy cells the first cell.
    FloraEcoCell& ensure_eco_cell(int8_t cell_x, int8_t cell_z);
    // The eco cell of a world point.
    FloraEcoCell& ensure_eco_cell_at(const Vec3& p);

    void sync_building_exclusions(const std::vector<FlammableStructure>& structures,
                                  const std::vector<IslandBuildingNet>& buildings);
    void evict_plants_overlapping_exclusions();

    FloraDisturbance disturb_slot(uint16_t id, FloraDisturbanceCause cause, uint32_t time,
                                  const Vec3& wind);
    // min/max distance <= 0 select the species' defaults.
    bool try_find_drifted_daughter_position(const Vec3& parent, uint8_t species, const Vec3& wind,
                                            uint32_t hash, const Vec3* avoid, Vec3& out,
                                            float min_distance, float max_distance) const;
    void spawn_bonus_daughter(uint8_t species, uint8_t morph, const Vec3& place, uint32_t time,
                              uint8_t generation);
    void push_remnant(const FloraRemnant& remnant, uint32_t time);

    FloraDisturbance harvest_nearest_ready_plant(const Vec3& point, float radius, bool trees_only,
                                                 bool no_trees, uint32_t time, const Vec3& wind);
    FloraDisturbance slash_whippy_plant_along_segment(const Vec3& a, const Vec3& b, float radius,
                                                      uint32_t time, const Vec3& wind);
    uint32_t burn_plants_in_radius(const Vec3& centre, float radius, uint32_t time, const Vec3& wind);
    uint32_t crush_plants_in_radius(const Vec3& centre, float radius, uint32_t time, const Vec3& wind);

    // Charcoal of the nearest unclaimed, unexpired stump (remnant kind 0 or 1)
    // within `radius` of `point` in plan; a later stump wins ties. Claims it
    // and returns 3 for a burnt stump, 1 for a felled one, 0 when none.
    int32_t claim_nearest_charcoal(const Vec3& point, float radius, uint32_t time,
                                   Vec3* stump_position = nullptr);

    // Empty flora of an arena without plants: the hub's identity, fast growth.
    void reset_empty();

    // The plant a (possibly daughter) id names, or null.
    FloraPlantSlot* slot_for_id(uint16_t id);

    // Copies of the living plants of `plants`, then of `daughters`.
    std::vector<FloraPlantSlot> active_plants() const;

    // The flora blob "FLR1" at a flora time (which decides expired remnants).
    std::vector<uint8_t> serialize_binary(uint32_t flora_time) const;
    // Applies a flora blob: reseeds the island when its identity differs (or
    // resets to the seeded state when it matches), then overlays the blob.
    // Refuses (false, nothing changed) a blob that fails the header checks.
    bool deserialize_binary(const uint8_t* data, size_t size,
                            const std::vector<IslandObstacle>* obstacles,
                            const std::vector<ResourceNodeNet>* nodes);
};

// Harvest-list kind of a gathered plant: 7 timber, 9 arrow shafts, else 10 for
// species up to 11 and 11 above; and its count (sum of the yields, at least 1).
uint8_t flora_harvest_kind(const FloraDisturbance& d);
int32_t flora_harvest_count(const FloraDisturbance& d);

}  // namespace tw
