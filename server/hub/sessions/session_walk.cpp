// The hub step's session walk: the ocean's dock landings, then one visit of
// every session with the checks of the player's arena: the hub's crypt lift
// and Pirate's Cove cave, the exits of crypt cells, and the runs of the element
// dungeons and megadungeon depths (death, guardians slain, back up the entry
// throat, the exit portal). A check that wants to move a player only queues a
// PendingMove; the tail of the tick carries the moves out.
#include <algorithm>
#include <cmath>
#include <string>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/dungeon_throat.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/run_spoils.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/character/equipment.h"
#include "shared/items/armor_slots.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr uint8_t kShipFlagSunk = 0x04;
constexpr uint32_t kWeaversCragQuest = 1;
constexpr uint8_t kGoalEventBossSlain = 6;
constexpr uint32_t kSkitterMawTarget = 1007;
constexpr uint8_t kItemSlotByteFlag = 0x80;   // an item's slot byte names an armour slot, not a bone
constexpr Vec3 kHubDockLanding{4.4f, 0.8f, 62.0f};
constexpr float kThroatExitDepth = 6.0f;       // a dungeon lets the player out up to this depth
// Stands in for an island's world seed in dungeon_throat_exit when the run does not return to a
// BiomeIsland or when that island's region cannot be found.
constexpr uint64_t kNoSeedFallback = 0x86B4AA00D00D0001ull;

// Only the Shattered phase counts as dead. RisingFromGrave is a separate phase, which walk_session
// filters out before any check runs.
bool dead(const CombatantState& st) { return st.phase == CombatPhase::Shattered; }
// Both halves are needed: the sync events and requests below are addressed by warrior_key, so a
// backed session without a key queues none.
bool walk_backed(const RegionManager::PlayerSession& s) { return s.vesk_backed && !s.warrior_key.empty(); }
// A range test on the enum, so DungeonEarth to DungeonAether must stay contiguous. element_reward
// indexes its table by the same order.
bool element_dungeon(ArenaId a) { return a >= ArenaId::DungeonEarth && a <= ArenaId::DungeonAether; }

// The player's live human slot: the first active, non-bot slot with its id,
// the one both the region's combatant lookup and its intake lookup resolve
// to, found with one walk over the slots instead of one per lookup.
const ArenaSim::CombatantSlot* live_player_slot(const ArenaSim& region, uint64_t player_id) {
    // The returned pointer refers to the region's own slot array. walk_session copies the state
    // out of it before it calls anything that may change the region.
    for (const ArenaSim::CombatantSlot& slot : region.slots) {
        if (slot.active == 1 && slot.state.player_id == player_id && !sf::is_ai(slot.state)) return &slot;
    }
    return nullptr;
}

// The point of a dog-legged throat's centre line at depth d past its mouth (x and z).
LootNoticeMsg notice(uint64_t region, uint8_t chamber) {
    LootNoticeMsg n{};
    n.region_id = region;
    n.chamber = chamber;
    return n;
}

// Keeps the highest value reached and never lowers it. The stored number is one past the depth,
// capped at 12: depth 3 stores 4, depths 11 and 15 both store 12, and depth 0 stores nothing.
void raise_max_depth(RegionManager::PlayerSession& s, uint8_t depth) {
    if (depth == 0) return;
    s.megadungeon_max_depth = std::max<uint8_t>(s.megadungeon_max_depth, static_cast<uint8_t>(std::min<uint8_t>(depth, 11) + 1));
}

// Fills in the destination only. Spawn pose, carried motion and the run marker keep their defaults
// unless the caller sets them before queueing.
RegionManager::PendingMove move_to(uint64_t player, uint64_t region, ArenaId arena) {
    RegionManager::PendingMove m;
    m.player_id = player;
    m.target_region = region;
    m.arena = arena;
    return m;
}


// Element reward of a guardian kill, by arena.
struct ElementReward {
    // Amounts and kills belong to one clear of the dungeon. An empty chart or relic string means
    // that the arena gives none.
    uint16_t gold, linen, bone_dust, iron, earth, wind, fire, aether;
    const char* chart;
    const char* relic;
    const char* relic_element;
    uint8_t mythic;
    uint8_t kills;
};
// Call it only with an arena that element_dungeon accepts. The row is the distance from
// DungeonEarth, so DungeonEarth reads row 0 and DungeonAether row 3; a new element dungeon needs a
// new row at the matching place.
const ElementReward& element_reward(ArenaId a) {
    static constexpr ElementReward kRewards[4] = {
        {18, 2, 2, 1, 2, 0, 0, 0, "", "", "", 0, 2},
        {24, 2, 2, 0, 0, 2, 0, 0, "wind", "", "", 0, 2},
        {32, 0, 3, 2, 0, 0, 2, 0, "", "Ashen Cinderblade", "fire", 0, 2},
        {55, 3, 4, 0, 0, 0, 0, 2, "aether", "Void Archon's Edge", "fire", 1, 1},
    };
    return kRewards[static_cast<uint8_t>(a) - static_cast<uint8_t>(ArenaId::DungeonEarth)];
}

}  // namespace

// Plunder is kept only while the player is alive and their ship is afloat, still carries the
// plunder flag and has crates aboard. When one of these fails, the ship flag and both session
// fields are cleared together.
void RegionManager::check_plunder_lost_at_sea(uint64_t player_id, PlayerSession& s, ArenaSim& ocean,
                                              const CombatantState& st) {
    // This test also makes the loss happen once: after the fields below are cleared, the next tick
    // returns here and no second sink request is queued.
    if (s.plunder_load == 0 && !s.stored_ship_flag) return;
    ArenaSim::ShipSlot* ship = ocean.find_player_ship(player_id);
    if (!dead(st) && ship != nullptr && (ship->net.flags & kShipFlagPlunder) != 0 &&
        (ship->net.flags & kShipFlagSunk) == 0 && ship->net.cargo_crates != 0)
        return;  // still aboard
    // The ship may already be gone, in which case only the session's side is left to clear.
    if (ship != nullptr) ship->net.flags = static_cast<uint8_t>(ship->net.flags & ~kShipFlagPlunder);
    s.plunder_load = 0;
    s.stored_ship_flag = false;
    if (walk_backed(s))
        plunder_sink_requests.push_back(PlunderSinkRequest{next_sync_key("plunder-sink", s.warrior_key), s.warrior_key});
}

// Builds the move that takes a player out of a run, from the return data stored in the satchel.
// dungeon_death queues it as it is, while dungeon_throat_exit replaces the spawn point and adds
// motion.
RegionManager::PendingMove RegionManager::end_run_move(uint64_t player_id, const DungeonSatchel& sat) {
    PendingMove m = move_to(player_id, sat.return_region, static_cast<ArenaId>(sat.return_arena));
    m.region_key = sat.exit_key;
    m.use_spawn = sat.has_return_pose != 0;
    m.spawn_pos = sat.return_pos;
    m.spawn_yaw = sat.return_yaw;
    m.run = PendingMove::Run::End;
    return m;
}

void RegionManager::step_docks_and_session_walk(long long now) {
    // Each tick starts with an empty queue, so a move left from the previous tick cannot be
    // carried out twice.
    pending_moves_.clear();
    // 1. Dock landings of the ocean: the hub's harbour or a sea-ring island.
    if (ArenaSim* ocean = region_sim(kOceanRegionId)) {
        for (const ArenaSim::DockDisembarkRequest& d : ocean->drain_dock_disembarks()) {
            // Dock numbers past the last island have no landing, so the request is dropped and the
            // player stays where they are.
            if (d.dock > static_cast<uint32_t>(kLastIslandDock)) continue;
            if (d.dock == static_cast<uint32_t>(kHomePierDock)) {
                PendingMove m = move_to(d.player_id, kHubRegionId, ArenaId::GraveyardHub);
                m.use_spawn = true;
                m.spawn_pos = kHubDockLanding;
                pending_moves_.push_back(std::move(m));
                continue;
            }
            // Island docks count from 1 and rings from 0, so dock 1 lands on ring 0 and dock 4 on
            // ring 3. The home pier has to be handled before this subtraction.
            const uint64_t ring = d.dock - 1;
            const Vec3 spawn = landing_spawn(ensure_sea_ring_island_region(ring));
            PendingMove m = move_to(d.player_id, sea_ring_region_id(ring), ArenaId::BiomeIsland);
            m.use_spawn = true;
            m.spawn_pos = spawn;
            pending_moves_.push_back(std::move(m));
        }
    }
    // 2. The walk, in the session map's order.
    for (auto& [player_id, s] : sessions) walk_session(player_id, s, now);
}

// One player's visit. The arenas with their own walker return straight after it, and the shared
// checks at the end stop at the first one that returns true, so a later check does not queue a
// second move over an earlier one.
void RegionManager::walk_session(uint64_t player_id, PlayerSession& s, long long now) {
    ArenaSim* region = region_sim(s.region_id);
    if (region == nullptr) return;
    const ArenaSim::CombatantSlot* slot = live_player_slot(*region, player_id);
    // A player without a live slot, or one still rising from the grave, gets no checks at all this
    // tick, not even plunder or banking.
    if (slot == nullptr || slot->state.phase == CombatPhase::RisingFromGrave) return;
    // A copy, not a reference: the checks below judge the player by the state at the start of the
    // visit, even after one of them has written to the live combatant.
    const CombatantState st = slot->state;
    const ArenaId arena = region->arena;
    // Intake banking on safe ground (the intake lookup answers none for id 0).
    if (!dead(st)) {
        const auto* intake = player_id != 0 ? &slot->intake : nullptr;
        // Category 0 marks an empty intake entry, so this asks whether there is anything to bank
        // before the vault and ground checks are made.
        const bool any = intake != nullptr && std::any_of(intake->begin(), intake->end(),
                                                          [](const InventoryItem& it) { return it.category != 0; });
        if (any && can_mutate_player_vault(s) && region->is_player_on_safe_auto_bank_ground(player_id))
            flush_intake_into_session_vault(player_id, s, *region, true);
    }
    // Runs before the dead players are sorted out below, because dying on the ocean is itself one
    // of the ways to lose plunder.
    if (s.region_id == kOceanRegionId) check_plunder_lost_at_sea(player_id, s, *region, st);
    // The raid, island ruins and element dungeon walkers need an active satchel, since it holds
    // the run they act on. Without one the player falls through to the ordinary checks further
    // down.
    if (arena == ArenaId::RaidSanctum && s.satchel.active != 0 && s.satchel.raid != 0) {
        walk_raid_sanctum(player_id, s, *region, st);
        return;
    }
    if (arena == ArenaId::BiomeIsland && s.satchel.active != 0 && s.satchel.island_ruins != 0) {
        walk_island_encounter(player_id, s, *region, st);
        return;
    }
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) {
        walk_landmass(player_id, s, *region, st);
        return;
    }
    if (arena == ArenaId::WhaleBelly) {
        walk_whale_belly(player_id, s, *region, st);
        return;
    }
    // Comes before the general death test, because a death inside a run has to end that run and is
    // handled by walk_element_dungeon.
    if (element_dungeon(arena) && s.satchel.active != 0) {
        walk_element_dungeon(player_id, s, *region, st);
        return;
    }
    // Outside the arenas handled above, death needs nothing more here, except that on the open
    // ocean the relics picked up are forgotten.
    if (dead(st)) {
        if (arena == ArenaId::OpenOcean) s.relic_pickups.clear();
        return;
    }
    // The latch is read once and cleared at once, so one press counts for one visit even if no
    // check makes use of it.
    const bool interact = s.interact_latch;
    s.interact_latch = false;
    if (s.region_id == kHubRegionId) check_weavers_crag_completion(player_id, s, *region, st, now);
    if (s.region_id == kHubRegionId && walk_hub_checks(player_id, s, *region, st, interact)) return;
    if (arena == ArenaId::BiomeIsland && walk_hillside_cave(player_id, s, *region, st)) return;
    if (s.region_id == kOceanRegionId && walk_ocean_checks(player_id, s, *region, now)) return;
    walk_crypt_cell_checks(player_id, s, *region, st, interact);
}

// Returns true when the visit is settled, whether or not something happened: a refused lift call
// also ends it, and walk_session then skips the remaining checks.
bool RegionManager::walk_hub_checks(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st,
                                    bool interact) {
    const Vec3& p = st.pos;
    // The lift platform: outlaws and fighters are pushed off it.
    if (region.arena == ArenaId::GraveyardHub) {
        // The platform is a square of half-width 1.75 around x = -72, z = -9.5. The strip extends
        // it on the far side, so together they cover z from -11.25 to -6.9.
        const bool on_box = p.x >= -73.75f && p.x <= -70.25f && p.y >= 30.0f && p.y <= 35.8f && p.z >= -11.25f &&
                            p.z <= -7.75f;
        const bool on_strip = std::fabs(p.x + 72.0f) < 1.75f && p.z >= -9.55f && p.z <= -6.9f && p.y >= 30.0f &&
                              p.y <= 35.8f;
        if ((on_box || on_strip) &&
            (s.outlaw_level != 0 || region.is_player_in_recent_combat(player_id, kRecentCombatS))) {
            // The push sets z to -11.95, which is 0.7 outside the platform edge at -11.25, so the
            // test above fails on the next tick. Velocity towards the platform is zeroed, as it
            // would carry the player straight back on. Someone at z = -9 with vel.z = 2 ends at z
            // = -11.95 with vel.z = 0.
            if (CombatantState* c = region.find_player_combatant_mut(player_id)) {
                c->pos.z = -11.95f;
                if (c->vel.z > 0.0f) c->vel.z = 0.0f;
            }
            return true;
        }
    }
    // The lift call: only the players who ask ride it.
    if (interact && is_in_mausoleum_interact_zone(region.arena, p)) {
        // The press is used up without adding the player to the riders, and without falling
        // through to the cave check.
        if (s.outlaw_level != 0 || region.is_player_in_recent_combat(player_id, kRecentCombatS)) return true;
        crypt_lift_riders.insert(player_id);
        // Only the first caller starts the lift, resets the timer and sends the event. Others who
        // press while it is active just join the riders; resetting the timer for them would delay
        // the lift for those already waiting.
        if (!crypt_lift_active) {
            crypt_lift_active = true;
            crypt_lift_caller = player_id;
            crypt_lift_timer = 0.0f;
            RegionEvent e{};
            e.region_id = kHubRegionId;
            e.event.kind = CombatEventKind::WorldImpact;  // with detail 250: a lift sets off
            e.event.actor_id = st.entity_id;
            e.event.pos = Vec3{kMausoleumLiftCenter.x, kMausoleumLiftCenter.y, -9.5f};
            e.event.detail = 250;
            e.event.value = 3.0f;
            e.event.text = "Mausoleum Crypt Lift Descending...";
            events.push_back(std::move(e));
        }
        return true;
    }
    return pirates_cove_cave_entry(player_id, s, region, st);
}

bool RegionManager::walk_crypt_cell_checks(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                           const CombatantState& st, bool interact) {
    (void)s;
    // Both cells can be left in two ways: by walking into the doorway, or by pressing interact
    // from a wider area in front of it. In the empty cell walking out needs z of 3.12 or more,
    // while a press works from 1.9.
    const Vec3& p = st.pos;
    bool leave = false;
    if (region.arena == ArenaId::EmptyCryptCell) {
        leave = (std::fabs(p.x) < 1.15f && p.z >= 3.12f) || (interact && std::fabs(p.x) < 1.6f && p.z >= 1.9f);
    } else if (region.arena == ArenaId::PersonalCrypt) {
        leave = (std::fabs(p.x) < 1.35f && p.z >= 6.62f) || (interact && std::fabs(p.x) < 1.8f && p.z >= 5.2f);
        // The plate is a square of half-width 1.75 around x = 0, z = 2, so it covers z from 0.25
        // to 3.75.
        const bool on_plate = std::fabs(p.x) <= 1.75f && std::fabs(p.z - 2.0f) <= 1.75f && p.y >= -0.6f && p.y <= 5.0f;
        // return_lifts is keyed by region, so each crypt runs at most one lift. A press while an
        // entry exists does not set its timer back to zero.
        if (!leave && interact && on_plate && return_lifts.count(s.region_id) == 0) {
            return_lifts[s.region_id] = 0.0f;
            RegionEvent e{};
            e.region_id = s.region_id;
            e.event.kind = CombatEventKind::WorldImpact;  // with detail 250: a lift sets off
            e.event.actor_id = st.entity_id;
            e.event.pos = Vec3{0.0f, 0.0f, 2.0f};
            e.event.detail = 250;
            e.event.value = 3.0f;
            e.event.text = "Return Crypt Lift Ascending...";
            events.push_back(std::move(e));
            return true;
        }
    }
    if (!leave) return false;
    PendingMove m = move_to(player_id, kHubRegionId, ArenaId::GraveyardHub);
    m.use_spawn = true;
    // The player comes out with the same sideways offset they had in the cell, clamped to 1.1 and
    // shifted to the mausoleum at x = -72: x = 0.5 becomes -71.5, and x = 1.3 becomes -70.9. The z
    // of -11.95 lies outside the lift platform, so walk_hub_checks does not push them on arrival.
    m.spawn_pos = Vec3{std::clamp(p.x, -1.1f, 1.1f) - 72.0f, 34.0f, -11.95f};
    m.spawn_yaw = st.yaw;
    // Yaw, pitch and velocity go along with the move, so a player who walks out keeps walking on
    // the other side.
    m.keep_motion = true;
    m.velocity = st.vel;
    m.pitch = st.pitch;
    pending_moves_.push_back(std::move(m));
    return true;
}

// ---- element dungeons and megadungeon depths ----

void RegionManager::walk_element_dungeon(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                         const CombatantState& st) {
    // Death is settled first and ends the visit, so a player who falls in the same tick as the
    // last guardian loses the run and is not paid for the clear.
    if (dead(st)) {
        dungeon_death(player_id, s, region);
        return;
    }
    // The clear is credited before either exit is looked at. Loot must be in the satchel before a
    // move that ends the run is queued, or a player leaving in that same tick would go without it.
    dungeon_guardians_slain(player_id, s, region, st);
    if (dungeon_throat_exit(player_id, s, region, st)) return;
    dungeon_exit_portal(player_id, s, region);
}

// Ends the run as a failure. The loss notice and the move out are sent for every player, while the
// death record and mercenary outcomes need a backed warrior.
void RegionManager::dungeon_death(uint64_t player_id, PlayerSession& s, ArenaSim& region) {
    LootNoticeMsg n = notice(s.region_id, s.satchel.chamber);
    n.spoils_lost = true;
    loot_notices.push_back(PlayerLootNotice{player_id, n});
    if (walk_backed(s)) {
        VeskSyncEvent e;
        e.idempotency_key = next_sync_key("dunfail", s.warrior_key);
        e.warrior_id = s.warrior_key;
        e.warrior_name = s.display_name;
        e.deaths = 1;
        e.mark_equipped_bloodied = true;
        sync_events.push_back(std::move(e));
        if (vesk_sync_enabled) {
            // One key is drawn for the whole wipe and each contract id is appended to it, so the
            // outcomes of several mercenaries stay distinct yet share a base.
            const std::string base = next_sync_key("mercwipe", s.warrior_key);
            for (const ArenaSim::MercenarySpec& m : region.export_player_mercenaries(player_id, true)) {
                // Mercenaries that do not pass as booked get no outcome request.
                if (!hub::booked_mercenary(m.merc_class, m.contract_id)) continue;
                MercLifecycleRequest r;
                r.kind = hub::MercLifecycleKind::Outcome;
                r.employer_warrior_key = s.warrior_key;
                r.contract_id = m.contract_id;
                r.delve_completed = false;
                r.boss_wiped = true;
                r.boss_name = region.arena == ArenaId::DungeonAether ? "Void Archon" : "Crypt Sentinel";
                r.outcome_key = base + ":" + m.contract_id;
                merc_lifecycle_requests.push_back(std::move(r));
            }
        }
    }
    // Queued last, though the order matters little here: the satchel is only read, and the move
    // itself waits for the tail of the tick.
    pending_moves_.push_back(end_run_move(player_id, s.satchel));
}

// Pays out the clear once no bot in the region is alive. The loot is built up in one notice,
// adjusted, added to the satchel and only then sent, so the satchel and the player's message
// agree.
void RegionManager::dungeon_guardians_slain(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                            const CombatantState& st) {
    DungeonSatchel& sat = s.satchel;
    // cleared_again is the latch that stops a second payout: the region stays empty of bots on
    // later ticks, and without it the reward would be added each time. It sits in the satchel, so
    // each player in the region is credited separately.
    if (sat.cleared_again != 0 || region.living_bot_count() != 0) return;
    sat.cleared_again = 1;
    region.set_shortcut_unlocked(true);
    LootNoticeMsg n = notice(s.region_id, sat.chamber);
    n.exit_unlocked = true;
    if (sat.quest_id == kWeaversCragQuest) {
        claim_quest_dungeon_reward(player_id, s, region, st, n);
    } else {
        const ElementReward& r = element_reward(region.arena);
        n.gold = r.gold;
        n.linen = r.linen;
        n.bone_dust = r.bone_dust;
        n.iron = r.iron;
        n.earth = r.earth;
        n.wind = r.wind;
        n.fire = r.fire;
        n.aether = r.aether;
        n.chart_name = r.chart;
        // A row without a relic leaves the satchel's relic fields untouched, so one found earlier
        // in the run is not overwritten.
        if (r.relic[0] != '\0') {
            n.relic_name = r.relic;
            sat.relic_name = r.relic;
            sat.relic_element = r.relic_element;
            sat.relic_mythic = r.mythic;
        }
        sat.run_kills = static_cast<uint16_t>(sat.run_kills + r.kills);
    }
    // Extra pay for a mine tunnel that was not cleared before. Gold is raised to at least 28 while
    // dust and iron are added on top: the earth row's 18 gold, 2 dust and 1 iron become 28, 6 and
    // 5, but the aether row's 55 gold stays 55.
    if (sat.mine_tunnel != 0 && sat.cleared == 0) {
        n.gold = std::max<uint16_t>(n.gold, 28);
        n.bone_dust = static_cast<uint16_t>(n.bone_dust + 4);
        n.iron = static_cast<uint16_t>(n.iron + 4);
    }
    // Must follow the mine bonus, so that the lever acts on the full amounts, and precede
    // add_notice_loot, so that the satchel receives the shifted ones.
    hub::shift_notice_loot(n, sat.blood_lever);
    if (sat.mine_tunnel != 0) report_cleared_stratum(s);
    raise_max_depth(s, sat.depth);
    hub::add_notice_loot(sat, n);
    // Has to be read before the next statement, which moves the notice away.
    if (!n.chart_name.empty()) sat.tier_text = n.chart_name;
    loot_notices.push_back(PlayerLootNotice{player_id, std::move(n)});
}

// Replaces the element table for the Weaver's Crag run: it pays the wallet, hands over two items,
// advances the quest goal and announces the kill. The caller's cleared_again latch keeps it from
// running twice in a run.
void RegionManager::claim_quest_dungeon_reward(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                               const CombatantState& st, LootNoticeMsg& n) {
    const QuestPackage& pkg = weavers_crag_quest_package();
    n.gold = pkg.reward_gold;
    n.bone_dust = pkg.reward_bone_dust;
    n.relic_name = pkg.rewards[0].name;
    // The sum is made in 64 bits and capped, so a nearly full wallet stops at UINT32_MAX instead
    // of wrapping round to a small number.
    s.wallet_gold = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{s.wallet_gold} + pkg.reward_gold, UINT32_MAX));
    // The package order is fixed: entry 0 is the weapon and entry 1 the hood, so the package must
    // hold at least two rewards in that order.
    const QuestPackageReward& weapon = pkg.rewards[0];
    const QuestPackageReward& hood = pkg.rewards[1];
    // The hood is worn in the armour slot its built-in definition names (the
    // head); the top bit marks the byte as a slot, not a bone.
    InventoryItem hood_def{};
    // Preset to the head before decoding, so the slot is still sensible if the decode leaves this
    // field alone.
    hood_def.targetBone = kArmorSlotHead;
    decode_builtin_item_def_id(hood.item_def_id, hood_def);
    const uint8_t hood_slot = static_cast<uint8_t>(hood_def.targetBone | kItemSlotByteFlag);
    const InventoryItem items[2] = {
        InventoryItem{weapon.category, weapon.kind, 0, 1, weapon.item_def_id, 1},
        InventoryItem{hood.category, hood.kind, hood_slot, 1, hood.item_def_id, 1},
    };
    // The vault keeps its cap: what finds no room waits in the delivery queue.
    for (const InventoryItem& item : items)
        if (!region.push_player_intake_item(player_id, item)) append_to_session_vault(s, &region, item);
    s.vault_resend = true;
    goals::GoalEvent e{};
    e.kind = kGoalEventBossSlain;
    e.target_a = kSkitterMawTarget;
    e.count = 1;
    e.actor = quest_actor_key(s.warrior_key, player_id);
    goals::Transitions changes;
    // The clock is signed, so it is held at 0 or above before the cast; a negative value would
    // otherwise turn into a huge time.
    s.goal_tracker.ingest_event(builtin_quest_goal_catalog(), e, static_cast<uint64_t>(std::max<long long>(step_now_, 0)),
                                changes);
    // Both syncs come after the goal tracker has taken in the kill, so that they can report the
    // advanced quest.
    enqueue_quest_sync_for_player(player_id, false);
    emit_quest_state_vesk_sync(s);
    RegionEvent done{};
    done.region_id = s.region_id;
    done.event.tick = region.tick;
    done.event.kind = CombatEventKind::TextNotice;
    done.event.actor_id = st.entity_id;
    done.event.pos = st.pos;
    done.event.detail = 5;
    done.event.value = 1.0f;
    done.event.text = "Skitter-Maw Slain! Claimed Weaver's Fang-Sabre & Venom-Silk Hood!";
    events.push_back(std::move(done));
}

// The cleared stratum is kept both on the loaded region and in the deed list. Both are raised to
// this run's stratum, and a request is queued only if it beats the higher of the two old values.
// With the region at 2, the deed at 3 and a run at 3, the region is raised to 3 and nothing is
// sent.
void RegionManager::report_cleared_stratum(const PlayerSession& s) {
    const DungeonSatchel& sat = s.satchel;
    const uint8_t stratum = std::max<uint8_t>(sat.entry_depth, 1);
    const uint64_t land = sat.return_region;
    std::string landmass_id, island_id, owner_key;
    uint8_t old = 0;
    // The home region may not be loaded; the deed entry below then supplies the landmass and owner
    // ids.
    if (ArenaSim* region = region_sim(land)) {
        landmass_id = region->landmass_id;
        island_id = region->island_id;
        owner_key = region->owner_warrior_id;
        old = region->cleared_stratum;
        region->cleared_stratum = std::max(region->cleared_stratum, stratum);
    }
    for (DeededLandmassEntry& d : deeded_landmasses) {
        if (d.region_id != land) continue;
        old = std::max(old, d.dungeon_cleared_stratum);
        d.dungeon_cleared_stratum = std::max(d.dungeon_cleared_stratum, stratum);
        if (landmass_id.empty()) landmass_id = d.landmass_id;
        if (owner_key.empty()) owner_key = d.owner_warrior_key;
        break;
    }
    if (stratum <= old) return;
    // Picks the first id that is known: landmass, then island, then owner. With none of them there
    // is nothing to address the request to.
    const std::string& unseal = !landmass_id.empty() ? landmass_id : !island_id.empty() ? island_id : owner_key;
    if (unseal.empty()) return;
    hub::LandmassDungeonUnsealSyncRequest r{};
    // unseal is a reference to one of the three strings moved away below, so the key has to be
    // built first. It holds only the land and the stratum, so the same clear always yields the
    // same key, whoever made it.
    r.idempotency_key = "stratum-clear-v1:" + unseal + ":s" + std::to_string(stratum);
    r.landmass_id = std::move(landmass_id);
    r.island_id = std::move(island_id);
    r.owner_warrior_id = std::move(owner_key);
    r.actor_warrior_id = s.warrior_key;
    r.cleared_stratum = stratum;
    bridge_queues.landmass_dungeon_unseals.push_back(std::move(r));
}

// Lets a player walk back up the entry throat and come out on the surface at the matching point.
// Only the first chamber and the cave, megadungeon and mine runs allow it, and not while an
// extraction is pending.
bool RegionManager::dungeon_throat_exit(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                        const CombatantState& st) {
    DungeonSatchel& sat = s.satchel;
    const bool may = sat.chamber == 1 || sat.hillside_cave != 0 || sat.megadungeon != 0 || sat.mine_tunnel != 0;
    if (!may || sat.extraction_pending != 0 || region.layout_active == 0) return false;
    float along = 0.0f, across = 0.0f;
    Vec3 offset{};
    // The projection gives the depth along the throat and the offset from its centre line; both
    // are used again for the spawn point. A depth of 4 lets the player out, a depth of 7 does not.
    if (!project_dogleg_throat(kDungeonThroatMouth, st.pos, along, across, &offset, kThroatWidth) ||
        along > kThroatExitDepth)
        return false;
    // The surface mouth the run came down through.
    const ArenaId ret_arena = static_cast<ArenaId>(sat.return_arena);
    Vec3 mouth;
    if (sat.mine_tunnel != 0) {
        mouth = ret_arena == ArenaId::GuildFortress ? kFortressTunnelMouth : kHomesteadTunnelMouth;
    } else if (sat.megadungeon != 0) {
        mouth = kPiratesCoveCaveMouthPos;
    } else {
        // A hillside cave's mouth is computed from seed and biome, so the island's own world seed
        // is needed to find it. The biome is the tier modulo 5, so tier 7 gives biome 2.
        IslandBiome biome = IslandBiome::Earth;
        uint64_t seed = kNoSeedFallback;
        if (ret_arena == ArenaId::BiomeIsland) {
            biome = static_cast<IslandBiome>(sat.tier % 5);
            if (const ArenaSim* back = region_sim(sat.return_region)) seed = back->world_seed();
        } else {
            biome = static_cast<IslandBiome>(0);
        }
        mouth = hillside_cave_mouth_pos(seed, biome);
    }
    // Loot is reported here, before the move that ends the run is queued, because the notice and
    // the spoils event are both filled from the satchel.
    if (sat.mine_tunnel != 0 && (sat.loot[0] != 0 || sat.loot[2] != 0 || sat.loot[3] != 0)) {
        LootNoticeMsg n = notice(s.region_id, sat.chamber);
        n.exit_unlocked = sat.cleared_again != 0;
        n.extracted = true;
        hub::fill_notice_loot(n, sat);
        loot_notices.push_back(PlayerLootNotice{player_id, std::move(n)});
        if (walk_backed(s))
            sync_events.push_back(
                hub::run_spoils_event(next_sync_key("isldun", s.warrior_key), s.warrior_key, s.display_name, sat));
    }
    PendingMove m = end_run_move(player_id, sat);
    // Overrides the return pose set by end_run_move: the player appears at the same depth and
    // offset in the surface throat, with view and velocity kept, so the walk goes on without a
    // jump.
    m.use_spawn = true;
    m.spawn_pos = throat_spawn_at(mouth, along, offset);
    m.spawn_yaw = st.yaw;
    m.keep_motion = true;
    m.velocity = st.vel;
    m.pitch = st.pitch;
    pending_moves_.push_back(std::move(m));
    return true;
}

}  // namespace tw
