// The later drains of one region in the region loop: first rise, harvests,
// the region's loot notices, relic tomb claims, island law (trap triggers,
// crimes, outlaw deaths), starter-mine breaches, the fortress siege window
// and fortress plunder. Each queue is taken whole, so none of them grows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

// Matched for equality in drain_first_rise, so any other stage, higher or lower, does not count as
// completed.
constexpr uint8_t kFirstRiseCompleted = 5;
constexpr uint8_t kCrimeArson = 2;
constexpr uint32_t kCrimeBountyGold = 200;
constexpr double kOutlawBrandS = 1800.0;
constexpr uint32_t kOutlawRosterNow = 360;
// Share of a settled total that is paid on. The remaining fifth is credited to nobody: a total of
// 250 pays 200.
constexpr uint32_t kSettlementSharePct = 80;
// A personal island's record is compared with its last save this often (ticks).
constexpr uint64_t kIslandSaveCheckTicks = 120;
constexpr uint8_t kCratesMax = 255;

// The gate for everything sent to the backend here. A session that fails it still gets its
// notices, brand and purse changes in memory, but queues no sync record of its own.
bool backed_warrior(const RegionManager::PlayerSession& s) { return s.vesk_backed && !s.warrior_key.empty(); }

// Fills only the key and the warrior's identity; the caller adds what happened. The key decides
// how repeats look: next_sync_key is asked for a key per event, while a key built from the warrior
// alone stays the same each time.
VeskSyncEvent warrior_event(std::string key, const RegionManager::PlayerSession& s) {
    VeskSyncEvent e{};
    e.idempotency_key = std::move(key);
    e.warrior_id = s.warrior_key;
    e.warrior_name = s.display_name;
    return e;
}

}  // namespace

// What one harvest of a kind reports; `n` is the record's amount (kinds 7 and 12).
LootNoticeMsg harvest_reward(uint8_t kind, int32_t amount) {
    // A zero or negative amount counts as 1, so a timber or cut stone harvest never reports
    // nothing, and the upper bound keeps the cast to 16 bits from wrapping.
    const uint16_t n = static_cast<uint16_t>(std::clamp<int32_t>(amount, 1, 65535));
    LootNoticeMsg m{};
    // The gold of every kind that does not set its own, unknown kinds included. Kind 12 with an
    // amount of 3 gives 4 gold, 1 earth and 3 cut stone; kind 3 replaces the 4 with 10.
    m.gold = 4;
    switch (kind) {
        case 0: m.linen = 2; break;
        case 1: m.gold = 6; m.iron = 2; break;
        case 2: m.bone_dust = 2; break;
        case 3: m.gold = 10; m.earth = 2; break;
        case 4: m.gold = 10; m.wind = 2; break;
        case 5: m.gold = 12; m.fire = 2; break;
        case 6: m.gold = 16; m.aether = 2; break;
        case 7: m.timber = n; break;
        case 8: m.fire = 1; break;
        case 9: m.linen = 1; break;
        case 10: m.gold = 5; m.linen = 1; break;
        case 11: m.gold = 6; m.bone_dust = 1; break;
        case 12: m.earth = 1; m.cut_stone = n; break;
        default: break;
    }
    return m;
}

// Polls state rather than draining a queue: each session standing in this region is looked at on
// each call until its combatant shows the completed stage. The session flag stops a second report,
// and the key holds only the warrior, so a later session of the same warrior would send the same
// key.
void RegionManager::drain_first_rise(uint64_t region_id, const ArenaSim& region) {
    for (auto& [player_id, s] : sessions) {
        // A session that is not hydrated yet is passed over without setting its flag, so a later
        // call looks at it again.
        if (s.region_id != region_id || !backed_warrior(s) || s.first_rise_done || !s.hydrated) continue;
        const CombatantState* st = region.find_player_combatant(player_id);
        if (st == nullptr || sf::first_rise_stage(*st) != kFirstRiseCompleted) continue;
        s.first_rise_done = true;
        VeskSyncEvent e = warrior_event("first-rise:" + s.warrior_key, s);
        e.first_rise_completed = true;
        sync_events.push_back(std::move(e));
    }
}

// Takes three queues in turn: harvests, loot notices and tomb claims. A record whose player has no
// session is dropped, since its queue has already been emptied. The player's notice is queued with
// or without a backend; only the sync event depends on backed_warrior.
void RegionManager::drain_harvests_and_notices(uint64_t region_id, ArenaSim& region) {
    for (const ArenaSim::ResourceHarvestEvent& h : region.drain_harvests()) {
        const PlayerSession* s = find_session(h.player_id);
        if (s == nullptr) continue;
        LootNoticeMsg m = harvest_reward(h.resource_kind, h.amount);
        m.region_id = region_id;
        if (backed_warrior(*s)) {
            VeskSyncEvent e = warrior_event(next_sync_key("harvest", s->warrior_key), *s);
            e.gold = m.gold;
            e.linen = m.linen;
            e.bone_dust = m.bone_dust;
            e.iron = m.iron;
            e.earth = m.earth;
            e.wind = m.wind;
            e.fire = m.fire;
            e.aether = m.aether;
            sync_events.push_back(std::move(e));
        }
        // The message is moved away here, so the sync event above has to copy its amounts first.
        loot_notices.push_back(PlayerLootNotice{h.player_id, std::move(m)});
    }
    for (auto& [player_id, notice] : region.drain_loot_notices()) {
        PlayerSession* s = find_session(player_id);
        if (s == nullptr) continue;
        notice.region_id = region_id;
        // Added in 64 bits and then capped, so a full purse stays full instead of wrapping:
        // 4294967290 plus 10 gives 4294967295.
        s->wallet_gold = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{s->wallet_gold} + notice.gold, UINT32_MAX));
        // The region keeps its own figure for the purse, which must follow the session's after
        // each change made here.
        region.set_player_wallet_gold(player_id, s->wallet_gold);
        // A notice without gold still reaches the player but has nothing to credit, so it makes no
        // event.
        if (backed_warrior(*s) && notice.gold != 0) {
            VeskSyncEvent e = warrior_event(next_sync_key("turnin", s->warrior_key), *s);
            e.gold = notice.gold;
            sync_events.push_back(std::move(e));
        }
        loot_notices.push_back(PlayerLootNotice{player_id, std::move(notice)});
    }
    for (const ArenaSim::RelicTombClaimEvent& c : region.drain_tomb_claims()) {
        const PlayerSession* s = find_session(c.player_id);
        if (s == nullptr) continue;
        LootNoticeMsg m{};
        m.region_id = region_id;
        m.relic_name = c.b + " #0";
        // The limit covers the suffix too: a 62-byte name grows to 65 bytes with it and loses the
        // last one.
        if (m.relic_name.size() > 64) m.relic_name.resize(64);
        loot_notices.push_back(PlayerLootNotice{c.player_id, std::move(m)});
        if (backed_warrior(*s)) {
            VeskSyncEvent e = warrior_event(next_sync_key("tomb", s->warrior_key), *s);
            e.relic_tomb_id = c.a;
            sync_events.push_back(std::move(e));
        }
    }
}

// Hands out a reference into the region itself, so it must not outlive that region. The key is
// empty when the region has no owner warrior, and callers test for that.
const std::string& RegionManager::region_owner_key(uint64_t, const ArenaSim& region) const {
    return region.owner_warrior_id;
}

// Returns true when the outlaw roster may have changed. Crimes are handled before deaths and skull
// turn-ins, so a bounty raised in this call is already on the session when a settlement further
// down collects it.
bool RegionManager::drain_island_law(uint64_t region_id, ArenaSim& region) {
    bool roster = false;
    // Trap triggers, of personal islands only.
    if (region.arena == ArenaId::PersonalIsland) {
        // Taken before the sandbox and owner checks, so the queue empties even when nothing is
        // going to be reported.
        const auto triggers = region.drain_personal_island_trap_triggers();
        const std::string& owner_key = region_owner_key(region_id, region);
        if (!local_sandbox && !owner_key.empty()) {
            for (const ArenaSim::PersonalIslandTrapTriggerEvent& t : triggers) {
                hub::PersonalIslandTrapTriggerSyncRequest r{};
                r.idempotency_key = next_sync_key("trap-trig", owner_key);
                r.island_id = owner_key;
                r.trap_id = t.backend_id;
                r.trap_kind = t.kind;
                r.position = t.position;
                bridge_queues.personal_island_trap_triggers.push_back(std::move(r));
            }
        }
        // The island's record is saved when it has changed, looked at every few seconds.
        if (region.tick % kIslandSaveCheckTicks == 0) save_personal_island(region_id, region, std::string(), 0);
    } else {
        region.drain_personal_island_trap_triggers();  // only islands have traps that answer to an owner
    }
    // Island crimes: the offender is branded (again).
    for (const ArenaSim::PersonalIslandCrimeEvent& c : region.drain_island_crimes()) {
        // Damage without a known offender, or done by the owner to their own island, is no crime.
        if (c.player_id == 0 || c.player_id == c.owner_id) continue;
        PlayerSession* s = find_session(c.player_id);
        if (s == nullptr) continue;
        // Read before the level is set below. Only the step from lawful to outlaw announces a
        // branding; a repeat crime raises the bounty and restarts the expiry without another
        // event.
        const bool was_outlaw = s->outlaw_level != 0;
        s->outlaw_level = 1;
        // Each crime adds the same amount, so a bounty of 400 becomes 600. The sync request below
        // carries the 200 of this crime as its fine, not the new total.
        s->outlaw_bounty = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{s->outlaw_bounty} + kCrimeBountyGold, UINT32_MAX));
        s->outlaw_cleared_at = -1.0;
        s->outlaw_expiry = hub_clock + kOutlawBrandS;
        // The offender may have moved on since the crime, so the state goes to the region the
        // session is in now, not to the one being drained.
        if (ArenaSim* at = region_sim(s->region_id)) at->set_player_outlaw_state(c.player_id, 1, s->outlaw_bounty);
        outlaw_roster_counter = kOutlawRosterNow;
        roster = true;
        if (!was_outlaw) {
            RegionEvent e{};
            e.region_id = region_id;
            e.event.tick = region.tick;
            e.event.kind = CombatEventKind::OutlawBranded;
            e.event.actor_id = s->entity_id;
            e.event.pos = c.position;
            e.event.value = static_cast<float>(s->outlaw_bounty);
            e.event.text = s->display_name.substr(0, kCombatEventTextMax);
            events.push_back(std::move(e));
        }
        if (backed_warrior(*s)) {
            hub::OutlawSyncRequest r{};
            r.kind = static_cast<uint8_t>(hub::OutlawSyncKind::Brand);
            r.idempotency_key = next_sync_key("outlaw-brand", s->warrior_key);
            r.warrior_id = s->warrior_key;
            // Every kind other than arson is reported as an attack.
            r.brand_reason = c.kind == kCrimeArson ? "personal_island_arson" : "personal_island_attack";
            r.fine_gold = kCrimeBountyGold;
            r.x = c.position.x;
            r.z = c.position.z;
            bridge_queues.outlaw_sync_requests.push_back(std::move(r));
        }
    }
    // Outlaw deaths: only a death on an island settles here; elsewhere the
    // bloodied cache is claimed like a skull.
    for (const ArenaSim::OutlawDeathEvent& d : region.drain_outlaw_deaths()) {
        if (!d.on_personal_island) continue;
        // The owner's key comes from the island itself when this region is that owner's, otherwise
        // from the owner's session. It stays empty when neither has one, and the settlement still
        // runs.
        std::string owner_key;
        if (region.arena == ArenaId::PersonalIsland && region.personal_island.owner_id == d.island_owner_id) {
            owner_key = region_owner_key(region_id, region);
        }
        if (owner_key.empty()) {
            if (const PlayerSession* o = find_session(d.island_owner_id)) owner_key = o->warrior_key;
        }
        // The destroyed gear's value goes in as the extra that counts against the bounty on top of
        // the outlaw's own gold.
        OutlawSettlement st{d.victim_player_id, d.other_player_id, d.gear_value_gold, true, d.island_owner_id,
                            owner_key, d.gear_bloodied};
        // The compound assignment always evaluates its right side. Written with a short-circuiting
        // or, every settlement after the first successful one would be skipped.
        roster |= settle_outlaw(st);
    }
    // Skull turn-ins at the magistrate: the skull's worth settles its outlaw.
    for (const ArenaSim::BrandedSkullTurnInEvent& k : region.drain_skull_turnins()) {
        // The player who brings the skull is the collector. No island takes part and no gear is
        // marked bloodied.
        OutlawSettlement st{k.outlaw_id, k.player_id, k.value_gold, false, 0, std::string(), false};
        roster |= settle_outlaw(st);
    }
    return roster;
}

// Settles a bounty from the outlaw's purse plus the extra value, pays a share on and reports it.
// With a bounty of 500, a purse of 300 and an extra of 100, the purse gives 300, the total is 400,
// a bounty of 100 remains and the outlaw stays branded.
bool RegionManager::settle_outlaw(const OutlawSettlement& o) {
    PlayerSession* s = find_session(o.outlaw);
    // Also stops duplicates: once a settlement has cleared the outlaw, a further record in the
    // same drain takes and pays nothing.
    if (s == nullptr || s->outlaw_level == 0) return false;
    ArenaSim* at = region_sim(s->region_id);
    if (o.mark_bloodied && backed_warrior(*s) && at != nullptr) {
        if (const CombatantState* st = at->find_player_combatant(o.outlaw)) {
            emit_vault_and_armory_sync(*s, st, true, st->custom_class == 0);
        }
    }
    // Bounded by both bounty and purse, so neither the subtraction below can wrap nor more than
    // the bounty be taken from the purse.
    const uint32_t taken = std::min(s->outlaw_bounty, s->wallet_gold);
    s->wallet_gold -= taken;
    const uint64_t total = uint64_t{taken} + o.extra;
    if (total != 0) {
        // The extra is not capped by the bounty, so the total can exceed it. Testing this first
        // keeps the unsigned subtraction from wrapping.
        const bool covered = s->outlaw_bounty <= total;
        s->outlaw_bounty = covered ? 0 : static_cast<uint32_t>(s->outlaw_bounty - total);
        if (covered) s->outlaw_level = 0;
        if (at != nullptr) at->set_player_outlaw_state(o.outlaw, s->outlaw_level, s->outlaw_bounty);
        // Taken from the whole total, including what exceeds the bounty: a bounty of 500 settled
        // by 550 pays 440. The 64-bit product cannot overflow at these sizes, and fractions are
        // dropped.
        const uint64_t share = total * kSettlementSharePct / 100;
        ArenaSim* island = o.to_island && o.island_owner != 0 ? region_sim(personal_island_region_id(o.island_owner))
                                                              : nullptr;
        // An island settlement pays the island's vault and only that: when the
        // island is not hosted now the share is credited to nobody (no purse
        // stands in for the vault). Any other settlement pays the collector.
        if (o.to_island && o.island_owner != 0) {
            if (island != nullptr) {
                island->credit_personal_island_vault(static_cast<uint32_t>(std::min<uint64_t>(share, UINT32_MAX)),
                                                     false);
            }
        } else if (PlayerSession* payee = find_session(o.collector)) {
            payee->wallet_gold = static_cast<uint32_t>(std::min<uint64_t>(payee->wallet_gold + share, UINT32_MAX));
        }
    }
    // Independent of the total, so a settlement that moved no gold is still reported as long as a
    // collector key can be found.
    if (backed_warrior(*s)) {
        const PlayerSession* c = find_session(o.collector);
        std::string collector_key = c != nullptr ? c->warrior_key : std::string();
        // An island's owner stands in as collector only for island settlements; a skull turn-in
        // without a collector key sends nothing.
        if (collector_key.empty() && o.to_island) collector_key = o.island_owner_key;
        if (!collector_key.empty()) {
            hub::OutlawSyncRequest r{};
            r.kind = static_cast<uint8_t>(hub::OutlawSyncKind::Settlement);
            r.idempotency_key = next_sync_key("outlaw-settle", s->warrior_key);
            r.warrior_id = s->warrior_key;
            r.hunter_warrior_id = std::move(collector_key);
            r.collection_mode = o.to_island ? "honeypot_island_vault" : "magistrate_turnin";
            // Only the extra is given here; the gold taken from the purse is not included.
            r.destroyed_gear_value_gold = o.extra;
            r.island_owner_warrior_id = o.island_owner_key;
            bridge_queues.outlaw_sync_requests.push_back(std::move(r));
        }
    }
    // A backed warrior counts as a change even when the total was 0 and the bounty stayed as it
    // was.
    return backed_warrior(*s) || total != 0;
}

// Completes each breach from the region's deed, then asks the backend to unseal the dungeon. The
// key is built from the land alone, so repeated breaches of the same land carry the same key.
void RegionManager::drain_mine_breaches(uint64_t region_id, ArenaSim& region) {
    for (ArenaSim::StarterMineBreachEvent& b : region.drain_starter_mine_breaches()) {
        auto deed = std::find_if(deeded_landmasses.begin(), deeded_landmasses.end(),
                                 [region_id](const DeededLandmassEntry& d) { return d.region_id == region_id; });
        if (deed != deeded_landmasses.end()) {
            // The deed only fills gaps; ids the event brought with it win.
            if (b.landmass_id.empty()) b.landmass_id = deed->landmass_id;
            if (b.owner_warrior_key.empty()) b.owner_warrior_key = deed->owner_warrior_key;
        }
        const PlayerSession* actor = find_session(b.player_id);
        // The first id present names the land: landmass, island, owner, then the region's number.
        // It is copied out here because the moves below empty the event's strings.
        const std::string unseal_id = !b.landmass_id.empty()        ? b.landmass_id
                                      : !b.island_id.empty()        ? b.island_id
                                      : !b.owner_warrior_key.empty() ? b.owner_warrior_key
                                                                     : std::to_string(region_id);
        hub::LandmassDungeonUnsealSyncRequest r{};
        r.idempotency_key = "breach-v1:" + unseal_id;
        r.landmass_id = std::move(b.landmass_id);
        r.island_id = std::move(b.island_id);
        r.owner_warrior_id = std::move(b.owner_warrior_key);
        // A breach by a player without a session is still sent, with no actor named.
        r.actor_warrior_id = actor != nullptr ? actor->warrior_key : std::string();
        r.cleared_stratum = region.cleared_stratum;
        bridge_queues.landmass_dungeon_unseals.push_back(std::move(r));
    }
}

// Brings the fortress in line with the siege clock on each call. The capture is reset once on
// entering a new window, not on every step within it: with last id 7 and window 8 open, the first
// step stores 8 and resets, and the next finds them equal.
void RegionManager::step_siege_window(uint64_t region_id, ArenaSim& region, long long now) {
    if (region.arena != ArenaId::GuildFortress) return;
    auto it = guild_fortresses.find(region_id);
    if (it == guild_fortresses.end()) return;
    GuildFortressState& f = it->second;
    const bool open = hub::is_siege_window_open_now(siege_settings, f, now);
    const int64_t window = hub::current_siege_window_id(siege_settings, f, now);
    // A declared war lapses only after its end has passed and the window is closed, so an open
    // siege keeps its declaration. An end of 0 never lapses here.
    if (!open && f.war_window_end > 0 && now > f.war_window_end) f.war_declared = 0;
    if (open && window != 0 && static_cast<uint64_t>(window) != f.last_window_id) {
        f.last_window_id = static_cast<uint64_t>(window);
        auto mark = siege_window_marks.find(region_id);
        // drain_fortress_plunders leaves this mark. If the fortress was already plundered in this
        // window, the capture is left alone even though the window looks new to the fortress
        // record.
        if (mark == siege_window_marks.end() || mark->second != f.last_window_id) {
            region.reset_fortress_siege_capture();
        }
    }
    region.fortress.siege_active = open ? 1 : 0;
}

// Each plunder marks the window for step_siege_window, updates the crates the player carries and
// reports the raid. Without a fortress record the crates still count, but no mark or request is
// made.
void RegionManager::drain_fortress_plunders(uint64_t region_id, ArenaSim& region, long long now) {
    if (region.arena != ArenaId::GuildFortress) return;
    auto it = guild_fortresses.find(region_id);
    GuildFortressState* f = it != guild_fortresses.end() ? &it->second : nullptr;
    for (const ArenaSim::FortressPlunderEvent& p : region.drain_fortress_plunders()) {
        if (f != nullptr) {
            // Set before the session lookup, so the window is marked even when the plunderer has
            // already gone.
            siege_window_marks[region_id] = static_cast<uint64_t>(hub::current_siege_window_id(siege_settings, *f, now));
        }
        PlayerSession* s = find_session(p.player_id);
        if (s == nullptr) continue;
        if (const ArenaSim::CombatantSlot* slot = region.find_player_slot(p.player_id)) {
            // The combatant's own count is copied, not added to, so several plunders in one drain
            // are not counted twice. The sum below is used only when the player has no slot here.
            s->carried_plunder_crates = cf::carried_cargo(slot->state);
        } else {
            // Capped to fit the 8-bit field: 250 carried plus 10 gives 255, where a plain cast
            // would leave 4.
            s->carried_plunder_crates = static_cast<uint8_t>(std::min<uint32_t>(s->carried_plunder_crates + p.crates, kCratesMax));
        }
        if (f != nullptr && !f->guild_id.empty() && backed_warrior(*s)) {
            hub::SiegePlunderRequest r{};
            r.idempotency_key = next_sync_key("siege", f->guild_id);
            r.defender_guild_id = f->guild_id;
            r.attacker_guild_id = s->guild_id;
            r.attacker_warrior_key = s->warrior_key;
            bridge_queues.siege_plunder_requests.push_back(std::move(r));
        }
    }
}

// Built afresh from the sessions. When there are more outlaws than places, the lowest player ids
// get them.
void RegionManager::rebuild_outlaw_roster() {
    outlaw_roster.clear();
    // Player id order, so that which outlaws fill the 24 places never depends on the map.
    outlaw_ids_.clear();
    for (const auto& [player_id, s] : sessions) {
        if (s.outlaw_level != 0) outlaw_ids_.push_back(player_id);
    }
    std::sort(outlaw_ids_.begin(), outlaw_ids_.end());
    for (uint64_t player_id : outlaw_ids_) {
        if (outlaw_roster.size() >= kOutlawRosterMax) break;
        const PlayerSession& s = sessions.at(player_id);
        const ArenaSim* region = region_sim(s.region_id);
        const CombatantState* st = region != nullptr ? region->find_player_combatant(player_id) : nullptr;
        // An outlaw without a combatant has no position to show and uses up no place. Passing this
        // check also proves the region is not null for the lines below.
        if (st == nullptr) continue;
        OutlawPingNet e{};
        e.player_id = player_id;
        e.pos = region->combatant_world_pos(*st);
        e.bounty_gold = s.outlaw_bounty;
        e.at_sea = region->arena == ArenaId::OpenOcean ? 1 : 0;
        // Cuts a long name to the field and always ends it with a zero byte.
        std::snprintf(e.name, sizeof e.name, "%s", s.display_name.c_str());
        outlaw_roster.push_back(e);
    }
}

}  // namespace tw
