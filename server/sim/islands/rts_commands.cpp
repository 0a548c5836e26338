// The RTS command card: build from a blueprint, unit orders, training,
// masonry upgrades and salvage, paid from the region's RTS stockpile and with
// gold from the player's purse and the island vault.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/islands/rts_placement.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/island_building_obstacles.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/building_spec.h"

namespace tw {

namespace {

// Checks one RTS command at a time and applies it to the region's building records and workers.
// handle_island_rts_command first settles who may command and whether an attack blocks it, then
// passes building, orders and training to their own methods and handles masonry upgrades and
// salvage itself. The lambdas short_of and pay travel with the build and train calls, so a price
// is tested before the world changes and taken only once the change has succeeded.
// paid_building_costs keeps what was spent on a building by its id, and salvage later pays back
// half of that.
constexpr size_t kRtsWorkerCap = 32;
constexpr size_t kOtherRegionBuildingCap = 32;
constexpr uint16_t kFortressFirstBuildingId = 10;
constexpr uint8_t kMasonrySurchargeStone = 6;
// Start values of a new foundation, used by rts_build. Both progress numbers lie well below the
// finished mark, so a raided foundation needs more worker steps as well as starting weaker.
constexpr uint8_t kRaidedRepairProgress = 5, kCalmRepairProgress = 25;
constexpr uint16_t kRaidedIntegrity = 40, kCalmIntegrity = 350;
constexpr uint8_t kFoundationUnits = 3;
constexpr IslandCost kGuardTrainCost{2, 0, 4, 45};
constexpr IslandCost kPeonTrainCost{4, 0, 0, 25};
constexpr IslandCost kMasonryUpgradeCost{0, 12, 4, 0};
constexpr uint8_t kSalvageFortressGateKind = 208, kSalvageFortressVaultKind = 211;
constexpr uint8_t kHubFixedFirst = 240, kHubFixedLast = 244;
// An accepted order number is written straight into a worker's task and read back as an
// RtsWorkerTask, so these values have to agree with that enum.
constexpr uint8_t kOrderMax = 11, kOrderEngage = 9, kOrderRepair = 6, kOrderDouse = 7, kOrderHold = 10,
                  kOrderStop = 11, kOrderChop = 2, kOrderMine = 4, kOrderKeepGather = 5;
constexpr float kOrderLeash_m = 110.0f;
constexpr float kGuardMusterRise_m = 0.05f;    // above a guard house's origin
constexpr float kGuardMusterAhead_m = 1.0f;    // past its front (half depth along +z)
// In the hub a trained worker rises beside its commander, 5 cm above the floor.
constexpr float kHubMusterAside_m = 1.8f, kHubMusterAhead_m = 1.4f, kHubMusterRise_m = 0.05f;
constexpr const char* kUnderAttack = "Under attack: reach the War-Room Command Table [E] to issue RTS orders";
constexpr const char* kShortStock = "Insufficient island stockpile (Timber / Cut Stone / Iron)";
constexpr const char* kShortGold = "Insufficient Gold for command";

// Into (-pi, pi].
float wrap_yaw(float a) {
    // The remainder lies between -pi and pi with both ends possible, and the next line turns -pi
    // into pi so that one direction has one number. For example 3.5 pi becomes -0.5 pi.
    a = std::remainder(a, kTwoPi);
    return a <= -kPi ? a + kTwoPi : a;
}

// The salvage price of a building the card never paid for: the blueprint of
// the same number (the fallback price for kinds 7-25), and for kinds past the
// island's own the Master Forge's.
constexpr uint8_t kStandInBlueprint = 1;
IslandCost salvage_price_of_kind(uint8_t kind) {
    return rts::find_blueprint_cost(kind < kIslandBuildingKindCount ? kind : kStandInBlueprint);
}

}  // namespace

// Tells whether hostile players are present, from the intruder count or siege flag first and then
// from a scan of the combatants. Salvage is refused on true, and rts_build lays a weaker
// foundation. Arenas other than the personal island and the guild fortress answer false.
bool ArenaSim::has_active_island_raiders_or_siege() const {
    if (arena == ArenaId::PersonalIsland) {
        if (personal_island.intruder_count > 0) return true;
        // Without an owner there is nobody to compare visitors with, and the scan below would take
        // any living player for a raider.
        if (personal_island.owner_id == 0) return false;
        for (const CombatantSlot& s : slots) {
            const CombatantState& st = s.state;
            if (s.active != 1 || sf::is_ai(st) || st.phase == CombatPhase::Shattered) continue;
            // Both ids are compared, so a combatant that belongs to the owner without being the
            // owner is not counted as a raider.
            if (st.player_id != personal_island.owner_id && sf::owner_player_id(st) != personal_island.owner_id)
                return true;
        }
        return false;
    }
    if (arena == ArenaId::GuildFortress) {
        if (fortress.siege_active == 1) return true;
        if (fortress.guild_id == 0) return false;
        for (const CombatantSlot& s : slots) {
            const CombatantState& st = s.state;
            // A living player of another guild counts even while no siege is flagged.
            if (s.active == 1 && !sf::is_ai(st) && st.phase != CombatPhase::Shattered && st.guild_id != fortress.guild_id)
                return true;
        }
    }
    return false;
}

// Returns true only when the command took effect. The gates run in a fixed order: sandbox claim,
// authorisation, attack, then the command's own checks. reason may be null, and some failures
// return false without a text. purse is read and reduced in place, and null means the player has
// no wallet here.
bool ArenaSim::handle_island_rts_command(uint64_t player_id, const IslandRtsCommandMsg& msg, std::string* reason,
                                         uint32_t* purse) {
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    // 1. In sandbox an unowned island goes to the first commander.
    if (local_sandbox != 0 && arena == ArenaId::PersonalIsland && personal_island.owner_id == 0 && player_id != 0) {
        // The claim comes before the authorisation, so that check already sees the new owner. It
        // stays in force even when the command itself is refused further down.
        personal_island.active = 1;
        personal_island.owner_id = player_id;
    }
    // 2. Authorisation; a fortress's own guild may give unit orders.
    if (!is_player_authorized_for_island_rts(player_id, reason)) {
        const CombatantState* me = find_player_combatant(player_id);
        // Only unit orders get this exception; commands that spend or remove something still need
        // the full authorisation. The test for a non-zero guild keeps guildless players from
        // matching a fortress that no guild holds.
        const bool member_order = msg.command == static_cast<uint8_t>(IslandRtsCommand::UnitOrder) &&
                                  arena == ArenaId::GuildFortress && me != nullptr && fortress.guild_id != 0 &&
                                  me->guild_id == fortress.guild_id;
        if (!member_order) return false;
        // The failed authorisation may have left its refusal text here, and the order now goes
        // ahead.
        if (reason != nullptr) reason->clear();
    }
    // 3.
    if (is_island_under_active_attack() && !is_player_commanding_war_room_table(player_id)) return refuse(kUnderAttack);
    // Affordability: materials from the stockpile; gold from the purse and the
    // vault. Without a purse (a player with no wallet here) gold is not asked:
    // the vault gives what it holds towards it.
    const uint32_t purse_gold = purse != nullptr ? *purse : 0;
    // Returns the refusal text, or null when the cost can be met. Materials are judged before
    // gold, so a player short of both hears about the stockpile.
    auto short_of = [&](const IslandCost& c) -> const char* {
        if (rts_stockpile.timber < c.timber || rts_stockpile.cut_stone < c.cut_stone || rts_stockpile.iron < c.iron)
            return kShortStock;
        // The sum is made in 64 bits, because purse and vault together could pass the 32-bit limit
        // and wrap to a small number.
        if (c.gold > 0 && purse != nullptr && static_cast<uint64_t>(purse_gold) + personal_island.vault_gold < c.gold)
            return kShortGold;
        return nullptr;
    };
    // Subtracts without testing the materials, so it may only follow a short_of call that returned
    // null for the same cost; otherwise the unsigned counts would wrap. It works from the purse
    // amount read at the start of the command and must therefore run at most once per command.
    auto pay = [&](const IslandCost& c) {
        rts_stockpile.timber -= c.timber;
        rts_stockpile.cut_stone -= c.cut_stone;
        rts_stockpile.iron -= c.iron;
        // The purse pays first and the vault covers the rest. A price of 45 with 30 in the purse
        // takes 30 there and 15 from the vault.
        const uint32_t from_purse = std::min(purse_gold, c.gold);
        if (purse != nullptr) *purse -= from_purse;
        // The clamp matters when there is no purse: a price of 45 against a vault of 20 empties
        // the vault and leaves the other 25 uncharged.
        personal_island.vault_gold -= std::min(personal_island.vault_gold, c.gold - from_purse);
    };
    // 4.
    switch (static_cast<IslandRtsCommand>(msg.command)) {
        case IslandRtsCommand::Build: return rts_build(msg, reason, short_of, pay);
        case IslandRtsCommand::UnitOrder: return rts_unit_order(msg, reason);
        case IslandRtsCommand::TrainWorker: return rts_train(player_id, msg, reason, short_of, pay);
        case IslandRtsCommand::UpgradeToMasonry: {
            if (const char* why = short_of(kMasonryUpgradeCost)) return refuse(why);
            const DestructibleBuildingNet* b = nullptr;
            for (const DestructibleBuildingNet& d : building_nets)
                if (d.id == msg.building_id) b = &d;
            if (b == nullptr) return refuse("Target building not found");
            // Only timber can be upgraded, so a building of any other material ends here as well.
            if (b->material != kIslandMaterialTimber) return refuse("Building is already masonry stone");
            // Either sign of fire is enough to refuse, since a building can burn by its flag
            // without a burning part being marked.
            if (b->burning_parts != 0 || (b->flags & kIslandFlagOnFire) != 0)
                return refuse("Extinguish active fire before upgrading to Cut Stone");
            // The id is copied out so that nothing below relies on a pointer into building_nets
            // once the buildings start to change.
            const uint16_t id = b->id;
            // A fortress's buildings are live records only, though the hub
            // gives a fortress an island record too.
            if (arena == ArenaId::PersonalIsland && personal_island.active != 0) {
                // On an island the change goes through the island record. A failed delivery
                // returns before anything is paid.
                if (!deliver_island_crate(id, 1, true)) return false;
            } else {
                // Here the live record and the fire record of the same id are changed side by
                // side. Changing only one would leave the fire simulation burning stone as if it
                // were still timber.
                for (DestructibleBuildingSlot& slot : buildings) {
                    DestructibleBuildingNet& d = slot.net;
                    if (d.id != id) continue;
                    d.material = kIslandMaterialCutStone;
                    d.flags = static_cast<uint8_t>((d.flags & ~(kIslandFlagOnFire | kIslandFlagHalted |
                                                               kIslandFlagRuined | kIslandFlagCutStoneUpgrade)) |
                                                   kIslandFlagCutStoneUpgrade);
                    // The upgrade also mends: all parts become intact, the char goes and the hit
                    // points are full, whatever state the timber building was in.
                    d.destructible_value = kBuildingAllPartsIntact;
                    d.layout_fraction = 0;
                    d.destructible_word = kBuildingMaxHp;
                }
                for (FlammableStructure& f : fire.structures) {
                    if (f.id != id) continue;
                    f.material = kIslandMaterialCutStone;
                    f.burning = 0;
                    f.heat = 0.0f;
                    f.integrity = 1.0f;
                }
                sync_dirty_destructible_buildings(true);
            }
            pay(kMasonryUpgradeCost);
            // The price is added to the entry, not written over it, so what the building first
            // cost still counts. The 12 cut stone and 4 iron spent here raise a later salvage
            // refund by 6 and 2. A building without an entry gets one that starts from zero.
            IslandCost& paid = paid_building_costs[id];
            paid.cut_stone += kMasonryUpgradeCost.cut_stone;
            paid.iron += kMasonryUpgradeCost.iron;
            return true;
        }
        case IslandRtsCommand::Salvage: {
            // This test has no exception for a commander at the war room table: standing there
            // lifts the attack block above, but not this one.
            if (has_active_island_raiders_or_siege())
                return refuse("Salvage blocked while raiders or siege window are active");
            const DestructibleBuildingNet* b = nullptr;
            for (const DestructibleBuildingNet& d : building_nets)
                if (d.id == msg.building_id) b = &d;
            // Four groups stay standing: anything of the underground material, the underground
            // bunker kind, a fortress's kinds 208 and 211, and the hub's kinds 240 to 244. The
            // same numbers in another arena are not held back by the last two tests.
            const bool salvageable =
                b != nullptr && b->material != kUndergroundMaterial && b->kind != kUndergroundBunkerKind &&
                !(arena == ArenaId::GuildFortress && (b->kind == kSalvageFortressGateKind || b->kind == kSalvageFortressVaultKind)) &&
                !(arena == ArenaId::GraveyardHub && b->kind >= kHubFixedFirst && b->kind <= kHubFixedLast);
            if (!salvageable) return refuse("Structure cannot be salvaged");
            // Half of what the card paid for it comes back; a building the card
            // never paid for refunds half of its kind's blueprint price.
            const uint16_t id = b->id;
            const auto it = paid_building_costs.find(id);
            // The basis is copied and chosen before the removal, because the building's kind is
            // read through b, which may no longer be valid afterwards.
            const IslandCost basis = it != paid_building_costs.end() ? it->second : salvage_price_of_kind(b->kind);
            // The refund comes after the removal, so a live building that could not be removed
            // gives nothing back.
            if (personal_island.active != 0) remove_island_building_everywhere(id);
            else if (!remove_destructible_building_by_id(id, false, 0)) return false;
            // Integer halves round down, so 9 timber returns 4 and a single unit returns none.
            // Gold is not paid back.
            rts_stockpile.timber += basis.timber / 2;
            rts_stockpile.cut_stone += basis.cut_stone / 2;
            rts_stockpile.iron += basis.iron / 2;
            return true;
        }
    }
    // Reached only by a command number that has no case above.
    return false;
}

// Goes from the building cap through price and placement to the record, and charges last, so a
// refusal at any step costs nothing.
bool ArenaSim::rts_build(const IslandRtsCommandMsg& msg, std::string* reason,
                         const std::function<const char*(const IslandCost&)>& short_of,
                         const std::function<void(const IslandCost&)>& pay) {
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    // 1.
    const size_t cap = arena == ArenaId::PersonalIsland ? kMaxIslandBuildings : kOtherRegionBuildingCap;
    if (building_nets.size() >= cap) return refuse("Island building cap reached");
    // 2.
    const uint8_t index = static_cast<uint8_t>(msg.blueprint % rts::kBlueprintCount);
    const rts::RtsBuildCatalogEntry& bp = *rts::find_blueprint(index);
    const bool masonry = bp.always_cut_stone != 0 || msg.material == kIslandMaterialCutStone;
    IslandCost cost = bp.cost;
    // A blueprint that lists 2 cut stone costs 8 when the player chooses masonry for it. One that
    // is always stone pays just its listed price, because the stone is already in it.
    if (masonry && bp.always_cut_stone == 0) cost.cut_stone += kMasonrySurchargeStone;
    if (const char* why = short_of(cost)) return refuse(why);
    // 3. Client vectors are hostile: finite, or nothing.
    if (!finite3(msg.pos) || !std::isfinite(msg.yaw)) return refuse(rts::placement_reject_reason_label(
                                                              rts::PlacementRejectReason::InvalidFootprint));
    // Taken from the decision above and not from the message, so an unknown material number ends
    // up as timber.
    const uint8_t material = masonry ? kIslandMaterialCutStone : kIslandMaterialTimber;
    // The placement is judged with build progress 255, not with the low progress the new record
    // starts from.
    const procgen::BuildingSpec spec = make_foundation_preview_spec(index, material, msg.pos, msg.yaw, 255, 0.0f);
    const ProcgenLayout* lay = layout_active == 1 ? &layout : nullptr;
    const ArenaId a = arena;
    const rts::PlacementValidationResult v = rts::validate_building_placement_fn(
        spec, rts::placement_rules_for(arena), collect_island_building_obstacles(arena, world_seed(), building_nets, 0),
        {}, [lay, a](float x, float z) { return sample_island_rts_terrain_height(lay, a, x, z); });
    if (!v.accepted) return refuse(rts::placement_reject_reason_label(v.reason));
    // 4. Ids: the largest + 1 (a fortress's own buildings keep 1-9).
    const uint16_t id =
        next_record_id(building_nets, arena == ArenaId::GuildFortress ? kFortressFirstBuildingId : uint16_t{1});
    // 5.
    const bool raided = has_active_island_raiders_or_siege();
    // During a raid the foundation starts at progress 5 with 40 hit points, otherwise at 25 with
    // 350.
    const uint8_t progress = raided ? kRaidedRepairProgress : kCalmRepairProgress;
    const uint16_t integrity = raided ? kRaidedIntegrity : kCalmIntegrity;
    // 6.
    IslandBuildingNet b;
    b.id = id;
    b.kind = index;
    b.material = material;
    b.construction_stage = kIslandStageFoundation;
    b.status_flags = kIslandFlagScaffolding;
    b.integrity_pct = island_building_integrity_pct(integrity);
    // The units the foundation asks for. complete_island_building_rebuild later delivers whatever
    // is still missing from this number.
    b.building_level = kFoundationUnits;
    // Only x and z come from the client; the height is the one the validation worked out from the
    // terrain.
    b.position = Vec3{msg.pos.x, v.centre_height, msg.pos.z};
    b.half_extents = default_island_building_half_extents(index);
    b.yaw = wrap_yaw(msg.yaw);
    b.destructible_value = kBuildingAllPartsIntact;
    // Any value other than kBuildingRepairIdle marks the building as under construction. This is
    // how workers find it: they take it for a repair job and raise this number step by step.
    b.destructible_byte = progress;
    b.hit_points = integrity;
    if (arena == ArenaId::PersonalIsland) {
        // An island keeps its own building list, so the record enters there; other arenas turn it
        // into a live building record directly.
        if (!add_island_building(b)) return false;
    } else {
        buildings.emplace_back().net = destructible_record_of_island_building(b);
        sync_dirty_destructible_buildings(true);
    }
    // 7.
    pay(cost);
    // Written over, not added: ids are the largest plus one, so the number of a salvaged building
    // can come up again and its old price must not carry over.
    paid_building_costs[id] = cost;
    return true;
}

// Gives the same order to each listed worker that exists and skips unknown ids. Returns true when
// at least one worker took it. The work itself happens later, in step_rts_workers.
bool ArenaSim::rts_unit_order(const IslandRtsCommandMsg& msg, std::string* reason) {
    // An empty unit list and an order number above 11 share this refusal text.
    if (msg.unit_ids.empty() || msg.order_kind > kOrderMax) {
        if (reason != nullptr) *reason = "No units specified for order";
        return false;
    }
    if (rts_workers.empty() || !finite3(msg.pos)) return false;
    bool any = false;
    for (uint16_t uid : msg.unit_ids) {
        for (RtsWorkerSnapshotNet& r : rts_workers) {
            if (r.id != uid) continue;
            // worker_word has 16 bits, so only the low half of the target's entity id fits: entity
            // 65541 is kept as 5. Other orders name a building here.
            const uint16_t target = msg.order_kind == kOrderEngage && msg.target_entity != 0
                                        ? static_cast<uint16_t>(msg.target_entity & 0xFFFFu)
                                        : msg.building_id;
            // The same order again (a repeated click) keeps the work under way:
            // restarting its timer each time would never let it finish.
            const bool repeated = r.task == msg.order_kind && r.worker_word == target && target != 0;
            r.task = msg.order_kind;
            r.worker_word = target;
            r.position = msg.pos;
            // Repair and douse orders head for the building instead of the clicked point; if no
            // record has that id, the clicked point stays.
            if ((msg.order_kind == kOrderRepair || msg.order_kind == kOrderDouse) && msg.building_id != 0) {
                for (const DestructibleBuildingNet& d : building_nets)
                    if (d.id == msg.building_id) r.position = d.position;
            }
            RtsWorkerRuntime& rt = rts_worker_runtime[r.id];
            if (!repeated) rt.work_timer_s = 0.0f;
            // Clears what the worker had taken on by itself. If fetch_for_building were left set,
            // its next delivery would send it back to the old repair despite the new order.
            rt.auto_assigned = 0;
            rt.fetch_for_building = 0;
            // Orders 2 to 4 are remembered as the gathering to return to after a delivery. Order 5
            // leaves the memory as it is, and any other order drops it.
            if (msg.order_kind >= kOrderChop && msg.order_kind <= kOrderMine) rt.gather_task = msg.order_kind;
            else if (msg.order_kind != kOrderKeepGather) rt.gather_task = 0;
            for (CombatantSlot& s : slots) {
                if (s.active != 1 || s.state.entity_id != r.entity_id) continue;
                const bool halt = msg.order_kind == kOrderHold || msg.order_kind == kOrderStop;
                if (halt) {
                    // Holding or stopping makes the worker's own place its target. Only the
                    // horizontal speed is cleared, so a falling worker goes on falling.
                    r.position = s.state.pos;
                    s.state.vel.x = 0.0f;
                    s.state.vel.z = 0.0f;
                }
                s.fixed_respawn_pos = s.state.pos;
                // The leash is widened but never shortened: a default fortress worker's 85 m
                // becomes 110 m, and a longer one is kept.
                if (!halt) s.leash_radius = std::max(s.leash_radius, kOrderLeash_m);
            }
            any = true;
        }
    }
    return any;
}

// Checks the overall cap, then the region's supply, then the price, and pays only after a body for
// the worker exists.
bool ArenaSim::rts_train(uint64_t player_id, const IslandRtsCommandMsg& msg, std::string* reason,
                         const std::function<const char*(const IslandCost&)>& short_of,
                         const std::function<void(const IslandCost&)>& pay) {
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    // 1.
    if (rts_workers.size() >= kRtsWorkerCap) return refuse("Island worker/guard cap reached");
    const uint8_t role = static_cast<uint8_t>(msg.worker_role % kIslandWorkerRoleCount);
    const bool guard = role == static_cast<uint8_t>(IslandWorkerRole::RampartGuard);
    // 2. The supply.
    constexpr const char* kCapText = "Worker supply cap reached (construct or repair Ossuary Pit)";
    // A region that fits neither branch, such as the hub, is limited only by the cap of 32 above.
    if (personal_island.active != 0 && arena == ArenaId::PersonalIsland) {
        PersonalIslandNet& p = personal_island;
        p.worker_supply_cap = compute_island_worker_supply_cap(p.buildings);
        const size_t alive = static_cast<size_t>(std::count_if(
            p.workers.begin(), p.workers.end(), [](const IslandWorkerNet& w) { return w.state != kWorkerLost; }));
        // The larger of the two counts decides, so workers that stand in only one of the lists
        // still use up supply. With 3 live, 5 recorded and a cap of 5 the request is refused.
        if (std::max(rts_workers.size(), alive) >= p.worker_supply_cap) return refuse(kCapText);
        if (guard && compute_island_effective_tech_stage(p.tech_stage, p.buildings) < 2)
            return refuse("Rampart Guard requires intact Stage-2 Stone Keep");
    } else if (arena == ArenaId::GuildFortress) {
        // A fortress supports 2 workers by itself, 4 more for an Ossuary Pit and 2 more for a keep
        // or bastion. One pit and one keep give 8, and kIslandMaxSupplyCap limits the total.
        uint32_t cap = 2;
        for (const DestructibleBuildingNet& d : building_nets) {
            // Unfinished and ruined buildings add no supply, so losing a pit stops further
            // training until it is repaired.
            if ((d.flags & (kBuildingFlagUnfinished | kBuildingFlagRuined)) != 0) continue;
            if (d.kind == static_cast<uint8_t>(IslandBuildingKind::OssuaryPit)) cap += 4;
            else if (d.kind == static_cast<uint8_t>(IslandBuildingKind::StoneKeep) ||
                     d.kind == static_cast<uint8_t>(IslandBuildingKind::GuildBastion))
                cap += 2;
        }
        if (rts_workers.size() >= std::min<uint32_t>(cap, kIslandMaxSupplyCap)) return refuse(kCapText);
    }
    // 3.
    const IslandCost cost = guard ? kGuardTrainCost : kPeonTrainCost;
    if (const char* why = short_of(cost)) return refuse(why);
    // 4.
    uint64_t id = 0;
    if (arena == ArenaId::PersonalIsland && personal_island.active != 0) {
        // On an island any role except the guard is hired as a peon, whatever the message asked
        // for.
        id = hire_island_worker(guard ? role : static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon),
                                guard ? "RampartGuard" : "SkeletonPeon");
    } else {
        const float floor = layout_active == 1 && !layout.chambers.empty() ? layout.chambers[0].floor_y : 0.0f;
        // Newcomers fill a row of four places at x -2.5, -1.15, 0.2 and 1.55, and the fifth starts
        // again at the first.
        Vec3 at{static_cast<float>(rts_workers.size() % 4) * 1.35f - 2.5f, floor + 0.05f, -3.5f};
        // In the hub beside the commander, on the floor there (never below
        // the sea), wherever the commander stands.
        if (const CombatantState* me = find_player_combatant(player_id); me != nullptr && arena == ArenaId::GraveyardHub) {
            const float x = me->pos.x + kHubMusterAside_m, z = me->pos.z + kHubMusterAhead_m;
            const float ground = arena_floor_height_ext(arena, IslandBiome{}, kHubBuildingSeed, x, z);
            at = Vec3{x, std::max(ground, 0.0f) + kHubMusterRise_m, z};
        }
        // A guard musters in front of the first watchtower or barracks.
        if (guard) {
            // The first matching building in the list replaces the place chosen above, the hub's
            // included. If there is none, the guard appears where a peon would.
            for (const DestructibleBuildingNet& b : building_nets) {
                if (b.spec_kind != procgen::kBuildingStyleStoneWatchtower &&
                    b.spec_kind != procgen::kBuildingStyleGuardBarracks)
                    continue;
                at = Vec3{b.position.x, b.position.y + kGuardMusterRise_m,
                          b.position.z + b.half_extents.z + kGuardMusterAhead_m};
                break;
            }
        }
        id = spawn_tethered_bot(guard ? 1 : 0, at, guard ? 8.5f : 3.0f, guard ? "FortressGuard" : "FortressPeon",
                                guard ? 115.0f : 80.0f);
        if (id != 0) {
            for (CombatantSlot& s : slots) {
                if (s.active != 1 || s.state.entity_id != id) continue;
                sf::owner_player_id(s.state) = player_id;
                s.state.guild_id = fortress.guild_id;
            }
            // Entering the worker in rts_workers is what makes step_rts_workers give it work; the
            // spawned body alone would stay an ordinary bot.
            register_or_sync_rts_worker(0, id, role, at);
        }
    }
    // 5.
    if (id == 0) return refuse("No free combatant slot for worker");
    // Both ways of hiring report failure as id 0, which has already returned, so a worker that
    // found no slot costs nothing.
    pay(cost);
    return true;
}

}  // namespace tw
