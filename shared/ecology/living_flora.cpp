// Seeding, growth bookkeeping, disturbance and harvest of an island's flora.
#include "shared/ecology/living_flora.h"

#include <algorithm>
#include <cmath>

#include "shared/ecology/flora_habitat.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

namespace tw {

using flora_hash::fraction;
using flora_hash::kC;
using flora_hash::kG;
using flora_hash::mix;
using flora_hash::mix_appearance;

namespace {

constexpr uint64_t kBonusSlotBias = 0x43273D0A1ABC8000ull;
// One chance, compared with a hash fraction, serves both daughter rolls: the species mutation in
// disturb_slot and the fresh colour in daughter_morph. It also sets the colour of a fungus sprout.
constexpr float kMutationChance = 0.06f;
// Least plan distance between a seeded plant of the four scattered families and the plants placed
// before it. Drift searches use their own distance limits instead.
constexpr float kMinPlantSpacing_m = 2.2f;
// Unit direction in plan, used when buildings displace plants, since that path is given no wind of
// its own.
constexpr Vec3 kEvictionWind{0.7071f, 0.0f, -0.7071f};

// Species a daughter mutates into.
constexpr uint8_t kMutatedSpecies[kFloraSpeciesCount] = {3, 2, 1, 0, 0, 7, 7, 5, 8, 11, 11, 10, 14, 13, 13};

// An out-of-range species is clamped to the last table entry before the lookup. The listed
// mutations stay inside the groups 0-4, 5-8, 9-11 and 12-14, which are also the groups the colour
// rules test, so a mutated daughter can still carry a colour its parent had. For example 9 becomes
// 11, and 8 maps to itself.
uint8_t mutate_species(uint8_t species) {
    return kMutatedSpecies[std::min<uint8_t>(species, kFloraSpeciesCount - 1)];
}

float plan_distance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// Rolls a fresh colour morph from a word J.
uint8_t rolled_morph(uint8_t species, uint32_t j) {
    // Picks one of three neighbouring colours where the group has them: 5-7 for species 0-4 and
    // 1-3 for species 9-11. Species 5-8 have the single colour 7, and the rest have 4.
    const uint32_t pick = (j >> 11) % 3u;
    if (species <= 4) return static_cast<uint8_t>(5 + pick);
    if (species <= 8) return 7;
    if (species <= 11) return static_cast<uint8_t>(1 + pick);
    return 4;
}

// Morph of a daughter of `species` from its hash word W and the parent's morph:
// a fresh roll on a 6 % chance, else the parent's morph when it suits the
// species (1-3 on species 9-11, 4 on 12 and above), else plain.
uint8_t daughter_morph(uint8_t species, uint32_t w, uint8_t parent_morph) {
    const uint32_t j = mix((static_cast<uint64_t>(species) * kC) ^ 0x60A949EDull ^
                           (static_cast<uint64_t>(w) * kG));
    if (fraction(j) < kMutationChance) return rolled_morph(species, j);
    if (parent_morph != 0) {
        // The test uses the daughter's species, not the parent's. A parent colour of 5-7 passes
        // neither test, so those colours reach a daughter through a fresh roll alone.
        if (species >= 9 && species <= 11 && parent_morph >= 1 && parent_morph <= 3) return parent_morph;
        if (species >= 12 && parent_morph == 4) return parent_morph;
    }
    return 0;
}

struct DriftDefaults {
    float min_m;
    float max_m;
};
// Distance range in metres that the first pass of the drift search uses when its caller gives no
// range. The ranges lie inside the 1.5 to 8 m band that the search accepts.
DriftDefaults drift_defaults(uint8_t species) {
    if (species <= 4) return {3.0f, 7.9f};
    if (species <= 8) return {1.6f, 4.6f};
    return {1.6f, 5.5f};
}

// The anchor that family 4 gathers around: the landing end of the trail.
void family4_anchor(IslandBiome biome, float& ax, float& az) {
    // The home island has a fixed anchor, while other biomes take theirs from the start of the
    // trail in the biome table.
    if (static_cast<uint8_t>(biome) == 0) {
        ax = -6.0f;
        az = 38.0f;
    } else {
        ax = 0.0f;
        az = island_biome_config(biome).trail_start_z;
    }
}

}  // namespace

// Derives the look from seed, id and generation alone, so the same three values reproduce it. The
// mask clears bit 14 of the id but keeps bit 15, so seeded plant 3 and daughter 3 (0x8003) hash
// differently. A new generation gives a reused slot a new look. Setting the lowest bit keeps the
// hash from being zero.
FloraAppearance flora_plant_appearance(uint64_t seed, uint16_t id, uint8_t generation) {
    const uint32_t h = mix_appearance(seed ^ (static_cast<uint64_t>(id & 0xBFFFu) * kG) ^
                                      (static_cast<uint64_t>(generation) * kC)) | 1u;
    FloraAppearance a;
    a.hash = h;
    a.yaw = kTwoPi * fraction(h);
    // The top 24 bits scale to 0 to 1, are centred and shrunk, so lean runs from -0.05 to 0.05.
    a.lean = (static_cast<float>(h >> 8) / 16777215.0f - 0.5f) * 0.1f;
    a.scale = 0.88f + 0.28f * static_cast<float>(h >> 12) / 16777215.0f;
    return a;
}

// Depends on the tick alone, so equal ticks give equal wind. The heading swings 0.24 radians
// either side of -0.68 and the result has unit length. At tick 0 it is about (0.78, 0, -0.63).
Vec3 flora_region_wind(uint32_t tick) {
    const float t = static_cast<float>(tick) / 60.0f;
    const float yaw = sin_f(0.011f * t) * 0.24f - 0.68f;
    return {cos_f(yaw), 0.0f, sin_f(yaw)};
}

// Time scale, change counter, every seeded and live list and the daughter
// cursor back to their fresh values; identity and obstacles are the caller's.
static void clear_simulation_state(LivingFloraSim& s) {
    s.time_scale = 1.0f;
    s.change_counter = 0;
    s.seeded_plants.clear();
    s.seeded_eco_cells.clear();
    s.exclusions.clear();
    s.eco_cells.clear();
    s.remnants.clear();
    s.plants.clear();
    s.daughters.clear();
    s.daughter_cursor = 0;
}

// Leaves no plants, cells or obstacles behind and sets a fixed arena, biome and seed with fast
// growth on. Nothing is seeded here; init_island does that.
void LivingFloraSim::reset_empty() {
    arena = ArenaId::GraveyardHub;
    biome = IslandBiome::HomeFjord;
    seed = 0x86B4AA00D00D0001ull;
    fast_growth = 1;
    obstacles.clear();
    clear_simulation_state(*this);
}

// The order of the steps is part of the result. Ids are list positions, the families are spaced
// against the trees already placed, and all share one cap on seeded plants, so moving a step
// changes ids and places for the same seed.
void LivingFloraSim::init_island(ArenaId arena_in, IslandBiome biome_in, uint64_t seed_in,
                                 bool fast_growth_in, const std::vector<IslandObstacle>& obstacles_in,
                                 const std::vector<ResourceNodeNet>& nodes) {
    // Clears the building exclusions too, so seeding starts without them. sync_building_exclusions
    // fills them again and moves the plants that stand in the way.
    clear_simulation_state(*this);
    arena = arena_in;
    biome = biome_in;
    fast_growth = fast_growth_in ? 1 : 0;
    const uint64_t b = static_cast<uint8_t>(biome_in);
    // Seeding, drift and appearance all hash this effective seed, not the one passed in.
    seed = flora_effective_seed(seed_in, static_cast<uint8_t>(biome_in));
    obstacles = obstacles_in;
    plants.reserve(kFloraMaxSeededPlants);

    // Every resource node keeps a clear patch around it.
    std::vector<FloraExclusionBox> node_boxes;
    // These boxes go to the seeding calls below and are not stored in exclusions, which holds
    // structures and buildings. A later drift search therefore does not receive them.
    node_boxes.reserve(nodes.size());
    for (const ResourceNodeNet& n : nodes) {
        node_boxes.push_back({n.pos, {2.2f, 2.0f, 2.2f}, 1.8f});
    }

    // Trees on the island's tree obstacles, their species by biome.
    for (size_t i = 0; i < obstacles.size() && plants.size() < kFloraMaxSeededPlants; ++i) {
        const IslandObstacle& o = obstacles[i];
        if (o.is_rock != 0) continue;
        // Hashes the position in the obstacle list, rocks included, so the order of that list
        // decides which tree grows on which obstacle. Adding 1 keeps the index term from vanishing
        // for the first one.
        const uint32_t h = mix(seed ^ (b * kC) ^ 0x7AEEC0DEull ^ ((static_cast<uint64_t>(i) + 1) * kG));
        // A roll from 0 to 99 used as a percentage for the species, and again below for the
        // colour.
        const uint32_t t = h % 100u;
        uint8_t species = 0;
        bool roll = false;
        // In biome 1, rolls 0-51 give species 1, 52-79 give species 0 and 80-99 give species 2, so
        // a roll of 60 plants species 0. The default case splits at 54 and 82 in the same way. The
        // roll flag marks branches whose trees may be coloured.
        switch (b) {
            case 1:
                if (t < 52) { species = 1; roll = true; }
                else if (t > 79) species = 2;
                else species = 0;
                break;
            case 2: species = t < 68 ? 0 : 3; roll = true; break;
            case 3: species = t < 72 ? 4 : 0; roll = true; break;
            case 4: species = t < 58 ? 4 : 2; roll = true; break;
            default:
                if (t < 54) { species = 0; roll = true; }
                else if (t >= 82) species = 3;
                else species = 1;
                break;
        }
        uint8_t morph = 0;
        // Six rolls in a hundred give a colour. Rolls 0-5 fall in the first branch of each case,
        // so the colour lands on the biome's commonest tree, such as species 4 in biomes 3 and 4.
        if (roll && t <= 5) morph = static_cast<uint8_t>(5 + (h >> 8) % 3u);
        FloraPlantSlot p;
        // The id must equal the index in plants, because slot_for_id uses it as one. Slots are
        // marked dead rather than erased so that later ids stay valid.
        p.id = static_cast<uint16_t>(plants.size());
        p.species = species;
        p.color_morph = morph;
        p.generation = 0;
        p.position = o.pos;
        p.yaw = kTwoPi * fraction(h);
        p.lean = (static_cast<float>(h >> 8) / 16777215.0f - 0.5f) * 0.08f;
        p.scale = 0.9f + 0.24f * static_cast<float>(h >> 12) / 16777215.0f;
        p.birth_time = 0;
        p.hash = h | 1u;
        // Ties the tree to its obstacle until it is disturbed or evicted; both set this back to
        // -1.
        p.obstacle_index = static_cast<int16_t>(i);
        p.node_id = 0;
        p.alive = 1;
        plants.push_back(p);
        // Registers the cell under the plant with zero counts, so it is part of the starting state
        // copied at the end of init_island.
        ensure_eco_cell_at(p.position);
    }

    // Timber trees on the generic harvestable nodes.
    for (const ResourceNodeNet& n : nodes) {
        if (plants.size() >= kFloraMaxSeededPlants) break;
        if (n.kind != 0) continue;
        // Hashes the node's own id rather than its list position, so reordering the nodes changes
        // plant ids but not the look of a node's tree.
        const uint32_t u = mix(seed ^ (b * kC) ^ 0xF1A85EEDull ^ (static_cast<uint64_t>(n.id) * kG));
        FloraPlantSlot p;
        p.id = static_cast<uint16_t>(plants.size());
        p.species = 9;
        p.color_morph = 0;
        p.position = n.pos;
        p.yaw = kTwoPi * fraction(u);
        p.lean = 0.0f;
        p.scale = 0.92f + 0.2f * static_cast<float>(u >> 8) / 16777215.0f;
        p.birth_time = 0;
        p.hash = u | 1u;
        p.obstacle_index = -1;
        // A nonzero node id keeps the replacement at species 9 in disturb_slot and hides the plant
        // from a harvest that does not ask for trees only.
        p.node_id = n.id;
        p.alive = 1;
        plants.push_back(p);
        ensure_eco_cell_at(p.position);
    }

    // The counts are upper limits, 72 plants together. A family may end with fewer when its tries
    // or the shared cap run out.
    seed_family_population(FloraFamily::Reed, 18, node_boxes);
    seed_family_population(FloraFamily::Shrub, 20, node_boxes);
    seed_family_population(FloraFamily::Herb, 18, node_boxes);
    seed_family_population(FloraFamily::Fungus, 16, node_boxes);

    // Taken once seeding is complete, as a copy of the starting state. Disturbances change plants
    // and eco_cells but leave these copies alone.
    seeded_plants = plants;
    seeded_eco_cells = eco_cells;
}

// Draws numbered candidates and keeps those that pass the habitat and spacing tests, until enough
// are added. A candidate's position comes from its number, the family, the seed and the biome, so
// a rejected one does not shift the positions of those after it.
void LivingFloraSim::seed_family_population(FloraFamily family, int32_t count,
                                            const std::vector<FloraExclusionBox>& extra) {
    if (count <= 0) return;
    std::vector<FloraExclusionBox> boxes;
    boxes.reserve(exclusions.size() + extra.size());
    boxes.insert(boxes.end(), exclusions.begin(), exclusions.end());
    boxes.insert(boxes.end(), extra.begin(), extra.end());

    const uint64_t fam = static_cast<uint8_t>(family);
    const uint64_t b = static_cast<uint8_t>(biome);
    float anchor_x = 0.0f;
    float anchor_z = 0.0f;
    family4_anchor(biome, anchor_x, anchor_z);
    const float radius = island_biome_config(biome).radius;

    int32_t added = 0;
    // Allows 28 tries for each plant wanted, so 18 reeds get at most 504. This bounds the loop on
    // an island with little suitable ground.
    const uint64_t limit = 28ull * static_cast<uint64_t>(count);
    for (uint64_t i = 0; plants.size() < kFloraMaxSeededPlants && i < limit && added < count; ++i) {
        const uint32_t l = mix((i * 0x538453DAA97289B1ull - 0x255992EB6E3CA06Bull) ^
                               (fam * 0x517CC1B727220A95ull) ^ seed ^
                               (b * 0x23D32ED6C1C6026Bull + 0x5DAD7CA0B6261C65ull));
        const uint32_t t = mix(seed ^ (0x7342EE89F4CD76DDull - fam * 0x20D1D7E7D1EDC4CBull) ^
                               0xA24BAED4963EE407ull ^ (i * 0x08D12E03CCF948DBull + 0x171560779D9AF4A3ull));
        const float u = fraction(l);
        const float v = fraction(t);
        const float theta = kTwoPi * u;
        float c, s;
        sincos_f(theta, s, c);
        // Even-numbered fungus candidates gather round an anchor, and the odd ones use the general
        // scatter.
        const bool anchor_candidate = family == FloraFamily::Fungus && (i & 1u) == 0;
        float x = 0.0f;
        float z = 0.0f;
        if (b != 0) {
            if (anchor_candidate) {
                // A ring 8 to 34 m from the landing end of the trail.
                const float r = 26.0f * v + 8.0f;
                x = 0.0f + r * c;
                z = anchor_z + r * s;
            } else if (family == FloraFamily::Reed) {
                // Keeps reeds near the rim: with a radius of 100 m they fall between 76 and 104 m
                // from the centre.
                const float r = (0.28f * v + 0.76f) * radius;
                x = r * c;
                z = r * s;
            } else {
                // The square root offsets the growth of area with radius, so candidates do not
                // bunch near the centre. The added 14 m leaves the middle empty: at radius 100 the
                // range is 14 to 100 m.
                const float r = 0.86f * radius * std::sqrt(v) + 14.0f;
                x = r * c;
                z = r * s;
            }
        } else {
            if (anchor_candidate) {
                // Bit 1 of the number alternates between two gathering places: candidate 0 goes
                // round (-58, 10) and candidate 2 round (-56, -6.5).
                const bool alt = (i & 2u) != 0;
                const float r = 24.0f * v + 8.0f;
                x = (alt ? -56.0f : -58.0f) + r * c;
                z = (alt ? -6.5f : 10.0f) + r * s;
            } else if (family == FloraFamily::Reed) {
                // Home reeds treat the two fractions as plain coordinates in a rectangle, x from
                // -168 to 168 and z from -198 to 188. The habitat test then picks out usable
                // ground.
                x = 336.0f * u - 168.0f;
                z = 386.0f * v - 198.0f;
            } else {
                // Other home plants scatter 10 to 74 m round (34, -118), with the z axis stretched
                // by 1.08.
                const float r = 64.0f * std::sqrt(v) + 10.0f;
                x = 34.0f + r * c;
                z = -118.0f + 1.08f * r * s;
            }
        }

        float height = 0.0f;
        Vec3 normal{};
        // Besides rejecting unsuitable ground, this supplies the height at which the plant is
        // placed.
        if (!is_flora_habitat_clear(arena, biome, seed, family, x, z, obstacles, boxes, &height, &normal)) {
            continue;
        }
        bool crowded = false;
        // Compares against plants of all kinds, including the trees placed earlier, in plan only.
        for (const FloraPlantSlot& p : plants) {
            if (plan_distance(p.position.x, p.position.z, x, z) < kMinPlantSpacing_m) {
                crowded = true;
                break;
            }
        }
        if (crowded) continue;

        uint8_t species = 0;
        switch (family) {
            case FloraFamily::Herb: species = (l & 1u) != 0 ? 10 : 11; break;
            case FloraFamily::Reed: species = 8; break;
            case FloraFamily::Shrub: {
                constexpr uint8_t kShrub[3] = {5, 7, 6};
                species = kShrub[l % 3u];
                break;
            }
            default: species = static_cast<uint8_t>(12 + l % 3u); break;
        }
        uint8_t morph = 0;
        // Six rolls in a hundred give a colour, chosen from the set that suits the species group.
        if (t % 100u <= 5) {
            if (species <= 8) morph = 7;
            else if (species <= 11) morph = static_cast<uint8_t>(1 + (t >> 8) % 3u);
            else morph = 4;
        }
        FloraPlantSlot p;
        p.id = static_cast<uint16_t>(plants.size());
        p.species = species;
        p.color_morph = morph;
        p.generation = 0;
        p.position = {x, height, z};
        p.yaw = kTwoPi * (static_cast<float>((l >> 4) & 0xFFFFFFu) / 16777215.0f);
        p.lean = 0.0f;
        // Masking to 24 bits makes the fraction span 0 to 1, so scale runs from 0.88 to 1.14.
        p.scale = 0.88f + 0.26f * static_cast<float>((t >> 6) & 0xFFFFFFu) / 16777215.0f;
        p.birth_time = 0;
        p.hash = (t ^ l) | 1u;
        p.obstacle_index = -1;
        p.node_id = 0;
        p.alive = 1;
        plants.push_back(p);
        ensure_eco_cell_at(p.position);
        ++added;
    }
}

// Finds the cell, else appends it, else recycles one. When the table is full and each cell has
// counted a disturbance, the first cell stands in, so the caller still gets a reference. That
// reference points into the vector, and a later call may append and invalidate it, so finish with
// it first.
FloraEcoCell& LivingFloraSim::ensure_eco_cell(int8_t cell_x, int8_t cell_z) {
    for (FloraEcoCell& c : eco_cells) {
        if (c.cell_x == cell_x && c.cell_z == cell_z) return c;
    }
    if (eco_cells.size() < kFloraMaxEcoCells) {
        FloraEcoCell c;
        c.cell_x = cell_x;
        c.cell_z = cell_z;
        eco_cells.push_back(c);
        return eco_cells.back();
    }
    for (FloraEcoCell& c : eco_cells) {
        // A total of zero means disturb_slot has counted no disturbance in this cell, which makes
        // it the one to give up. It is reset before it takes the new coordinates.
        if (c.total == 0) {
            c = FloraEcoCell{};
            c.cell_x = cell_x;
            c.cell_z = cell_z;
            return c;
        }
    }
    return eco_cells.front();
}

FloraEcoCell& LivingFloraSim::ensure_eco_cell_at(const Vec3& p) {
    // Clamped in float before the conversion so any coordinate maps to a cell.
    auto cell = [](float v) {
        // Floor keeps the cells even across zero: a quotient of -0.5 belongs to cell -1, where a
        // plain conversion would give 0. The negated comparison below also catches NaN, which
        // would pass an ordinary less-than test.
        float c = std::floor(v / kFloraEcoCellSize_m);
        if (!(c >= -128.0f)) c = -128.0f;
        if (c > 127.0f) c = 127.0f;
        return static_cast<int8_t>(c);
    };
    return ensure_eco_cell(cell(p.x), cell(p.z));
}

// Rebuilds the whole list from the two inputs, so callers must pass all current structures and
// buildings, not just new ones. Plants caught under the new list are then moved or killed.
void LivingFloraSim::sync_building_exclusions(const std::vector<FlammableStructure>& structures,
                                              const std::vector<IslandBuildingNet>& buildings) {
    exclusions.clear();
    exclusions.reserve(structures.size() + buildings.size());
    for (const FlammableStructure& s : structures) {
        exclusions.push_back({s.center, s.half_extents, 1.6f});
    }
    for (const IslandBuildingNet& bld : buildings) {
        // Buildings get a fixed footprint: 3.4 m plus the 1.6 m margin keeps plants out to 5 m
        // from the centre along x and z.
        exclusions.push_back({bld.position, {3.4f, 3.0f, 3.4f}, 1.6f});
    }
    evict_plants_overlapping_exclusions();
}

namespace {
// Tests x and z alone, so height does not matter, and a point exactly on the widened edge counts
// as inside.
bool overlaps_any(const std::vector<FloraExclusionBox>& boxes, const Vec3& p) {
    for (const FloraExclusionBox& box : boxes) {
        if (std::fabs(p.x - box.center.x) <= box.half_size.x + box.margin &&
            std::fabs(p.z - box.center.z) <= box.half_size.z + box.margin) {
            return true;
        }
    }
    return false;
}
}  // namespace

// Moves each living plant found inside an exclusion to a nearby clear spot, or kills it when there
// is none. Species, colour and birth time are kept, so a moved plant keeps its age.
void LivingFloraSim::evict_plants_overlapping_exclusions() {
    if (exclusions.empty()) return;
    std::vector<uint16_t> ids;
    for (const FloraPlantSlot& p : plants) {
        if (p.alive != 0 && overlaps_any(exclusions, p.position)) ids.push_back(p.id);
    }
    for (const FloraPlantSlot& p : daughters) {
        if (p.alive != 0 && overlaps_any(exclusions, p.position)) ids.push_back(p.id);
    }
    bool handled = false;
    for (const uint16_t id : ids) {
        FloraPlantSlot* p = slot_for_id(id);
        if (p == nullptr || p->alive == 0) continue;
        handled = true;
        // Cycles through 1 to 31 and does not return to 0, which seeded plants start with: 0
        // becomes 1, 30 becomes 31, and 31 becomes 1.
        p->generation = static_cast<uint8_t>(p->generation % 31u + 1u);
        const FloraAppearance a = flora_plant_appearance(seed, id, p->generation);
        p->hash = a.hash;
        p->yaw = a.yaw;
        p->lean = a.lean;
        p->scale = a.scale;
        p->obstacle_index = -1;
        Vec3 place{};
        const Vec3 from = p->position;
        const uint8_t species = p->species;
        // The search tests against the current exclusions, so the new spot is checked against the
        // same buildings that displaced the plant. Altering the hash makes these draws differ from
        // a search that uses the plain appearance hash.
        if (try_find_drifted_daughter_position(from, species, kEvictionWind, a.hash ^ 0xB1D6u, nullptr,
                                               place, 0.0f, 0.0f)) {
            p = slot_for_id(id);
            p->position = place;
        } else {
            p = slot_for_id(id);
            p->alive = 0;
        }
    }
    // One step per call, however many plants moved, and none when nothing was handled.
    if (handled) ++change_counter;
}

// Bit 15 of the id selects the daughter list and the low 15 bits are the index: 3 means plants[3]
// and 0x8003 means daughters[3]. An index past the end gives null. The pointer is good only until
// that list grows.
FloraPlantSlot* LivingFloraSim::slot_for_id(uint16_t id) {
    const bool daughter = (id & 0x8000u) != 0;
    const size_t index = id & 0x7FFFu;
    std::vector<FloraPlantSlot>& list = daughter ? daughters : plants;
    return index < list.size() ? &list[index] : nullptr;
}

// Reuses the first expired entry, and only then replaces the oldest or appends, so the list stays
// within its cap.
void LivingFloraSim::push_remnant(const FloraRemnant& remnant, uint32_t time) {
    for (FloraRemnant& r : remnants) {
        // A remnant stamped at or after the current time has age 0. Without this test the unsigned
        // subtraction would wrap to a huge age. With a time scale of 2, a remnant made at 100 has
        // age 120 at time 160.
        const float age = r.created_time < time ? time_scale * static_cast<float>(time - r.created_time) : 0.0f;
        if (age >= flora_remnant_lifetime_s(r.kind, fast_growth != 0)) {
            r = remnant;
            return;
        }
    }
    if (remnants.size() >= kFloraMaxRemnants) {
        size_t oldest = 0;
        for (size_t i = 1; i < remnants.size(); ++i) {
            if (remnants[i].created_time < remnants[oldest].created_time) oldest = i;
        }
        remnants[oldest] = remnant;
        return;
    }
    remnants.push_back(remnant);
}

// Appends until the list reaches its cap, then overwrites slots in turn, even if the plant there
// is alive. The new plant takes over the id of the slot it overwrites.
void LivingFloraSim::spawn_bonus_daughter(uint8_t species, uint8_t morph, const Vec3& place, uint32_t time,
                                          uint8_t generation) {
    const bool ring_full = daughters.size() >= kFloraMaxDaughters;
    const size_t k = ring_full ? static_cast<size_t>(daughter_cursor % kFloraMaxDaughters) : daughters.size();
    const uint16_t id = static_cast<uint16_t>(k | 0x8000u);
    const FloraAppearance a = flora_plant_appearance(seed, id, generation);
    FloraPlantSlot p;
    p.id = id;
    p.species = species;
    p.color_morph = morph;
    p.generation = generation;
    p.position = place;
    p.yaw = a.yaw;
    p.lean = a.lean;
    p.scale = a.scale;
    p.birth_time = time;
    p.hash = a.hash;
    p.obstacle_index = -1;
    p.node_id = 0;
    p.alive = 1;
    if (!ring_full) {
        daughters.push_back(p);
        // Filling the last slot brings the cursor back to 0, so the first overwrite hits the slot
        // that was filled first.
        daughter_cursor = daughters.size() % kFloraMaxDaughters;
    } else {
        daughters[k] = p;
        daughter_cursor = (k + 1) % kFloraMaxDaughters;
    }
    ensure_eco_cell_at(place);
}

// Tries many spots round the origin and returns the best-scoring clear one. The second pass, with
// more tries and a wider range, runs only if the first found nothing. On failure the output
// position is left untouched.
bool LivingFloraSim::try_find_drifted_daughter_position(const Vec3& origin, uint8_t species, const Vec3& wind,
                                                        uint32_t hash, const Vec3* avoid, Vec3& out,
                                                        float min_distance, float max_distance) const {
    const DriftDefaults def = drift_defaults(species);
    const FloraFamily family = flora_species_family(species);
    float dmin = def.min_m;
    float dmax = def.max_m;
    // A distance of zero or less means the species default. Capping the minimum at 7.8 leaves room
    // for the 0.15 m gap below the 7.95 m limit.
    if (min_distance > 0.0f) dmin = std::clamp(min_distance, 1.55f, 7.8f);
    if (max_distance > 0.0f) dmax = std::clamp(max_distance, dmin + 0.15f, 7.95f);

    // Downwind and downhill directions in plan.
    float wx = wind.x;
    float wz = wind.z;
    const float wl = std::sqrt(wx * wx + wz * wz);
    if (wl > 1e-6f) {
        wx /= wl;
        wz /= wl;
    } else {
        // Without measurable wind, the fixed eviction direction is used, which also avoids a
        // division by zero.
        wx = 0.7071f;
        wz = -0.7071f;
    }
    const Vec3 n = flora_detail::sample_flora_terrain_normal(biome, seed, origin.x, origin.z);
    float dx = -n.x;
    float dz = -n.z;
    const float dl = std::sqrt(dx * dx + dz * dz);
    if (dl > 1e-6f) {
        dx /= dl;
        dz /= dl;
    } else {
        // On level ground there is no slope direction. The slope term then adds nothing to the
        // score, and the reed tries along the slope line collapse to zero length and are skipped.
        dx = 0.0f;
        dz = 0.0f;
    }
    // A quarter turn from the slope direction, so this axis follows the contour at roughly
    // constant height.
    const float ax = -dz;
    const float az = dx;
    float anchor_x = 0.0f;
    float anchor_z = 0.0f;
    family4_anchor(biome, anchor_x, anchor_z);

    bool found = false;
    float best_score = 0.0f;
    Vec3 best{};
    for (int pass = 0; pass < 2 && !found; ++pass) {
        const int tries = pass == 0 ? 64 : 128;
        // Shifts the numbers hashed in the second pass to 211 and up, so its distances are new
        // draws rather than repeats of the first pass.
        const uint64_t offset = pass == 0 ? 0 : 211;
        const float lo = pass == 0 ? dmin : 1.55f;
        const float hi = pass == 0 ? dmax : 7.95f;
        for (int i = 0; i < tries; ++i) {
            const uint32_t k = mix((static_cast<uint64_t>(hash) * kG) ^ seed ^ 0xCA4D1DA7ull ^
                                   ((static_cast<uint64_t>(i) + offset) * kC));
            float ox = 0.0f;
            float oz = 0.0f;
            // The first 24 tries form twelve pairs, one on either side of the origin, stepping
            // from the least to the greatest distance. With a range of 1.6 to 4.6 m, tries 4 and 5
            // lie about 2.15 m out in opposite directions.
            if (family == FloraFamily::Reed && i <= 23) {
                // Reeds spread along the slope line.
                float s = lo + (hi - lo) * static_cast<float>(i / 2) / 11.0f;
                if ((i & 1) != 0) s = -s;
                const float q = (static_cast<float>((k >> 6) & 0xFFFFFFu) / 16777215.0f - 0.5f) * 2.2f;
                ox = s * ax + q * dx;
                oz = s * az + q * dz;
                const float len = std::sqrt(ox * ox + oz * oz);
                if (len > 1e-6f) {
                    // The sideways shift of up to 1.1 m lengthens the offset, so it is scaled back
                    // into range: 4.6 m along and 1.1 m across gives 4.73 m, which returns to 4.6.
                    const float want = std::clamp(len, lo, hi);
                    ox = ox * (want / len);
                    oz = oz * (want / len);
                }
            } else {
                // Turning by the golden angle at each try spreads directions evenly round the
                // origin for any number of tries. The hash sets the starting direction.
                const float angle = kTwoPi * fraction(hash) + static_cast<float>(i) * 2.3999631f;
                const float dist = lo + (hi - lo) * fraction(k);
                ox = cos_f(angle) * dist;
                oz = sin_f(angle) * dist;
            }
            const float d = std::sqrt(ox * ox + oz * oz);
            if (d < 1.5f || d > 8.0f) continue;
            const float x = origin.x + ox;
            const float z = origin.z + oz;
            // Keeps a bonus daughter at least 1.15 m from the replacement just placed.
            if (avoid != nullptr && plan_distance(x, z, avoid->x, avoid->z) < 1.15f) continue;
            float height = 0.0f;
            Vec3 normal{};
            if (!is_flora_habitat_clear(arena, biome, seed, family, x, z, obstacles, exclusions, &height,
                                        &normal)) {
                continue;
            }
            const float ux = ox / d;
            const float uz = oz / d;
            // Cosine between the offset and the wind: 1 straight downwind, -1 straight upwind.
            const float S = ux * wx + uz * wz;
            const float U = ux * dx + uz * dz;
            // A random share of at most 0.35, small beside the main terms, varies the choice
            // between similar spots.
            float score = 0.35f * (static_cast<float>(k >> 8) / 16777215.0f);
            switch (family) {
                case FloraFamily::Tree:
                    // Wind dominates for trees: downwind beats upwind by up to 4.2 points.
                    score = score + 2.1f * S + 0.75f * U;
                    break;
                case FloraFamily::Reed:
                    // Reeds favour ground at height 0.5 and lose 3 points for each metre away from
                    // it, so ground at 1.5 scores 3 points less.
                    score = score + 0.65f * S + 3.5f - 3.0f * std::fabs(height - 0.5f);
                    break;
                case FloraFamily::Fungus: {
                    bool stump = false;
                    float nearest = 0.0f;
                    for (const FloraRemnant& r : remnants) {
                        // Kinds 0 and 1 are what trees leave behind; the remains of other plants
                        // do not attract fungus.
                        if (r.kind > 1) continue;
                        const float rd = plan_distance(r.position.x, r.position.z, x, z);
                        if (!stump || rd < nearest) {
                            nearest = rd;
                            stump = true;
                        }
                    }
                    // A spot beside a stump gains 5.5 points, one 3.5 m away 2.75, and beyond 6.5
                    // m nothing. The anchor below works the same way over 36 m, worth 1.9 points
                    // at 18 m.
                    if (stump && nearest <= 6.5f) score = score + 5.5f * (1.0f - nearest / 7.0f);
                    const float a = plan_distance(anchor_x, anchor_z, x, z);
                    if (a < 36.0f) score = score + 3.8f * (1.0f - a / 36.0f);
                    score = score + 1.4f * std::max(-normal.z, 0.0f);
                    break;
                }
                default: {
                    // Shrubs and herbs gain with distance from the nearest living tree in the
                    // seeded list, up to 2.56 points at 8 m or more.
                    float tree = 8.0f;
                    for (const FloraPlantSlot& p : plants) {
                        if (p.alive == 0 || !flora_species_is_tree(p.species)) continue;
                        tree = std::min(tree, plan_distance(p.position.x, p.position.z, x, z));
                    }
                    score = score + 1.45f * S + 0.65f * U + 1.2f * normal.y + 0.32f * std::min(tree, 8.0f);
                    break;
                }
            }
            // The first clear spot is accepted whatever its score, since scores can be negative.
            if (!found || score > best_score) {
                found = true;
                best_score = score;
                best = {x, height, z};
            }
        }
    }
    if (found) out = best;
    return found;
}

// Every harvest, slash, burn and crush ends here. It reads the yields, leaves a remnant, counts
// the loss in the cell, regrows a daughter in the same slot and may add one or two more. An
// unknown or dead id returns an empty result and changes nothing.
FloraDisturbance LivingFloraSim::disturb_slot(uint16_t id, FloraDisturbanceCause cause, uint32_t time,
                                              const Vec3& wind) {
    FloraDisturbance result;
    FloraPlantSlot* slot = slot_for_id(id);
    if (slot == nullptr || slot->alive == 0) return result;
    // A copy, because the slot is overwritten below and the daughter list can grow, while the
    // later steps still need the parent's values.
    const FloraPlantSlot parent = *slot;

    // Must be evaluated from the parent, as the yields depend on its age and the slot soon gets a
    // new birth time.
    const FloraPlantState state = evaluate_flora_plant_state(parent, time, fast_growth != 0, time_scale);
    result.disturbed = 1;
    result.position = parent.position;
    result.species = parent.species;
    result.timber = state.timber_yield;
    result.arrow_shafts = state.second_yield;
    result.dry_kindling = state.third_yield;
    result.botanical_herbs = state.fourth_yield;

    // What it leaves on the ground.
    FloraRemnant remnant;
    remnant.position = parent.position;
    remnant.yaw = parent.yaw;
    if (flora_species_is_tree(parent.species)) {
        // Kind 0 is a burnt tree and kind 1 a tree lost in another way. claim_nearest_charcoal
        // pays 3 for the first and 1 for the second.
        remnant.kind = cause == FloraDisturbanceCause::Burn ? 0 : 1;
    } else {
        remnant.kind = (parent.species == 8 || parent.species == 9) ? 2 : 3;
    }
    remnant.species = parent.species;
    remnant.created_time = time;
    remnant.burnt = cause == FloraDisturbanceCause::Burn ? 1 : 0;
    remnant.claimed = 0;
    // Comes before the daughter searches so that a fungus daughter can be drawn to the stump its
    // parent's loss has just left.
    push_remnant(remnant, time);

    // The cell counts the disturbance.
    uint8_t bucket_count = 0;
    {
        // The block ends the reference before later calls can grow the cell list. The count is
        // copied out because it feeds the hash below, which varies the outcome of repeated losses
        // in one cell.
        FloraEcoCell& cell = ensure_eco_cell_at(parent.position);
        const uint8_t bucket = flora_species_bucket(parent.species);
        cell.counts[bucket] = static_cast<uint8_t>(cell.counts[bucket] + 1);
        if (cell.total < 255) ++cell.total;
        bucket_count = cell.counts[bucket];
    }

    // The replacement daughter reuses the slot.
    const uint8_t g = static_cast<uint8_t>(parent.generation % 31u + 1u);
    const FloraAppearance look = flora_plant_appearance(seed, id, g);
    const uint32_t e = look.hash;
    const uint32_t h = mix(((static_cast<uint64_t>(parent.generation) * 17 + static_cast<uint64_t>(cause) + 1) * kC) ^
                           (static_cast<uint64_t>(parent.hash) * 0x9E3779B9ull) ^ seed ^
                           ((static_cast<uint64_t>(id) * 31 + bucket_count) * kG));
    uint8_t species = parent.species;
    if (fraction(e) < kMutationChance) species = mutate_species(species);
    // Overrides any mutation, so a plant tied to a resource node comes back as species 9.
    if (parent.node_id != 0) species = 9;
    slot->species = species;
    slot->color_morph = daughter_morph(species, e, parent.color_morph);
    slot->generation = g;
    slot->yaw = look.yaw;
    slot->lean = look.lean;
    slot->scale = look.scale;
    slot->birth_time = time;
    slot->hash = e;
    slot->obstacle_index = -1;
    Vec3 first{};
    // Searches from the parent's spot with the daughter's species, whose drift range and scoring
    // may differ from the parent's after a mutation.
    const bool have_first = try_find_drifted_daughter_position(parent.position, species, wind, e, nullptr, first,
                                                               0.0f, 0.0f);
    slot = slot_for_id(id);
    if (have_first) {
        slot->position = first;
        slot->alive = 1;
        ensure_eco_cell_at(first);
        // At most three positions are recorded per disturbance: this one, the bonus daughter and
        // the sprout.
        result.new_plant_positions[result.new_plant_count++] = first;
    } else {
        // With no clear spot the slot stays in the list but is dead, which keeps the other ids
        // valid.
        slot->alive = 0;
    }

    // Foretells the slot spawn_bonus_daughter will fill, because the slot number goes into the
    // hash before the spawn. Keep the two rules the same.
    auto ring_slot = [this]() -> uint64_t {
        return daughters.size() >= kFloraMaxDaughters ? daughter_cursor % kFloraMaxDaughters : daughters.size();
    };

    // A bonus daughter on an odd H.
    if ((h & 1u) != 0) {
        const uint64_t k = ring_slot();
        const uint32_t y = mix_appearance((k * kG - kBonusSlotBias) ^ seed ^ (static_cast<uint64_t>(g) * kC)) | 1u;
        // Starts from the parent's species, so a mutation of the replacement does not carry over
        // to the bonus daughter.
        uint8_t bonus_species = parent.species;
        if (fraction(y) < kMutationChance) bonus_species = mutate_species(bonus_species);
        const uint8_t bonus_morph = daughter_morph(bonus_species, y, parent.color_morph);
        Vec3 place{};
        if (try_find_drifted_daughter_position(parent.position, bonus_species, wind, y,
                                               have_first ? &first : nullptr, place, 0.0f, 0.0f)) {
            spawn_bonus_daughter(bonus_species, bonus_morph, place, time, g);
            result.new_plant_positions[result.new_plant_count++] = place;
        }
    }

    // A fungus sprout where a broadleaf tree was cut or crushed.
    if (cause != FloraDisturbanceCause::Burn && (parent.species == 1 || parent.species == 2)) {
        // Asked again rather than reused, since a bonus daughter may just have taken the previous
        // slot.
        const uint64_t k = ring_slot();
        const uint32_t x = flora_hash::mix_salted(seed ^ (k * kG - kBonusSlotBias), flora_hash::kSproutSalt) | 1u;
        Vec3 place{};
        // The sprout stays close to the stump, within 1.55 to 3.6 m, instead of the wider fungus
        // default.
        if (try_find_drifted_daughter_position(parent.position, 12, wind, x, nullptr, place, 1.55f, 3.6f)) {
            const uint32_t m = mix((static_cast<uint64_t>(x) * kG) ^ 0x20602ADDBD524E59ull);
            spawn_bonus_daughter(12, fraction(m) < kMutationChance ? 4 : 0, place, time, 1);
            result.sprouted = 1;
            result.new_plant_positions[result.new_plant_count++] = place;
            FloraEcoCell& cell = ensure_eco_cell_at(place);
            cell.counts[4] = static_cast<uint8_t>(cell.counts[4] + 1);
        }
    }

    ++change_counter;
    return result;
}

namespace {
FloraDisturbanceCause harvest_cause(uint8_t species) {
    return flora_species_is_tree(species) ? FloraDisturbanceCause::FellTree : FloraDisturbanceCause::Cut;
}
}  // namespace

// Finds the nearest plant that passes the filters and disturbs it, or returns an empty result.
// Setting both trees_only and no_trees matches nothing.
FloraDisturbance LivingFloraSim::harvest_nearest_ready_plant(const Vec3& point, float radius, bool trees_only,
                                                             bool no_trees, uint32_t time, const Vec3& wind) {
    bool found = false;
    float best = 0.0f;
    uint16_t best_id = 0;
    uint8_t best_species = 0;
    auto consider = [&](const FloraPlantSlot& p) {
        if (p.alive == 0) return;
        const bool tree = flora_species_is_tree(p.species);
        if (no_trees && tree) return;
        // A trees-only harvest accepts trees alone; any other harvest leaves out plants tied to a
        // resource node.
        if (trees_only ? !tree : p.node_id != 0) return;
        if (std::fabs(p.position.y - point.y) > 2.8f) return;
        const float d = plan_distance(p.position.x, p.position.z, point.x, point.z);
        if (!(d <= radius)) return;
        const FloraPlantState s = evaluate_flora_plant_state(p, time, fast_growth != 0, time_scale);
        if (!s.harvestable) return;
        if (trees_only && s.timber_yield < 1) return;
        // On equal distance the later plant wins, and daughters are considered after seeded
        // plants.
        if (!found || d <= best) {
            found = true;
            best = d;
            best_id = p.id;
            best_species = p.species;
        }
    };
    for (const FloraPlantSlot& p : plants) consider(p);
    for (const FloraPlantSlot& p : daughters) consider(p);
    if (!found) return {};
    return disturb_slot(best_id, harvest_cause(best_species), time, wind);
}

// Picks the gatherable plant closest in plan to the segment from a to b, measured at the segment's
// nearest point to the plant's base.
FloraDisturbance LivingFloraSim::slash_whippy_plant_along_segment(const Vec3& a, const Vec3& b, float radius,
                                                                  uint32_t time, const Vec3& wind) {
    const Vec3 ab = b - a;
    const float ab2 = dot(ab, ab);
    bool found = false;
    float best = 0.0f;
    uint16_t best_id = 0;
    uint8_t best_species = 0;
    auto consider = [&](const FloraPlantSlot& p) {
        if (p.alive == 0) return;
        const FloraPlantState s = evaluate_flora_plant_state(p, time, fast_growth != 0, time_scale);
        if (!s.gatherable) return;
        float t = 0.0f;
        // Clamping keeps the point on the segment: for a segment from x = 0 to 2 and a plant at x
        // = 3, t is 1.5 and becomes 1, the end point. A segment of no length uses its start and
        // avoids dividing by zero.
        if (ab2 > 1e-12f) t = std::clamp(dot(p.position - a, ab) / ab2, 0.0f, 1.0f);
        const Vec3 c = a + ab * t;
        // The stroke must pass between 0.5 m below the base and 0.4 m above the top. Low plants
        // get a reach of at least 1.2 m, so one 0.3 m high can still be hit.
        if (c.y < p.position.y - 0.5f || c.y > p.position.y + std::max(s.height + 0.4f, 1.2f)) return;
        const float d = plan_distance(p.position.x, p.position.z, c.x, c.z);
        if (!(d <= radius)) return;
        if (!found || d <= best) {
            found = true;
            best = d;
            best_id = p.id;
            best_species = p.species;
        }
    };
    for (const FloraPlantSlot& p : plants) consider(p);
    for (const FloraPlantSlot& p : daughters) consider(p);
    if (!found) return {};
    return disturb_slot(best_id, harvest_cause(best_species), time, wind);
}

uint32_t LivingFloraSim::burn_plants_in_radius(const Vec3& centre, float radius, uint32_t time, const Vec3& wind) {
    // Ids are gathered before anything is disturbed, since disturb_slot can grow the daughter list
    // during the walk and its new plants should not join the list of victims.
    std::vector<uint16_t> ids;
    auto consider = [&](const FloraPlantSlot& p) {
        if (p.alive == 0) return;
        if (!(plan_distance(p.position.x, p.position.z, centre.x, centre.z) <= radius)) return;
        // Plants at stage 0 are spared, and so are not counted.
        if (evaluate_flora_plant_state(p, time, fast_growth != 0, time_scale).stage == 0) return;
        ids.push_back(p.id);
    };
    for (const FloraPlantSlot& p : plants) consider(p);
    for (const FloraPlantSlot& p : daughters) consider(p);
    uint32_t n = 0;
    for (const uint16_t id : ids) n += disturb_slot(id, FloraDisturbanceCause::Burn, time, wind).disturbed;
    return n;
}

uint32_t LivingFloraSim::crush_plants_in_radius(const Vec3& centre, float radius, uint32_t time, const Vec3& wind) {
    std::vector<uint16_t> ids;
    auto consider = [&](const FloraPlantSlot& p) {
        if (p.alive == 0) return;
        // Crushing is limited to plants within 3 m of the centre's height, whereas burning reaches
        // any height within its radius.
        if (!(std::fabs(p.position.y - centre.y) <= 3.0f)) return;
        if (!(plan_distance(p.position.x, p.position.z, centre.x, centre.z) <= radius)) return;
        if (evaluate_flora_plant_state(p, time, fast_growth != 0, time_scale).stage == 0) return;
        ids.push_back(p.id);
    };
    for (const FloraPlantSlot& p : plants) consider(p);
    for (const FloraPlantSlot& p : daughters) consider(p);
    uint32_t n = 0;
    for (const uint16_t id : ids) n += disturb_slot(id, FloraDisturbanceCause::Crush, time, wind).disturbed;
    return n;
}

// Marks the nearest unclaimed tree remnant in range as claimed and returns the amount gained. With
// none in range it returns 0 and leaves the stump position unwritten.
int32_t LivingFloraSim::claim_nearest_charcoal(const Vec3& point, float radius, uint32_t time,
                                               Vec3* stump_position) {
    const float lifetime = flora_remnant_lifetime_s(0, fast_growth != 0);
    FloraRemnant* best = nullptr;
    float best_d = 0.0f;
    for (FloraRemnant& r : remnants) {
        if (r.kind > 1 || r.claimed != 0) continue;
        // A remnant stamped at or after the current time counts as fresh, which again keeps the
        // unsigned subtraction from wrapping.
        if (r.created_time < time && !(time_scale * static_cast<float>(time - r.created_time) < lifetime)) continue;
        const float d = plan_distance(r.position.x, r.position.z, point.x, point.z);
        if (!(d <= radius)) continue;
        if (best == nullptr || d <= best_d) {
            best = &r;
            best_d = d;
        }
    }
    if (best == nullptr) return 0;
    // The remnant stays in the list, so the stump can still attract fungus after it has been
    // claimed.
    best->claimed = 1;
    ++change_counter;
    if (stump_position != nullptr) *stump_position = best->position;
    return best->kind == 0 ? 3 : 1;
}

// Returns copies with seeded plants first and daughters after them. Dead slots are left out, so a
// position in this list is not an id.
std::vector<FloraPlantSlot> LivingFloraSim::active_plants() const {
    std::vector<FloraPlantSlot> out;
    out.reserve(plants.size() + daughters.size());
    for (const FloraPlantSlot& p : plants) {
        if (p.alive != 0) out.push_back(p);
    }
    for (const FloraPlantSlot& p : daughters) {
        if (p.alive != 0) out.push_back(p);
    }
    return out;
}

// Timber takes precedence over arrow shafts, and the species decides only when there is neither. A
// plant with 2 timber and 5 shafts therefore gives kind 7.
uint8_t flora_harvest_kind(const FloraDisturbance& d) {
    if (d.timber > 0) return 7;
    if (d.arrow_shafts > 0) return 9;
    return d.species <= 11 ? 10 : 11;
}

// Adds the four yields in 64 bits so that large values cannot overflow, then limits the sum to 1
// up to INT32_MAX. A plant with no yield still counts as 1.
int32_t flora_harvest_count(const FloraDisturbance& d) {
    const int64_t sum = static_cast<int64_t>(d.timber) + d.arrow_shafts + d.dry_kindling + d.botanical_herbs;
    return sum < 1 ? 1 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

}  // namespace tw
