// The region's destructible buildings: part damage with the load-bearing
// collapse and what a fallen part does, removal, and the personal island's
// building list the live records stand for.
#include "server/sim/world/destructible_buildings.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/static_box_body.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/building_hit_test.h"
#include "shared/character/walker_world.h"
#include "shared/collision/building_layout.h"
#include "shared/world/arena_anchors.h"
#include "shared/collision/building_wings.h"
#include "shared/world/building_settlement.h"

namespace tw {

namespace {

// Keeps the arena's breakable buildings as live records, each with the static collision boxes
// solved from its plan. Seeding fills the slot list for the current arena. Strikes, repairs and
// removals then edit a record and end in sync_dirty_destructible_buildings, which rebuilds the
// boxes whose layout inputs changed and refreshes the copied net list. When a strike brings parts
// down, the effects run from the plan taken before the strike, so debris, doors and people on top
// are judged by the building as it stood. On the personal island and in the fortress, changes are
// also copied back to the island building of the same id.
constexpr CombatEventKind kBuildingPartHitEvent = CombatEventKind::WorldImpact;
constexpr CombatEventKind kBuildingPartDestroyedEvent = CombatEventKind::StrutShattered;
constexpr PropKind kTimberDebrisProp = 0;
constexpr PropKind kStoneDebrisProp = 9;
constexpr uint8_t kDebrisArmourKind = 2;
constexpr uint8_t kFoundationRepairProgress = 40;
constexpr float kBuildingPartFriction = 0.65f;
// What a settlement plan says of its walls and its state.
constexpr uint8_t kMasonryWallStyle = 2;
constexpr uint8_t kSpecConditionUnfinished = 0;
constexpr uint8_t kSpecConditionRuin = 2;
constexpr float kDoorRemovalReach_m = 2.35f;
constexpr uint32_t kUpperPartsMaskDestructibleBuildings = 0x0FE0u;   // parts 5-11
// Those standing on a building whose upper parts fall.
constexpr float kFallerMargin_m = 0.65f;
constexpr float kFallerAbove_m = 1.45f;
constexpr float kFallerLift_m = 0.6f;
constexpr float kFallerSpeed_mps = -2.2f;
constexpr float kFallerFlinch_s = 0.35f;
// A removed building's four timbers start 0.65 m out round its origin, a
// quarter turn apart from about 20 degrees, and fly out the way they lie.
constexpr float kRemovalTimberOut_m = 0.65f;
// Each pair is divided by 0.65 to make a unit direction, so one table serves both the starting
// offset and the flight. The first timber starts 0.6106 m out along x and leaves at 3.6 * 0.939,
// about 3.4 m/s, along x.
constexpr float kRemovalTimberDir[4][2] = {{0.6106f / kRemovalTimberOut_m, 0.2229f / kRemovalTimberOut_m},
                                           {-0.2229f / kRemovalTimberOut_m, 0.6106f / kRemovalTimberOut_m},
                                           {-0.6106f / kRemovalTimberOut_m, -0.2229f / kRemovalTimberOut_m},
                                           {0.2229f / kRemovalTimberOut_m, -0.6106f / kRemovalTimberOut_m}};
constexpr float kRemovalTimberSpeed_mps = 3.6f;

const Quat kUpright{0.0f, 0.0f, 0.0f, 1.0f};

// Linear search by record id that gives the first match, or -1 when the id is not there. The index
// goes stale as soon as a slot before it is erased, so look it up afresh after a removal.
int building_index_by_id(const ArenaSim& sim, uint16_t id) {
    for (size_t i = 0; i < sim.buildings.size(); ++i)
        if (sim.buildings[i].net.id == id) return static_cast<int>(i);
    return -1;
}

// Only the record is stored here. The collision bodies come from the next
// sync_dirty_destructible_buildings, so whoever adds slots must call that afterwards.
void add_building_slot(ArenaSim& sim, const DestructibleBuildingNet& record) {
    ArenaSim::DestructibleBuildingSlot& slot = sim.buildings.emplace_back();
    slot.net = record;
}

int slot_of_entity(const ArenaSim& sim, uint64_t entity_id) {
    // Id 0 means no entity. Without this test an active slot whose id is 0 could be taken for the
    // breaker and be credited with the damage.
    if (entity_id == 0) return -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == entity_id) return i;
    }
    return -1;
}

void throw_part_debris(ArenaSim& sim, const DestructibleBuildingNet& b, int part, const Vec3& centre) {
    // The outward direction on the ground plane, from the building's origin to the part's centre,
    // along which both pieces are thrown.
    float ox = centre.x - b.position.x;
    float oz = centre.z - b.position.z;
    const float len = std::sqrt(ox * ox + oz * oz);
    // A part centred on the origin has no outward direction, and dividing by its length would blow
    // up. Such a part throws toward -z instead.
    if (len < 0.01f) {
        ox = 0.0f;
        oz = -1.0f;
    } else {
        ox /= len;
        oz /= len;
    }
    // Only material 1 throws stone, and even there parts 4, 10, 11 and 14 throw timber. Part 0 of
    // a material 1 building gives stone, part 4 of the same building gives timber.
    const bool timber = b.material != 1 || part == 4 || part == 10 || part == 11 || part == 14;
    const PropKind kind = timber ? kTimberDebrisProp : kStoneDebrisProp;
    const Vec3 half_a = timber ? Vec3{0.14f, 0.52f, 0.14f} : Vec3{0.24f, 0.2f, 0.24f};
    const Vec3 half_b = timber ? Vec3{0.18f, 0.38f, 0.12f} : Vec3{0.2f, 0.18f, 0.22f};
    // The velocity is 3.8 m/s outward plus 1.1 m/s sideways along (-oz, ox). For a part lying
    // straight out along +x, ox is 1 and oz is 0, which gives (3.8, 3.4, 1.1).
    sim.spawn_prop(kind, Transform{centre + Vec3{0.0f, 0.18f, 0.0f}, kUpright}, half_a,
                   Vec3{3.8f * ox - 1.1f * oz, 3.4f, 1.1f * ox + 3.8f * oz}, Vec3{6.2f, 4.1f, -5.0f}, 0, 0, 0, kNoBone,
                   kDebrisArmourKind, 0, 0);
    // The second piece starts 0.32 m to one side and higher, so the two do not spawn in the same
    // place. Its sideways speed has the opposite sign: for outward +x it starts at z + 0.32 and
    // leaves with (3.2, 2.9, -1.3).
    sim.spawn_prop(kind, Transform{centre + Vec3{-0.32f * oz, 0.28f, 0.32f * ox}, kUpright}, half_b,
                   Vec3{3.2f * ox + 1.3f * oz, 2.9f, 3.2f * oz - 1.3f * ox}, Vec3{-5.4f, 5.8f, 4.3f}, 0, 0, 0, kNoBone,
                   kDebrisArmourKind, 0, 0);
}

// A fallen ground wall or doorway takes its hung doors with it; the
// free-swinging gates stand on their own posts.
void remove_doors_near(ArenaSim& sim, const Vec3& centre) {
    auto& doors = sim.hinged_doors;
    doors.erase(std::remove_if(doors.begin(), doors.end(),
                               [&](const HingedDoorRuntime& d) {
                                   // Gates are kept however close they hang.
                                   if ((d.flags & kDoorFlagGate) != 0) return false;
                                   // The distance is measured from the hinge, not the middle of
                                   // the panel, and only on the ground plane. Height is not
                                   // compared, so doors at another level within 2.35 m go as well.
                                   const float dx = d.def.hinge.x - centre.x, dz = d.def.hinge.z - centre.z;
                                   return dx * dx + dz * dz <= kDoorRemovalReach_m * kDoorRemovalReach_m;
                               }),
                doors.end());
}

// Those standing on top of a building whose upper storey fell drop with it.
// The box is the building's as it stood when struck, upper storey and roof
// included: one standing higher than its top is on something else.
void drop_those_on_top(ArenaSim& sim, const DestructibleBuildingNet& b, const procgen::BuildingSpec& plan,
                       int source_slot) {
    // The caller passes the plan built before the strike, so these bounds still include the parts
    // that have just fallen. Solving from the damaged record would lower the top and miss the
    // people who stood there.
    const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(plan);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        // Skips empty slots, shattered combatants and those aboard a ship, whose footing is not
        // this building.
        if (s.active != 1 || s.state.phase == CombatPhase::Shattered || s.state.parent_ship_id != 0) continue;
        const Vec3 p = s.state.pos;
        // The footprint is widened by 0.65 m to catch those on the eaves. The feet must be at
        // least 1.45 m above the building's origin, which leaves out people on the ground beside
        // it. The negated comparison also turns away a height that is not a number.
        if (p.x < layout.bounds_min.x - kFallerMargin_m || p.x > layout.bounds_max.x + kFallerMargin_m ||
            p.z < layout.bounds_min.z - kFallerMargin_m || p.z > layout.bounds_max.z + kFallerMargin_m ||
            !(p.y >= b.position.y + kFallerAbove_m) || p.y > layout.bounds_max.y)
            continue;
        const CombatPhase ph = s.state.phase;
        // Someone in one of these two phases is broken out of it first. The channels are
        // interrupted before the phase is overwritten, while the slot still shows what it was
        // doing.
        if (ph == CombatPhase::EnteringWormholeSack || ph == CombatPhase::SackShift) {
            const uint64_t breaker =
                source_slot >= 0 ? sim.slots[static_cast<size_t>(source_slot)].state.entity_id : 0;
            sim.interrupt_active_channels(i, breaker, p);
            s.state.phase = CombatPhase::Flinched;
            s.state.phase_timer = 0.0f;
            s.state.phase_duration = kFallerFlinch_s;
        }
        // Bit 0 of the flags and was_grounded are cleared together, so both the shared state and
        // the server's own memory stop treating the combatant as standing.
        s.state.flags = static_cast<uint8_t>(s.state.flags & ~1u);
        s.was_grounded = 0;
        // The fall is measured from at least 0.6 m above the present height. A higher peak from a
        // fall already under way is kept.
        s.fall_peak_y = std::max(s.fall_peak_y, p.y + kFallerLift_m);
        // Takes the faster of the two downward speeds: someone at rest leaves at -2.2 m/s, while
        // someone already falling at -5 keeps -5.
        s.state.vel.y = std::min(s.state.vel.y, kFallerSpeed_mps);
        // The breaker is credited with everyone's fall, allies' too; one
        // that drops itself keeps whoever struck it last.
        if (source_slot >= 0 && source_slot != i) {
            s.last_attacker_slot = source_slot;
            s.last_attacker_age_s = 0.0f;
            sim.slots[static_cast<size_t>(source_slot)].since_combat_s = 0.0f;
        }
    }
}

// Runs what follows when parts fall, with one bit of the mask for each fallen part. The record
// must already hold the new part levels, because the sync below rebuilds the collision from it,
// while the plan must still be the one from before the strike. A mask of 0x0021 means parts 0 and
// 5: both throw debris, part 0 takes nearby doors with it and part 5 drops those on top.
void apply_destroyed_part_effects(ArenaSim& sim, size_t index, const procgen::BuildingSpec& plan, uint32_t mask,
                                  uint64_t source_id) {
    if (mask == 0) return;
    const int source_slot = slot_of_entity(sim, source_id);
    // A fallen part stops burning there and then: a building whose last
    // burning part fell is no longer on fire (and may be repaired at once).
    // One on fire by its flag alone has no part burning once anything falls.
    {
        DestructibleBuildingNet& live = sim.buildings[index].net;
        // Clears the burning bits of the fallen parts and leaves the rest. With parts 1 and 6
        // burning (0x0042) and part 6 falling, 0x0002 remains and the fire flag stays; had part 1
        // fallen too, the flag would go out.
        live.burning_parts = static_cast<uint16_t>(live.burning_parts & ~mask);
        if (live.burning_parts == 0) live.flags = static_cast<uint8_t>(live.flags & ~kBuildingFlagOnFire);
        // The island building carries the burning parts too: the fallen ones leave it now.
        sim.sync_personal_island_from_destructible_slot(live);
    }
    // A copy by value, taken after the burning bits were cleared, so the loop and the calls below
    // do not lean on a reference into the slot list.
    const DestructibleBuildingNet b = sim.buildings[index].net;
    for (int n = 0; n < 16; ++n) {
        if ((mask & (1u << n)) == 0) continue;
        const Vec3 centre = procgen::building_part_world_center(plan, static_cast<uint8_t>(n), b.position, b.yaw);
        throw_part_debris(sim, b, n, centre);
        sim.emit(kBuildingPartDestroyedEvent, source_id, b.id, centre, static_cast<uint8_t>(n), 1.0f, {});
        // Parts 0 to 4 are the ones doors hang by. Higher parts leave the doors alone.
        if (n <= 4) remove_doors_near(sim, centre);
    }
    // The boxes of the fallen parts go before anyone is dropped, otherwise the people on top would
    // still have a solid floor under them.
    sim.sync_dirty_destructible_buildings(true);
    if ((mask & kUpperPartsMaskDestructibleBuildings) != 0) drop_those_on_top(sim, b, plan, source_slot);
}

// The flammable structure shares the building's id. Not every building need have one, so callers
// must handle a null result.
FlammableStructure* flammable_structure_by_id(ArenaSim& sim, uint16_t id) {
    for (FlammableStructure& f : sim.fire.structures)
        if (f.id == id) return &f;
    return nullptr;
}


// Builds the record of an undamaged building: parts intact, integrity and hit points at the
// maximum, repair idle. Flags, scorch and burning parts keep the record's own defaults, and
// callers set what differs.
DestructibleBuildingNet db_whole_building(uint16_t id, uint8_t kind, uint8_t style, uint8_t material, const Vec3& at,
                                       const Vec3& size, float yaw) {
    DestructibleBuildingNet r;
    r.id = id;
    r.kind = kind;
    r.spec_kind = style;
    r.material = material;
    r.position = at;
    r.half_extents = size;
    r.yaw = yaw;
    r.destructible_value = kBuildingAllPartsIntact;
    r.destructible_word = kBuildingMaxHp;
    r.destructible_byte = kBuildingRepairIdle;
    r.hit_points = kBuildingMaxHp;
    return r;
}

// The graveyard hub's five timber buildings: the tavern, the smithy, the
// townhouse, the refuge inn and the cove cottage.
void db_seed_hub_buildings(ArenaSim& sim) {
    struct Seed {
        uint8_t kind, style;
        Vec3 at, size;
        float yaw;
    };
    static constexpr Seed kHubBuildings[] = {
        {kHubTavernKindCode, 0, kStarterTavernPos, {3.5f, 1.98f, 2.8f}, 0.0f},
        {kHubTavernKindCode + 1, 2, {-19.5f, 0.8f, 58.0f}, {3.0f, 2.13f, 2.6f}, 0.0f},
        {kHubTavernKindCode + 2, 3, kStarterTownhousePos, {3.2f, 1.95f, 2.6f}, 0.0f},
        {kHubTavernKindCode + 3, 1, kPirateRefugeInnPos, {5.4f, 2.13f, 4.4f}, 0.0f},
        {kHubTavernKindCode + 4, 1, {-44.6f, 0.8f, 45.4f}, {2.1f, 1.92f, 1.85f}, -0.35f},
    };
    // Ids run from 1 to 5 in table order, so reordering the table changes which building an id
    // stands for. The fourth argument below, 0, is the material, which makes all five burn and
    // splinter as timber.
    uint16_t id = 1;
    for (const Seed& s : kHubBuildings)
        add_building_slot(sim, db_whole_building(id++, s.kind, s.style, 0, s.at, s.size, s.yaw));
}

// A biome island's settlement: its first 16 buildings, as the shared layout
// places them for the island's biome and seed.
void db_seed_settlement_buildings(ArenaSim& sim) {
    // The biome is folded into 0 to 4, the same way region_building_spec does it. The two must
    // agree, or the plan rebuilt from a record would be for a different biome than the one it was
    // seeded from.
    const auto biome = static_cast<uint8_t>(static_cast<uint8_t>(sim.active_island_biome()) % 5);
    uint64_t seed = sim.world_seed();
    // A world seed of 0 is replaced by one that depends on the biome, so that unseeded islands of
    // different biomes do not share a seed. Biome 2 adds 1954 to the base number.
    if (seed == 0) seed = static_cast<uint64_t>(biome) * 977u + 0x7E860001ull;
    const std::vector<procgen::BuildingSpec> specs =
        generate_biome_island_buildings(seed, static_cast<IslandBiome>(biome), 0.0f);
    const size_t n = std::min(specs.size(), kMaxSettlementBuildings);
    for (size_t i = 0; i < n; ++i) {
        const procgen::BuildingSpec& sp = specs[i];
        // Ids count from 1 and kinds from 224. The cap of 16 keeps the last kind at 239, just
        // below the hub's codes, which begin at 240. The half height is 0.6 of a storey but at
        // least 1.5 m: a 2 m storey gives 1.5, a 3 m storey 1.8.
        DestructibleBuildingNet r = db_whole_building(
            static_cast<uint16_t>(i + 1), static_cast<uint8_t>(kSettlementKindCode + i), sp.style,
            sp.wall_style == kMasonryWallStyle ? 1 : 0, sp.origin,
            Vec3{sp.half_width, std::max(0.6f * sp.storey_height, 1.5f), sp.half_depth}, sp.yaw);
        // Condition and damage from the plan replace the whole-building defaults set above, so a
        // settlement can start with ruins and half-built houses.
        if (sp.condition == kSpecConditionRuin) r.flags = static_cast<uint8_t>(r.flags | kBuildingFlagRuined);
        if (sp.condition == kSpecConditionUnfinished) r.flags = static_cast<uint8_t>(r.flags | kBuildingFlagUnfinished);
        r.destructible_value = sp.damage.part_levels;
        // A plan that names no integrity stands whole.
        if (sp.damage.integrity_hp != 0) r.destructible_word = sp.damage.integrity_hp;
        r.destructible_byte = sp.damage.build_progress;
        r.layout_fraction = sp.damage.weathering_byte;
        add_building_slot(sim, r);
    }
}

// A guild fortress's two towers, its keep and its gate, on the floor of the
// level's first chamber.
void db_seed_fortress_buildings(ArenaSim& sim) {
    // Falls back to height 0 when no layout is active or it has no chambers, since chambers[0] may
    // be read only from a list that is not empty.
    const float y0 = sim.layout_active == 1 && !sim.layout.chambers.empty() ? sim.layout.chambers[0].floor_y : 0.0f;
    struct Seed {
        uint16_t id;
        uint8_t kind, style, material;
        float x, z;
        Vec3 size;
    };
    static constexpr Seed kFortressBuildings[] = {
        {1, 209, 2, 0, -7.5f, -2.0f, {2.2f, 1.5f, 2.2f}},
        {2, 210, 10, 0, 7.5f, -2.0f, {2.2f, 1.5f, 2.2f}},
        {3, 211, 8, 1, 0.0f, -15.5f, {3.6f, 2.4f, 3.6f}},
        {4, kFortressGateKindCode, 9, 1, 0.0f, 10.0f, {4.2f, 1.92f, 1.55f}},
    };
    for (const Seed& s : kFortressBuildings)
        add_building_slot(sim, db_whole_building(s.id, s.kind, s.style, s.material, Vec3{s.x, y0, s.z}, s.size, 0.0f));
    // Comes after the loop because the gate's slot has to exist before the gate can be matched to
    // it.
    sim.sync_fortress_gate_to_destructible_slot();
}

}  // namespace

procgen::BuildingSpec region_building_spec(const ArenaSim& sim, const DestructibleBuildingNet& b) {
    const bool hub = sim.arena == ArenaId::GraveyardHub;
    const IslandBiome biome = sim.arena == ArenaId::BiomeIsland
                                  ? static_cast<IslandBiome>(static_cast<uint8_t>(sim.active_island_biome()) % 5)
                                  : static_cast<IslandBiome>(0);
    // Callers read the part levels from this plan, not from the record, so it must be built again
    // after the record changes. A plan kept from before a strike describes the building before
    // that strike.
    return make_destructible_building_spec(b, sim.arena, biome, hub ? kHubBuildingSeed : sim.world_seed(), 0.0f);
}

bool building_damage_allowed(const ArenaSim& sim, uint64_t attacker_player_id) {
    if (sim.arena == ArenaId::GraveyardHub) return sim.hub_building_damage == 1;
    if (sim.arena != ArenaId::GuildFortress) return true;
    if (sim.fortress.siege_active != 1) return false;
    // Damage without a player behind it, and a fortress that no guild holds, pass once the siege
    // is on.
    if (attacker_player_id == 0 || sim.fortress.guild_id == 0) return true;
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        // Bots are skipped, so a bot slot carrying the same player id cannot decide the question.
        // The first human slot with that id does.
        if (s.active == 0 || (cf::status_flags(s.state) & cf::kStatusBot) != 0 || s.state.player_id != attacker_player_id)
            continue;
        return s.state.guild_id != sim.fortress.guild_id;
    }
    // A player without a slot here cannot be shown to belong to the defending guild, so the strike
    // is allowed.
    return true;
}

DestructibleBuildingNet destructible_record_of_island_building(const IslandBuildingNet& b) {
    const bool foundation = b.construction_stage == kIslandStageFoundation;
    // The plan is made only to learn the style; the other fields come from the island building
    // itself.
    const procgen::BuildingSpec plan = procgen::make_personal_island_building_spec(
        b.kind, b.material == 1, foundation, b.position, b.half_extents, 0.0f, 0.0f, b.id, b.yaw);
    DestructibleBuildingNet r;
    r.id = b.id;
    r.spec_kind = plan.style;
    r.kind = b.kind;
    r.material = b.kind == kUndergroundBunkerKind ? kUndergroundMaterial : b.material;
    r.flags = b.status_flags;
    if (foundation) r.flags = static_cast<uint8_t>(r.flags | kBuildingFlagUnfinished);
    if (b.construction_stage == kIslandStageRuined) r.flags = static_cast<uint8_t>(r.flags | kBuildingFlagRuined);
    r.position = b.position;
    r.half_extents = b.half_extents;
    r.yaw = b.yaw;
    r.destructible_value = b.destructible_value;
    r.destructible_word = b.hit_points;   // the island record keeps the integrity as its hit points
    // Only a foundation whose byte is still 255 is given 40. A foundation already at 90 keeps 90,
    // and a building past the foundation stage keeps 255.
    r.destructible_byte = foundation && b.destructible_byte == 255 ? kFoundationRepairProgress : b.destructible_byte;
    r.layout_fraction = b.layout_fraction;
    r.hit_points = kBuildingMaxHp;
    // What the island records burning goes on burning (a vault underground never burns).
    r.burning_parts = r.material == kUndergroundMaterial ? uint16_t{0} : b.destructible_word;
    return r;
}

// Removes the building together with what is tied to its id: bodies, island entry, flammable
// structure and paid costs. Returns false, with nothing changed, when the id is unknown.
bool ArenaSim::remove_destructible_building_by_id(uint16_t id, bool debris, uint64_t attacker_entity_id) {
    const int index = building_index_by_id(*this, id);
    if (index < 0) return false;
    // Copied because the slot is erased further down.
    const DestructibleBuildingNet b = buildings[static_cast<size_t>(index)].net;
    if (debris) {
        for (const auto& d : kRemovalTimberDir) {
            const Vec3 at{b.position.x + kRemovalTimberOut_m * d[0], b.position.y + 0.35f,
                          b.position.z + kRemovalTimberOut_m * d[1]};
            spawn_prop(kTimberDebrisProp, Transform{at, kUpright}, Vec3{0.12f, 0.48f, 0.12f},
                       Vec3{kRemovalTimberSpeed_mps * d[0], 3.2f, kRemovalTimberSpeed_mps * d[1]},
                       Vec3{5.4f, 4.2f, -4.8f}, 0, 0, 0, kNoBone, kDebrisArmourKind, 0, 0);
        }
        emit(kBuildingPartDestroyedEvent, attacker_entity_id, b.id, b.position, 0, 1.0f, {});
    }
    // The bodies go before the slot is erased. The slot holds their handles, and without them the
    // boxes would stay in the physics world as invisible walls.
    for (phys::BodyId& body : buildings[static_cast<size_t>(index)].bodies) destroy_body(body);
    buildings.erase(buildings.begin() + index);
    if (arena == ArenaId::PersonalIsland) {
        auto& list = personal_island.buildings;
        list.erase(std::remove_if(list.begin(), list.end(), [id](const IslandBuildingNet& ib) { return ib.id == id; }),
                   list.end());
    }
    auto& fl = fire.structures;
    fl.erase(std::remove_if(fl.begin(), fl.end(), [id](const FlammableStructure& f) { return f.id == id; }), fl.end());
    paid_building_costs.erase(id);
    // Runs after both lists have lost the building, so the ground it stood on is no longer kept
    // clear of plants on its account.
    flora.sync_building_exclusions(fire.structures, personal_island.buildings);
    // Removal leaves the other slots unchanged, so the sync may find nothing to report. It is
    // asked not to bump the revision, and the line below does so exactly once; its work here is to
    // refresh the net list.
    sync_dirty_destructible_buildings(false);
    ++destructible_building_revision;
    return true;
}

// Lowers one part by a number of levels and carries out the consequences. Returns false, with
// nothing changed, for a part above 15, zero levels, an unknown id, an underground building,
// damage the arena forbids or a part already at level 0.
bool ArenaSim::damage_building_part_by_id(uint16_t id, uint8_t slot, uint8_t levels, uint64_t attacker_entity_id,
                                          uint64_t attacker_player_id) {
    if (slot > 15 || levels == 0) return false;
    const int index = building_index_by_id(*this, id);
    if (index < 0) return false;
    DestructibleBuildingNet& b = buildings[static_cast<size_t>(index)].net;
    if (b.material == kUndergroundMaterial || !building_damage_allowed(*this, attacker_player_id)) return false;
    // Built before the record is touched and handed on unchanged, because the effects need the
    // building's shape from before the strike.
    const procgen::BuildingSpec plan = region_building_spec(*this, b);
    uint32_t parts = plan.damage.part_levels;
    if (building_part_level_of(parts, slot) == 0) return false;

    // Lowers the levels in the local copy and returns a mask of the parts that fell. That can be
    // more than the struck part when a load-bearing one goes.
    const uint32_t destroyed = damage_building_part(parts, slot, levels);
    b.destructible_value = parts;
    // Integrity is worked out afresh from the part levels, not reduced by an amount, so the two
    // cannot drift apart.
    b.destructible_word = struck_building_integrity_hp(parts);
    b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagDamaged);
    // The ruined bit is only ever added here. repair_destructible_building is what takes it off.
    if (building_destroyed_part_count(parts) >= kBuildingRuinedPartCount)
        b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagRuined);

    // A crime needs a known player who is not the owner. Owners may break their own buildings, and
    // damage without a player is not recorded.
    if (arena == ArenaId::PersonalIsland && personal_island.active != 0 && attacker_player_id != 0 &&
        attacker_player_id != personal_island.owner_id)
        record_personal_island_crime(attacker_player_id, personal_island.owner_id, 0, b.position);
    if (FlammableStructure* f = flammable_structure_by_id(*this, id)) {
        // The integrity is scaled by 1000 and kept between 0.1 and 1: 450 gives 0.45, while 50
        // gives 0.1 and not 0.05, so the frame never drops to nothing through a strike.
        f->integrity = std::clamp(static_cast<float>(b.destructible_word) / 1000.0f, 0.1f, 1.0f);
        f->scorched = 1;
    }
    // The damage is copied to the island before the effects run. If parts fall, the effects copy
    // the record again once the burning bits have changed.
    sync_personal_island_from_destructible_slot(b);

    if (destroyed != 0) {
        apply_destroyed_part_effects(*this, static_cast<size_t>(index), plan, destroyed, attacker_entity_id);
    } else {
        sync_dirty_destructible_buildings(true);
        // The slot is read again by index after the syncs. No slot is added or erased on this
        // path, so the index still holds.
        const DestructibleBuildingNet& struck = buildings[static_cast<size_t>(index)].net;
        const Vec3 c = procgen::building_part_world_center(plan, slot, struck.position, struck.yaw);
        emit(kBuildingPartHitEvent, attacker_entity_id, id, c, 1, 1.5f, {});
    }
    return true;
}

bool ArenaSim::repair_destructible_building(uint16_t id) {
    const int index = building_index_by_id(*this, id);
    if (index < 0) return false;
    DestructibleBuildingNet& b = buildings[static_cast<size_t>(index)].net;
    // Only a part still burning stops it: a fire the flag alone shows, or
    // the flammable frame's, goes out with the repair below.
    if (b.burning_parts != 0) return false;
    FlammableStructure* f = flammable_structure_by_id(*this, id);
    // Restoring the part levels changes the layout key, so the sync below puts back the collision
    // boxes of fallen parts.
    b.destructible_value = kBuildingAllPartsIntact;
    b.layout_fraction = 0;
    b.destructible_word = kBuildingMaxHp;
    // Clears bits 0, 1 and 4 and leaves the unfinished bit: 0x1B becomes 0x08. Repair mends damage
    // but does not complete a building.
    b.flags = static_cast<uint8_t>(b.flags & ~(kBuildingFlagOnFire | kBuildingFlagDamaged | kBuildingFlagRuined));
    if (f != nullptr) {
        f->heat = 0.0f;
        f->integrity = 1.0f;
        f->burning = 0;
        f->scorched = 0;
    }
    sync_personal_island_from_destructible_slot(b);
    sync_dirty_destructible_buildings(true);
    return true;
}

// Whether one part can burn now. In material 0 each standing part can, except 15. In other
// materials only the door (4) and the roof parts (10, 11, 14) can, and then only if the plan gives
// them a material that burns. A fallen part or an underground building cannot.
bool ArenaSim::is_building_slot_flammable(const DestructibleBuildingNet& b, const procgen::BuildingSpec& spec,
                                          uint8_t part) const {
    if (part > 15 || b.material == kUndergroundMaterial || building_part_level_of(spec.damage.part_levels, part) == 0)
        return false;
    if (b.material == 0) return part != 15;
    if (part == 4) return procgen::building_door_material_code(spec) != procgen::kUnburntDoorCode;
    if (part == 10 || part == 11 || part == 14) {
        const uint8_t roof = procgen::building_roof_material_code(spec);
        return roof != procgen::kFlatRoofCode && roof != procgen::kNoRoofCode;
    }
    return false;
}

// The bodies are destroyed before the shape marks are cleared, because each body was made with the
// address of its mark. The flammable structures and the island's own building list are left as
// they are.
void ArenaSim::clear_destructible_buildings() {
    for (DestructibleBuildingSlot& slot : buildings)
        for (phys::BodyId& body : slot.bodies) destroy_body(body);
    buildings.clear();
    building_nets.clear();
    building_shape_metas.clear();
    ++destructible_building_revision;
}

// Gives null for an unknown id. The pointer leads into the slot list, so do not keep it across a
// removal or a reseeding.
const ArenaSim::DestructibleBuildingSlot* ArenaSim::building_slot_of(uint16_t id) const {
    const int index = building_index_by_id(*this, id);
    return index < 0 ? nullptr : &buildings[static_cast<size_t>(index)];
}

ArenaSim::DestructibleBuildingSlot* ArenaSim::building_slot_of(uint16_t id) {
    // Shares the search with the const version. Casting const away is allowed because this object
    // is not const here.
    return const_cast<DestructibleBuildingSlot*>(std::as_const(*this).building_slot_of(id));
}

void ArenaSim::refresh_building_nets() {
    building_nets.resize(buildings.size());
    for (size_t i = 0; i < buildings.size(); ++i) building_nets[i] = buildings[i].net;
}

// Brings the physics boxes and the net list into line with the records. With bump set, the
// revision rises by one at most, however many slots changed. Callers that count the change
// themselves pass false.
void ArenaSim::sync_dirty_destructible_buildings(bool bump) {
    bool changed = false;
    const bool world_ok = phys::world_is_valid(world);
    for (DestructibleBuildingSlot& slot : buildings) {
        const DestructibleBuildingNet& b = slot.net;
        // The key holds what decides the solid shape: part levels, build progress, layout flags
        // and material. The flags are masked with 0x38, so catching fire or the damaged bit alone
        // rebuilds nothing. Position, size and yaw are not in the key, so a change to those alone
        // goes unnoticed.
        const DestructibleBuildingSlot::LayoutKey key{b.destructible_value, b.destructible_byte,
                                                      static_cast<uint8_t>(b.flags & kBuildingLayoutFlags), b.material};
        // Scorch is compared in whole steps, so a slow fire does not raise the revision at each
        // small change.
        const uint8_t scorch8 = static_cast<uint8_t>(b.layout_fraction / kBuildingScorchStep);
        if (!slot.built || !(slot.key == key)) {
            // A rebuild starts from nothing: the old boxes go before the new ones are made, or
            // fallen walls would stay solid.
            for (phys::BodyId& body : slot.bodies) destroy_body(body);
            slot.bodies.clear();
            // Underground buildings get no boxes but are still marked as built below, so they are
            // not looked at again until their key changes.
            if (world_ok && b.material != kUndergroundMaterial) {
                const procgen::GeneratedBuildingLayout layout =
                    procgen::solve_building_layout(region_building_spec(*this, b));
                for (const procgen::BuildingColliderBox& part : layout.boxes) {
                    // The mark is stored first because its address goes to the body. Marks leave
                    // the list only in clear_destructible_buildings, after the bodies that were
                    // given them.
                    building_shape_metas.push_back(building_part_mark(part));
                    const phys::BodyId body = make_static_box(world, part.center, part.rotation, part.half,
                                                              kBuildingPartFriction, &building_shape_metas.back());
                    if (body) slot.bodies.push_back(body);
                }
            }
            slot.key = key;
            slot.scorch8 = scorch8;
            slot.built = true;
            changed = true;
        } else if (slot.scorch8 != scorch8) {
            slot.scorch8 = scorch8;
            changed = true;
        }
    }
    // Refreshed even when no layout changed, since fire bits and integrity can differ while the
    // key stays the same.
    refresh_building_nets();
    if (changed && bump) ++destructible_building_revision;
}

void ArenaSim::seed_destructible_buildings_for_arena() {
    // Clearing first makes reseeding repeatable: ids start over and no box from the last arena is
    // left in the world.
    clear_destructible_buildings();
    switch (arena) {
        case ArenaId::GraveyardHub: db_seed_hub_buildings(*this); break;
        case ArenaId::BiomeIsland: db_seed_settlement_buildings(*this); break;
        case ArenaId::GuildFortress: db_seed_fortress_buildings(*this); break;
        case ArenaId::PersonalIsland:
            for (const IslandBuildingNet& ib : personal_island.buildings)
                add_building_slot(*this, destructible_record_of_island_building(ib));
            break;
        default: break;
    }
    sync_dirty_destructible_buildings(true);
}

void ArenaSim::sync_personal_island_from_destructible_slot(const DestructibleBuildingNet& r) {
    if (arena != ArenaId::PersonalIsland && arena != ArenaId::GuildFortress) return;
    for (IslandBuildingNet& ib : personal_island.buildings) {
        // Ids are taken as unique, so the first match is updated and the search ends there. With
        // no match nothing changes.
        if (ib.id != r.id) continue;
        ib.material = r.material;
        ib.status_flags = r.flags;
        // The island building holds the damage state in its own order: part
        // levels, burning parts, build progress, scorch, integrity. The live
        // record's word is its integrity and its hit-point field the maximum.
        ib.destructible_value = r.destructible_value;
        ib.destructible_word = r.burning_parts;
        ib.destructible_byte = r.destructible_byte;
        ib.layout_fraction = r.layout_fraction;
        ib.hit_points = r.destructible_word;
        ib.integrity_pct = island_building_integrity_pct(r.destructible_word);
        // The ruined flag decides over the unfinished one. A ruined building whose flag was
        // cleared by a repair returns to constructed, unless it is unfinished, in which case the
        // stage stays as it is.
        if ((r.flags & kBuildingFlagRuined) != 0) {
            ib.construction_stage = kIslandStageRuined;
        } else if ((r.flags & kBuildingFlagUnfinished) == 0 && ib.construction_stage == kIslandStageRuined) {
            ib.construction_stage = kIslandStageConstructed;
        }
        // The cap is computed from the whole list, so it has to follow the new stage and integrity
        // written above.
        personal_island.worker_supply_cap = compute_island_worker_supply_cap(personal_island.buildings);
        return;
    }
}

}  // namespace tw
