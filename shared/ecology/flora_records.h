#pragma once
// Records of an island's living flora, shared by the server's simulation and
// the client's copy rebuilt from the flora blob.
#include <array>
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// Habitat family handed to the habitat test. Trees on obstacles are family 0.
enum class FloraFamily : uint8_t {
    Tree = 0,
    Shrub = 1,   // species 5-7
    Reed = 2,    // species 8, on the shore
    Herb = 3,    // species 9-11
    Fungus = 4,  // species 12-14, around the landing anchor and stumps
};

// 0-4 trees, 5-7 shrubs, 8 reed, 9 timber tree of a resource node (a herb by
// class), 10-11 herbs, 12-14 fungi.
using FloraSpecies = uint8_t;
// 0 plain, 1-7 colour variants.
using FloraColorMorph = uint8_t;

constexpr uint8_t kFloraSpeciesCount = 15;

// Eco bucket (disturbance counter index) and habitat family of a species;
// species above 14 count as 14.
constexpr uint8_t flora_species_bucket(uint8_t species) {
    return species <= 4 ? 0 : species <= 7 ? 1 : species == 8 ? 2 : species <= 11 ? 3 : 4;
}
constexpr FloraFamily flora_species_family(uint8_t species) {
    return static_cast<FloraFamily>(flora_species_bucket(species));
}
constexpr bool flora_species_is_tree(uint8_t species) { return species <= 4; }

// One plant. Its hash, yaw, lean and scale follow from (seed, id, generation)
// for every plant that was not seeded with the island.
struct FloraPlantSlot {
    uint16_t id = 0;              // index in its list; bit 15 set in the daughter ring
    FloraSpecies species = 0;
    FloraColorMorph color_morph = 0;
    uint8_t generation = 0;       // 0 seeded; a daughter has (parent's mod 31) + 1
    Vec3 position{};              // world metres; y is the ground height
    float yaw = 0.0f;             // radians, 0 to 2 pi
    float lean = 0.0f;            // radians, small tilt about the plant's x axis
    float scale = 1.0f;           // size factor
    uint32_t birth_time = 0;      // flora time of birth; 0 for plants seeded with the island
    uint32_t hash = 1;            // odd; its low byte varies the maturation time
    int16_t obstacle_index = -1;  // tree obstacle it grows on, -1 for none
    uint16_t node_id = 0;         // resource node it belongs to, 0 for none
    uint8_t alive = 0;            // 1 while the plant exists

    bool operator==(const FloraPlantSlot&) const = default;
};

// Disturbance counts of one 24 m cell; 8 bytes, copied as they are into the
// flora blob.
struct FloraEcoCell {
    int8_t cell_x = 0;
    int8_t cell_z = 0;
    std::array<uint8_t, 5> counts{};  // per eco bucket, wrapping at 256
    uint8_t total = 0;                // saturates at 255

    bool operator==(const FloraEcoCell&) const = default;
};
static_assert(sizeof(FloraEcoCell) == 8);

constexpr float kFloraEcoCellSize_m = 24.0f;

// What a disturbed plant leaves behind.
struct FloraRemnant {
    Vec3 position{};
    float yaw = 0.0f;             // radians
    uint8_t kind = 0;             // 0 burnt stump, 1 felled stump, 2 remnant of species 8 or 9, 3 other
    uint8_t species = 0;
    uint32_t created_time = 0;    // flora time of creation
    uint8_t burnt = 0;            // 1 when fire caused it
    uint8_t claimed = 0;          // 1 once its charcoal was taken

    bool operator==(const FloraRemnant&) const = default;
};

// Lifetime of a remnant kind in scaled flora seconds (a quarter with fast growth).
constexpr float flora_remnant_lifetime_s(uint8_t kind, bool fast_growth) {
    const float base = kind <= 1 ? 21600.0f : kind == 2 ? 3600.0f : 2700.0f;
    return fast_growth ? base * 0.25f : base;
}

// Footprint in which no plant may stand: |x - cx| <= hx + margin and
// |z - cz| <= hz + margin.
struct FloraExclusionBox {
    Vec3 center{};
    Vec3 half_size{};
    float margin = 0.0f;
};

enum class FloraDisturbanceCause : uint8_t {
    Burn = 0,      // fire
    FellTree = 1,  // a tree (species 0-4) harvested or cut
    Crush = 2,
    Cut = 3,       // any other plant harvested or cut
};

// Outcome of disturbing one plant.
struct FloraDisturbance {
    uint8_t disturbed = 0;           // 1 when a plant was disturbed
    Vec3 position{};                 // of the disturbed plant
    uint8_t always_one = 1;          // carried for peers; no reader gives it meaning
    uint32_t new_plant_count = 0;    // 0-3
    std::array<Vec3, 3> new_plant_positions{};  // in the order they grew
    uint32_t sprouted = 0;           // 1 when a family-4 sprout grew
    int32_t timber = 0;              // yields of the plant when it was disturbed
    int32_t arrow_shafts = 0;
    int32_t dry_kindling = 0;
    int32_t botanical_herbs = 0;
    uint8_t species = 0;             // of the disturbed plant
};

// A plant evaluated at a moment (stage, size, looks, solidity and yields).
struct FloraPlantState {
    uint8_t stage = 4;               // 0 seedling to 4
    float age = 0.0f;                // elapsed time x rate
    float growth = 0.0f;             // 0-1
    float growth_hours = 0.0f;       // 24 x age / maturation, not clamped
    float height = 7.0f;             // metres
    float mesh_scale = 1.0f;
    float shape_ratio = 1.0f;
    bool solid = false;              // a trunk that blocks movement
    float trunk_radius = 0.0f;       // metres
    float trunk_height = 0.0f;       // metres
    uint8_t grade = 0;
    int32_t grade_count = 3;
    Vec3 tint{1.0f, 1.0f, 1.0f};     // RGB
    bool gatherable = false;         // whippy: bends under a blade
    bool harvestable = false;        // ready: may be harvested or felled
    int32_t timber_yield = 0;
    int32_t second_yield = 0;        // arrow shafts
    int32_t third_yield = 0;         // dry kindling
    int32_t fourth_yield = 0;        // botanical herbs
};

// Look of a felled grove while it grows back.
struct RegrowthVisual {
    float growth = 0.0f;
    uint8_t stage = 0;               // 0 stump, 1-3 growing
    float grass_density = 0.0f;
    float scale = 0.0f;
    float height_ratio = 1.0f;
    float canopy = 0.0f;
    Vec3 primary_color{};
    Vec3 secondary_color{};
    Vec3 tint{};
    int32_t timber_yield = 0;        // grown trees: 0, 1 or 4
};

}  // namespace tw
