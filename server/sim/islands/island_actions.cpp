// The island's own operations, paid from the island record's stockpile and
// vault: placing, demolishing, paving, unit orders, training, the tech stage
// and the gatehouse; the warning bell and the bunker; batches and crates;
// and entering a building into the island and the region.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/island_placement.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_layout.h"

namespace tw {

namespace {

// Half a metre and more of margin around a pad: a building 4 m in half width gets a flattened box
// of 4.75 m half width, in both horizontal directions.
constexpr float kPadGrowth_m = 0.75f;
constexpr float kPadHeight_m = 1.8f;
constexpr float kPadFalloff_m = 18.0f;
constexpr float kAccessRoadReach_m = 26.0f;
constexpr float kAccessRoadWidth_m = 2.0f;
constexpr Vec3 kAccessRoadDefaultEnd{0.0f, 0.0f, 8.5f};
constexpr float kAccessRampWidth = 1.1f, kAccessRampExtra = 0.9f;
constexpr float kPavedRoadWidth_m = 2.2f;
constexpr float kPavedRampWidth = 1.2f, kPavedRampExtra = 1.0f;
constexpr float kRampHeight = 4.2f;
// Measured horizontally from the origin for both ends of a paved road, so height differences don't
// count against it; kOrderReach_m limits order targets the same way.
constexpr float kPaveReach_m = 48.0f;
constexpr float kPaveMinLength_m = 0.5f;
constexpr float kOrderReach_m = 64.0f;
constexpr float kPlaceFloorProbe_m = 1.2f;
constexpr float kPaveFloorProbe_m = 1.0f;
// The value of a building record's destructible_byte when no delivery is in progress. It is also
// what a full delivered share of 1.0 scales to in deliver_island_crate, so a finished building and
// an idle one read alike.
constexpr uint8_t kRepairIdle = 255;
// The lowest share of delivered crates a building shows. One crate of ten is 0.1, raised to 0.15,
// which is stored as 38 of 255.
constexpr float kMinDeliveredShare = 0.15f;
constexpr float kBatchReach_m = 5.5f;
constexpr float kBellCountdown_s = 6.5f;
constexpr Vec3 kBunkerInside{0.0f, -4.45f, -19.5f};
constexpr uint8_t kCrimeBatchTaken = 1;
// A gatehouse at 26 percent still works; at 25 it refuses to be operated.
constexpr uint8_t kGateOpenMinIntegrityPct = 26;
constexpr uint16_t kPeonTimber = 10, kGuardTimber = 15;
constexpr uint8_t kGuardMinStage = 2;
// The last order kind with a worker state of its own. Kinds 1 to 5 are added to kWorkerGuarding to
// get that state, so the order kinds and the worker states must stay in the same sequence.
constexpr uint8_t kUnitOrderWalk = 5;

using IK = IslandBuildingKind;
constexpr uint8_t action_kind(IK kind) { return static_cast<uint8_t>(kind); }

// What a tech stage asks: two standing kinds (26 = none) and the price.
struct TechStageRule {
    uint8_t needs[2];
    bool needs_stage3_and_guild;
    IslandCost cost;
};
// Indexed by stage minus 2: stage 2 reads entry 0 and stage 4 reads entry 2. Stage 1 has no entry
// because it can't be bought. Raising the highest stage needs a further entry here.
constexpr TechStageRule kTechStageRules[3] = {
    {{action_kind(IK::LumberMill), action_kind(IK::QuarryShed)}, false, {80, 80, 0, 150}},
    {{action_kind(IK::DeepWaterShipyard), action_kind(IK::StoneKeep)}, false, {140, 160, 50, 500}},
    {{action_kind(IK::StoneKeep), kNoPrerequisite}, true, {180, 220, 80, 1000}},
};

float island_horizontal_length(float x, float z) { return std::sqrt(x * x + z * z); }

// Distance with height included, unlike island_horizontal_length. Batch pickup, road length and
// the search for the nearest building use this one, so a player on a high wall is farther from a
// building than the ground plan suggests.
float dist3_island_actions(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Compares the four resources separately; one short resource refuses the whole price. Must pass
// before pay, which has no check of its own.
bool can_pay(const PersonalIslandNet& p, const IslandCost& c) {
    return p.timber >= c.timber && p.cut_stone >= c.cut_stone && p.iron >= c.iron && p.vault_gold >= c.gold;
}

// Precondition: can_pay held for the same price with nothing spent since. The casts to 16 bits
// would otherwise wrap: 10 Timber less a price of 15 becomes 65531.
void pay(PersonalIslandNet& p, const IslandCost& c) {
    p.timber = static_cast<uint16_t>(p.timber - c.timber);
    p.cut_stone = static_cast<uint16_t>(p.cut_stone - c.cut_stone);
    p.iron = static_cast<uint16_t>(p.iron - c.iron);
    p.vault_gold -= c.gold;
}

// Returns a pointer into the buildings vector, or null for an unknown id. It stops being valid
// once a building is added or removed, so callers copy what they need first.
IslandBuildingNet* island_building(PersonalIslandNet& p, uint16_t id) {
    for (IslandBuildingNet& b : p.buildings)
        if (b.id == id) return &b;
    return nullptr;
}

}  // namespace

// ---- entering a building ----

float ArenaSim::island_floor_under(const Vec3& p, float probe) const {
    // Without an active layout there is nothing to probe, and the caller's height stands.
    if (layout_active != 1) return p.y;
    // The probe starts above the point, so a position slightly below the floor surface still finds
    // that floor.
    const float floor = layout.support_floor_y(p.x, p.y + probe, p.z, &building_nets);
    // A support within 1 m of the void floor counts as no ground, and height 0 is used. With a
    // void floor at -30, a support at -29.5 gives 0 while one at -28 is kept.
    return floor > layout.void_floor_y + 1.0f ? floor : 0.0f;
}

// Puts one building into four places under a single id: the island record, the flammable
// structures, the flora exclusions and the destructible slots. Both refusals come before the first
// change, so a false return leaves everything as it was. Costs and terrain are the caller's work.
bool ArenaSim::add_island_building(const IslandBuildingNet& building) {
    // 1. The cap; records from the backend must be placeable.
    if (personal_island.buildings.size() >= kMaxIslandBuildings) return false;
    if (!finite3(building.position) || !finite3(building.half_extents) || !std::isfinite(building.yaw)) return false;
    // 2. A new (or already taken) id becomes the largest + 1, never the
    // count + 1, which after a demolition names a building still standing.
    IslandBuildingNet b = building;
    // The id must be final before the live record is derived from b, since the flammable structure
    // and the destructible slot are later matched to the building by this id alone.
    if (b.id == 0 || island_building(personal_island, b.id) != nullptr) b.id = next_record_id(personal_island.buildings);
    personal_island.buildings.push_back(b);
    // 3. Its flammable structure.
    const DestructibleBuildingNet live = destructible_record_of_island_building(b);
    // A full structure list doesn't refuse the building: it still gets its record and slot, but
    // has no entry in the fire list. The underground bunker has none either.
    if (b.kind != kUndergroundBunkerKind && fire.structures.size() < kMaxIslandFlammableStructures) {
        // The structure that burns is the building as the island records it:
        // its own build progress, not the live record's fresh rebuild of a
        // foundation, whose scaffold stands wider.
        DestructibleBuildingNet as_recorded = live;
        as_recorded.destructible_byte = b.destructible_byte;
        const procgen::GeneratedBuildingLayout lay =
            procgen::solve_building_layout(region_building_spec(*this, as_recorded));
        // The solved layout gives real bounds, which may be smaller or larger than the recorded
        // footprint. The larger value is taken per axis: a layout half of 3, 5, 2 against a record
        // of 4, 4, 4 gives 4, 5, 4.
        const Vec3 lay_half = (lay.bounds_max - lay.bounds_min) * 0.5f;
        FlammableStructure f;
        f.id = b.id;
        f.name = island_building_display_name(b.kind);
        f.center = b.position;
        f.half_extents = Vec3{std::max(lay_half.x, b.half_extents.x), std::max(lay_half.y, b.half_extents.y),
                              std::max(lay_half.z, b.half_extents.z)};
        f.material = b.material;
        f.owner_id = personal_island.owner_id;
        // Percent becomes a fraction with a floor of a tenth: a recorded 5 percent enters as 0.1,
        // and 0 does too, so a wreck doesn't start with no integrity at all.
        f.integrity = static_cast<float>(std::clamp<int>(b.integrity_pct, 10, 100)) / 100.0f;
        f.burning = (b.status_flags & kIslandFlagOnFire) != 0 ? 1 : 0;
        f.scorched = (b.status_flags & kIslandFlagHalted) != 0 ? 1 : 0;
        fire.structures.push_back(f);
    }
    // 4. The flora keeps clear of it.
    flora.sync_building_exclusions(fire.structures, personal_island.buildings);
    // 5. Its destructible slot, with whatever of it burns.
    buildings.emplace_back().net = live;
    sync_dirty_destructible_buildings(true);
    return true;
}

// Shapes the ground for a building already entered. The list `before` must not contain b itself:
// the nearest neighbour would then be b at distance 0 and the road would have no length. Pads and
// roads have separate caps, so a full pad list doesn't prevent a road.
void ArenaSim::lay_island_building_terrain(const IslandBuildingNet& b, const std::vector<IslandBuildingNet>& before) {
    PersonalIslandNet& p = personal_island;
    // 1. The pad.
    if (p.terraform_pads.size() < kMaxIslandTerraformPads) {
        const float hx = b.half_extents.x + kPadGrowth_m, hz = b.half_extents.z + kPadGrowth_m;
        terraform.add_flatten_box(b.position, hx, hz, b.yaw, kPadHeight_m, false, kPadFalloff_m);
        p.terraform_pads.push_back(IslandTerraformPadNet{b.position, hx, hz, b.yaw, kPadHeight_m});
    }
    // 2. The access road to the nearest building that stood before.
    if (b.kind != action_kind(IK::TimberPalisade) && p.slate_roads.size() < kMaxIslandSlateRoads) {
        // Used when nothing stood before, as for the first building. It still has to pass the
        // reach test below, so a first building far from this point gets no road.
        Vec3 end = kAccessRoadDefaultEnd;
        // Negative means no candidate yet; a real distance can't be below 0, so the first standing
        // building is accepted whatever its distance.
        float best = -1.0f;
        for (const IslandBuildingNet& o : before) {
            if (!island_building_stands(o)) continue;
            const float d = dist3_island_actions(o.position, b.position);
            if (best < 0.0f || d < best) {
                best = d;
                end = o.position;
            }
        }
        // Only the nearest building is tested. With neighbours at 12 m and 30 m the road goes to
        // the first; with the nearest at 30 m none is laid.
        if (dist3_island_actions(end, b.position) <= kAccessRoadReach_m) {
            terraform.add_smooth_ramp({b.position, end}, kAccessRampWidth, kAccessRampExtra, false, kRampHeight, 0.0f);
            p.slate_roads.push_back(IslandSlateRoadNet{b.position, end, kAccessRoadWidth_m});
        }
    }
    // 3.
    sync_flora_trunk_bodies();
}

// ---- placing and demolishing ----

bool ArenaSim::place_rts_building(uint64_t player_id, uint8_t kind, const Vec3& pos, float yaw, std::string* reason,
                                  bool pay_cost, uint32_t guild_id, bool steward) {
    // Writes the text only when the caller passed somewhere to put it, and returns false so that a
    // refusal is a single return statement.
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    PersonalIslandNet& p = personal_island;
    // 1. The owner, or a steward of the island's guild.
    if (player_id == 0 || p.active == 0 || !is_island_steward_authorized(player_id, guild_id, steward))
        return refuse("Unauthorized: only island steward or guild officer may place buildings");
    // 2.
    if (is_island_under_active_attack() && !is_player_commanding_war_room_table(player_id))
        return refuse("Under attack: reach the War-Room Command Table [E] to issue RTS orders");
    // 3.
    if (!finite3(pos) || !std::isfinite(yaw)) return refuse("Invalid non-finite building coordinates");
    // 4. Inland kinds stand on the floor under the point.
    const IslandBuildingRule rule = island_rts_building_rule(kind);
    Vec3 at = pos;
    // The placement test and the stored record both use this adjusted height. Waterfront kinds
    // keep the height they were given, because the floor probe would look for ground under them.
    if (!rule.waterfront) at.y = island_floor_under(pos, kPlaceFloorProbe_m);
    // 5.
    const IslandPlacementReject why = validate_island_rts_building_placement(
        kind, at, rule.half_extents, yaw, p.buildings, layout_active == 1 ? &layout : nullptr,
        kIslandPlacementRadius_m, arena);
    if (why != IslandPlacementReject::Accepted) return refuse(island_placement_refusal_text(why));
    // 6-7.
    if (compute_island_effective_tech_stage(p.tech_stage, p.buildings) < rule.min_tech_stage)
        return refuse("Requires higher Island Tech Stage");
    if (!island_prerequisite_stands(rule.prerequisite, p.buildings)) return refuse("Missing prerequisite structure");
    // 8.
    if (pay_cost && !can_pay(p, rule.cost))
        return refuse("Insufficient island Timber, Cut Stone, Iron, or Vault Gold");
    // 9. The foundation.
    IslandBuildingNet b;
    b.id = next_record_id(p.buildings);
    b.kind = std::min<uint8_t>(kind, kIslandBuildingKindCount - 1);
    b.material = rule.material;
    b.construction_stage = kIslandStageFoundation;
    b.integrity_pct = 100;
    b.building_byte_7 = 0;
    // The number of crates the foundation waits for. At least 1, because deliver_island_crate
    // counts a required number of 0 as finished on its first call.
    b.building_level = std::max<uint8_t>(rule.required_units, 1);
    b.position = at;
    b.half_extents = rule.half_extents;
    b.yaw = yaw;
    b.destructible_value = kBuildingAllPartsIntact;
    b.destructible_byte = kRepairIdle;
    b.hit_points = kBuildingMaxHp;
    // Copied before the building is added, since add_island_building appends to this same list and
    // the road search needs the buildings that stood earlier.
    const std::vector<IslandBuildingNet> before = p.buildings;
    if (!add_island_building(b)) return refuse(island_placement_refusal_text(IslandPlacementReject::BuildingCap));
    // Paid only after the building has been entered, so a refusal at the cap costs nothing.
    if (pay_cost) pay(p, rule.cost);
    // 10.
    lay_island_building_terrain(b, before);
    return true;
}

bool ArenaSim::demolish_rts_building(uint64_t player_id, uint16_t building_id, uint32_t guild_id, bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, false)) return false;
    PersonalIslandNet& p = personal_island;
    const IslandBuildingNet* b = island_building(p, building_id);
    if (b == nullptr) return false;
    // The last standing keep stays.
    if (island_building_stands(*b) && is_island_keep_kind(b->kind)) {
        int keeps = 0;
        for (const IslandBuildingNet& o : p.buildings) keeps += island_building_stands(o) && is_island_keep_kind(o.kind);
        // The count includes the keep being demolished, so 2 is the least that leaves one
        // standing. A keep that no longer stands skips this test and can be cleared away.
        if (keeps < 2) return false;
    }
    // Half the Timber and Cut Stone of its kind's price comes back to the island
    // stockpile, whoever paid it: a foundation, or a building restored from the
    // backend, refunds the same.
    const IslandCost price = island_rts_building_rule(b->kind).cost;
    // The halves round down: a price of 15 returns 7. The price was copied by value, which matters
    // because b points at a record that the removal below erases.
    p.timber = add_island_stock(p.timber, price.timber / 2);
    p.cut_stone = add_island_stock(p.cut_stone, price.cut_stone / 2);
    remove_island_building_everywhere(building_id);
    // Recomputed after the removal, so supply given by the demolished building no longer counts;
    // the flora exclusions are refreshed from the shortened lists for the same reason.
    p.worker_supply_cap = compute_island_worker_supply_cap(p.buildings);
    flora.sync_building_exclusions(fire.structures, p.buildings);
    return true;
}

// Clears the id from the fire list, the island records, the destructible slots and the paid costs.
// All four matter because ids can return: if 7 is the largest id and is demolished, the next
// building may become 7 and would inherit whatever entry had stayed behind.
void ArenaSim::remove_island_building_everywhere(uint16_t building_id) {
    auto& fl = fire.structures;
    fl.erase(std::remove_if(fl.begin(), fl.end(), [&](const FlammableStructure& f) { return f.id == building_id; }),
             fl.end());
    auto& list = personal_island.buildings;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const IslandBuildingNet& b) { return b.id == building_id; }),
               list.end());
    (void)remove_destructible_building_by_id(building_id, false, 0);
    paid_building_costs.erase(building_id);
}

// ---- roads, orders, training, tech stage, gatehouse ----

bool ArenaSim::pave_island_slate_road(uint64_t player_id, const Vec3& from, const Vec3& to, uint32_t guild_id,
                                      bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, false)) return false;
    PersonalIslandNet& p = personal_island;
    if (!finite3(from) || !finite3(to)) return false;
    if (island_horizontal_length(from.x, from.z) > kPaveReach_m || island_horizontal_length(to.x, to.z) > kPaveReach_m) return false;
    // Length is taken between the points as given, before they are moved to the floor. Under half
    // a metre the ramp would have almost no direction.
    if (dist3_island_actions(from, to) < kPaveMinLength_m || p.slate_roads.size() >= kMaxIslandSlateRoads) return false;
    Vec3 a = from, b = to;
    // Both ends drop to the floor beneath them when a layout is active; otherwise the given
    // heights are used for the ramp and the record.
    if (layout_active == 1) {
        a.y = island_floor_under(from, kPaveFloorProbe_m);
        b.y = island_floor_under(to, kPaveFloorProbe_m);
    }
    terraform.add_smooth_ramp({a, b}, kPavedRampWidth, kPavedRampExtra, false, kRampHeight, 0.0f);
    p.slate_roads.push_back(IslandSlateRoadNet{a, b, kPavedRoadWidth_m});
    return true;
}

// Gives one order to several workers and returns true if at least one took it. An empty unit_ids
// addresses guards and peons together; otherwise only the listed ids are considered, and ids that
// match nobody are ignored.
bool ArenaSim::issue_rts_unit_order(uint64_t player_id, uint8_t order_kind, const Vec3& target, uint16_t value,
                                    const std::vector<uint16_t>& unit_ids, uint32_t guild_id, bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, true)) return false;
    auto& workers = personal_island.workers;
    if (!finite3(target) || island_horizontal_length(target.x, target.z) > kOrderReach_m || workers.empty()) return false;
    const uint8_t guard_role = static_cast<uint8_t>(IslandWorkerRole::RampartGuard);
    const uint8_t peon_role = static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon);
    bool any = false;
    for (IslandWorkerNet& w : workers) {
        // Workers fleeing to the bunker, sheltering in it or lost take no orders, so an order
        // can't pull someone out of the alarm.
        if (w.state == kWorkerFleeing || w.state == kWorkerSheltered || w.state == kWorkerLost) continue;
        const bool listed = unit_ids.empty() ? (w.role == guard_role || w.role == peon_role)
                                             : std::find(unit_ids.begin(), unit_ids.end(), w.id) != unit_ids.end();
        if (!listed) continue;
        // Kinds 1 to 4 are not for guards. Kind 5 reaches both roles, and so does any kind outside
        // 1 to 5.
        if (order_kind >= 1 && order_kind <= 4 && w.role == guard_role) continue;
        w.order_kind = order_kind;
        w.order_value = value;
        w.order_target = target;
        // Kind 5 gives the state kWorkerGuarding + 5. Kind 0, or one above 5, works as a
        // stand-down: guards return to guarding and others to idle.
        if (order_kind >= 1 && order_kind <= kUnitOrderWalk) w.state = static_cast<uint8_t>(kWorkerGuarding + order_kind);
        else w.state = w.role == guard_role ? kWorkerGuarding : kWorkerIdle;
        any = true;
    }
    return any;
}

// Returns the new worker's id, or 0 for any refusal. Role, supply, stage and Timber are checked
// before anything is spent.
uint64_t ArenaSim::train_rts_worker(uint64_t player_id, uint8_t role, uint32_t guild_id, bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, false)) return 0;
    const bool guard = role == static_cast<uint8_t>(IslandWorkerRole::RampartGuard);
    if (!guard && role != static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon)) return 0;
    PersonalIslandNet& p = personal_island;
    p.worker_supply_cap = compute_island_worker_supply_cap(p.buildings);
    const auto alive = std::count_if(p.workers.begin(), p.workers.end(),
                                     [](const IslandWorkerNet& w) { return w.state != kWorkerLost; });
    // Two different limits: lost workers don't use supply but still occupy the list. With a supply
    // cap of 6, five alive and two lost leave room for one more, provided the list of seven is
    // below its own maximum.
    if (alive >= p.worker_supply_cap || p.workers.size() >= kMaxIslandWorkers) return 0;
    if (guard && compute_island_effective_tech_stage(p.tech_stage, p.buildings) < kGuardMinStage) return 0;
    const uint16_t cost = guard ? kGuardTimber : kPeonTimber;
    if (p.timber < cost) return 0;
    // Taken before the hire and returned if the hire gives id 0, so the stock is the same as
    // before after a failed attempt.
    p.timber = static_cast<uint16_t>(p.timber - cost);
    const uint64_t id = hire_island_worker(role, island_worker_default_name(role));
    // A hire that found no slot gives the Timber back.
    if (id == 0) p.timber = add_island_stock(p.timber, cost);
    p.worker_count = static_cast<uint8_t>(p.workers.size());
    return id;
}

bool ArenaSim::upgrade_island_tech_stage(uint64_t player_id, uint8_t stage, uint32_t guild_id, bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, false)) return false;
    PersonalIslandNet& p = personal_island;
    const uint8_t effective = compute_island_effective_tech_stage(p.tech_stage, p.buildings);
    // The stage asked for must lie above the effective one, which also takes the buildings into
    // account, and not only above the stored one. The lower bound of 2 keeps the table index from
    // going below 0.
    if (stage > kIslandMaxTechStage || stage <= effective || stage < 2) return false;
    const TechStageRule& rule = kTechStageRules[stage - 2];
    for (uint8_t need : rule.needs)
        if (need != kNoPrerequisite && !island_prerequisite_stands(need, p.buildings)) return false;
    // The last stage asks for effective stage 3 first, and for a defending guild unless this arena
    // is the guild fortress itself.
    if (rule.needs_stage3_and_guild) {
        if (effective < 3) return false;
        if (arena != ArenaId::GuildFortress && fortress.guild_id == 0) return false;
    }
    if (!can_pay(p, rule.cost)) return false;
    pay(p, rule.cost);
    p.tech_stage = stage;
    return true;
}

// Toggles a gatehouse between shut and open. Gate id 0 means the first standing gatehouse in the
// list; if that one is too damaged the call ends there. Only when no gatehouse matched does a
// fortress fall back to its own gate, which must not be breached.
bool ArenaSim::operate_rts_gatehouse(uint64_t player_id, uint16_t gate_id, uint32_t guild_id, bool steward) {
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, true)) return false;
    for (IslandBuildingNet& b : personal_island.buildings) {
        if (b.kind != action_kind(IK::Gatehouse) || !island_building_stands(b) || (gate_id != 0 && b.id != gate_id)) continue;
        if (b.integrity_pct < kGateOpenMinIntegrityPct) return false;
        // On a gatehouse the halted flag means shut. It is read before the toggle, because the
        // passage takes the opposite state: a shut gate gives 1, which opens the passage.
        const uint8_t was_shut = (b.status_flags & kIslandFlagHalted) != 0 ? 1 : 0;
        b.status_flags = static_cast<uint8_t>(b.status_flags ^ kIslandFlagHalted);
        // The live slot keeps its own copy of the flag and is flipped too. Both copies must agree
        // beforehand, since a flip preserves any difference between them.
        for (DestructibleBuildingSlot& d : buildings)
            if (d.net.id == b.id) d.net.flags = static_cast<uint8_t>(d.net.flags ^ kIslandFlagHalted);
        refresh_building_nets();
        set_passage_open(was_shut);
        return true;
    }
    if (arena == ArenaId::GuildFortress && gate_id == 0 && fortress.gate_fallen == 0) {
        set_passage_open(procgen_flag != 0 ? 0 : 1);
        return true;
    }
    return false;
}

void ArenaSim::set_passage_open(uint8_t open) {
    // Calls that change nothing end here, which spares the rebuild of the static world, the costly
    // part of the switch.
    if (procgen_flag == open) return;
    procgen_flag = open;
    if (layout_active == 1) rebuild_static_world();
}

// ---- the bell and the bunker ----

bool ArenaSim::ring_warning_bell(uint64_t player_id) {
    PersonalIslandNet& p = personal_island;
    // 1-2.
    if (p.active == 0) return false;
    p.alarm_raised = 1;
    // A negative countdown means none is running. Ringing again therefore doesn't extend the time
    // already started, and a sealed bunker starts no new countdown.
    if (bunker_seal_countdown < 0.0f && p.bunker_sealed == 0) bunker_seal_countdown = kBellCountdown_s;
    // 3. Idle and gathering workers run for the bunker; guards stay.
    for (IslandWorkerNet& w : p.workers) {
        if (w.role == static_cast<uint8_t>(IslandWorkerRole::RampartGuard)) continue;
        // The range test covers the working states from chopping to constructing and depends on
        // their order in the enumeration; a working state added outside it would not answer the
        // bell.
        if (w.state == kWorkerIdle || (w.state >= kWorkerChopping && w.state <= kWorkerConstructing))
            w.state = kWorkerFleeing;
    }
    // 4. The crows take off, frightened by the ringer, each flock as every
    // scattering tells it: its bird count and its heading.
    const CombatantState* ringer = find_player_combatant(player_id);
    // An unknown ringer doesn't silence the bell; the events then carry 0 as their source.
    const uint64_t ringer_id = ringer != nullptr ? ringer->entity_id : 0;
    for (CrowMurderNet& c : crow_flocks) {
        // Only flocks in state 0 are startled, so repeated ringing doesn't restart the timer of
        // one already in the air.
        if (c.state != 0) continue;
        c.state = 1;
        c.state_time = 0.0f;
        emit(CombatEventKind::CrowsStartled, ringer_id, 0, c.pos, c.count, c.heading, {});
    }
    // 5.
    emit(CombatEventKind::WarningBell, ringer_id, 0, kPersonalIslandBellPos, 1, 1.0f, {});
    return true;
}

bool ArenaSim::seal_underground_bunker() {
    PersonalIslandNet& p = personal_island;
    // 1.
    if (p.active == 0) return false;
    p.bunker_sealed = 1;
    // Back to the negative idle value, so the countdown started by the bell can't go on after the
    // door is shut.
    bunker_seal_countdown = -1.0f;
    // 2. The bunker door collides again.
    set_passage_open(0);
    // 3. Those running or inside are inside.
    for (IslandWorkerNet& w : p.workers) {
        if (w.state != kWorkerFleeing && w.state != kWorkerSheltered) continue;
        // The worker record and its combatant are separate and are joined by entity id. Position
        // is written to both so they don't disagree, and velocity is cleared so the worker doesn't
        // carry on running inside. Shattered combatants are left where they are.
        for (CombatantSlot& s : slots) {
            if (s.active != 1 || s.state.entity_id != w.entity_id || s.state.phase == CombatPhase::Shattered) continue;
            s.state.pos = kBunkerInside;
            s.state.vel = Vec3{};
            w.position = kBunkerInside;
            w.state = kWorkerSheltered;
        }
    }
    // 4.
    emit(CombatEventKind::BunkerSealed, 0, 0, kPersonalIslandBunkerDoorPos, 1, 1.0f, {});
    return true;
}

// ---- batches and crates ----

bool ArenaSim::collect_island_batches(uint64_t player_id) {
    // Returns true only if some gold was picked up, whether by the owner or a visitor. The player
    // must have a combatant that isn't shattered, because reach is measured from its position.
    PersonalIslandNet& p = personal_island;
    // 1.
    if (p.active == 0) return false;
    const CombatantState* me = find_player_combatant(player_id);
    if (me == nullptr || me->phase == CombatPhase::Shattered) return false;
    // 2-3. The batches within reach are taken up; only the owner banks their
    // gold. A visitor who takes them gets nothing of it, and is reported.
    const bool owner = player_id == p.owner_id;
    uint32_t sum = 0;
    for (IslandBuildingNet& b : p.buildings) {
        if ((b.building_word_10 == 0 && b.building_word_12 == 0) || dist3_island_actions(b.position, me->pos) > kBatchReach_m)
            continue;
        sum += b.building_word_10;
        b.building_word_10 = 0;
        b.building_word_12 = 0;
    }
    // Nothing of value in reach: no gold is banked and no crime is recorded against a visitor.
    if (sum == 0) return false;
    if (owner) p.vault_gold = add_island_gold(p.vault_gold, sum);
    else record_personal_island_crime(player_id, p.owner_id, kCrimeBatchTaken, me->pos);
    return true;
}

// Handles two kinds of delivery. A completing upgrade turns the building into full-strength cut
// stone at once and ignores units; an ordinary crate adds to the count and may finish the
// foundation. A missing live slot is allowed: the island record is still updated.
bool ArenaSim::deliver_island_crate(uint16_t building_id, uint8_t units, bool completes_upgrade) {
    IslandBuildingNet* b = island_building(personal_island, building_id);
    if (b == nullptr) return false;
    DestructibleBuildingNet* slot = nullptr;
    for (DestructibleBuildingSlot& d : buildings)
        if (d.net.id == building_id) slot = &d.net;
    constexpr uint8_t kUpgradeClears =
        kIslandFlagOnFire | kIslandFlagHalted | kIslandFlagRuined | kIslandFlagCutStoneUpgrade;
    if (completes_upgrade) {
        // Applied to the island record and the live slot alike. The references are needed because
        // the two keep hit points under different names: hit_points in the record,
        // destructible_word in the slot. In the record, destructible_word holds burning parts
        // instead.
        auto mason = [&](uint8_t& material, uint8_t& flags, uint32_t& parts, uint8_t& scorch, uint16_t& hp) {
            material = kIslandMaterialCutStone;
            flags = static_cast<uint8_t>((flags & ~kUpgradeClears) | kIslandFlagCutStoneUpgrade);
            parts = kBuildingAllPartsIntact;
            scorch = 0;
            hp = kBuildingMaxHp;
        };
        mason(b->material, b->status_flags, b->destructible_value, b->layout_fraction, b->hit_points);
        b->destructible_word = 0;  // no burning parts
        b->integrity_pct = 100;
        // Only a ruin is raised to constructed; a foundation keeps its stage and still waits for
        // its crates.
        if (b->construction_stage == kIslandStageRuined) b->construction_stage = kIslandStageConstructed;
        for (FlammableStructure& f : fire.structures) {
            if (f.id != building_id) continue;
            f.material = kIslandMaterialCutStone;
            f.burning = 0;
            f.heat = 0.0f;
            f.integrity = 1.0f;
        }
        if (slot != nullptr) {
            mason(slot->material, slot->flags, slot->destructible_value, slot->layout_fraction, slot->destructible_word);
            slot->burning_parts = 0;
            slot->hit_points = kBuildingMaxHp;
        }
        // The live building's solid parts follow at once, not a tick later.
        sync_dirty_destructible_buildings(true);
        return true;
    }
    // Added as int and capped at 255, since a byte would wrap: 254 plus 3 would become 1 and undo
    // the progress.
    b->building_byte_7 = static_cast<uint8_t>(std::min<int>(b->building_byte_7 + units, 255));
    const uint8_t required = b->building_level;
    if (required != 0) {
        // With 4 crates required, the first gives a share of 0.25, stored as 64. Crates beyond the
        // required number hold the share at 1.
        const float share = std::clamp(static_cast<float>(b->building_byte_7) / required, kMinDeliveredShare, 1.0f);
        b->destructible_byte = static_cast<uint8_t>(std::lround(255.0f * share));
    }
    const bool done = b->building_byte_7 >= required;
    if (done) {
        b->construction_stage = kIslandStageConstructed;
        b->destructible_byte = kRepairIdle;
        b->status_flags = static_cast<uint8_t>(b->status_flags & ~kIslandFlagScaffolding);
    }
    if (slot != nullptr) {
        slot->destructible_byte = b->destructible_byte;
        if (done) slot->flags = static_cast<uint8_t>(slot->flags & ~(kIslandFlagScaffolding));
    }
    // Worker supply depends on the buildings, so it is recomputed once this one counts as
    // constructed.
    if (done) personal_island.worker_supply_cap = compute_island_worker_supply_cap(personal_island.buildings);
    sync_dirty_destructible_buildings(true);
    return true;
}

}  // namespace tw
