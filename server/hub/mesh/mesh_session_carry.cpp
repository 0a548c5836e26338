// A player's session crossing pods with its warrior. The sending pod packs
// the session's durable parts into the offer (identity and backend binding,
// stores, classes, quests, outlaw standing, guild, ship cargo); the pod that
// takes the warrior in unpacks them into the player's new session and shows
// them to its region, so the player goes on as it was rather than as a
// stranger without a vault. The offer is a peer pod's bytes: every value is
// folded into its range here, as for any outside input.
#include <algorithm>
#include <cmath>

#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

static_assert(kMeshCarryVaultMax == hub::kSessionVaultCap, "the carried vault holds what a session's vault holds");

constexpr uint8_t kCarryLoadoutCount = 5;
constexpr uint8_t kCarryRaceCount = 2;
constexpr uint8_t kCarryCapsMask = 0x0F;

constexpr uint8_t kCarryChartTierCount = 4;
constexpr uint8_t kCarryBossKindCount = 3;
constexpr uint8_t kCarryDepthMax = 12;   // the deepest megadungeon floor a run records

MeshCarriedChart chart_out(const hub::ActiveSeaChartPin& p) {
    MeshCarriedChart c;
    c.active = p.active;
    c.tier = p.tier;
    c.island_q = p.island_q;
    c.island_r = p.island_r;
    c.unlock_seed = p.unlock_seed;
    c.chart_id = p.chart_id;
    c.expires_at = p.expires_at;
    c.raid = p.raid;
    c.boss_kind = p.boss_kind;
    c.max_players = p.max_players;
    c.guild_id = p.guild_id;
    return c;
}

hub::ActiveSeaChartPin chart_in(const MeshCarriedChart& c) {
    hub::ActiveSeaChartPin p;
    p.active = c.active != 0 ? 1 : 0;
    p.tier = c.tier < kCarryChartTierCount ? c.tier : 0;
    p.island_q = c.island_q;
    p.island_r = c.island_r;
    p.unlock_seed = c.unlock_seed;
    p.chart_id = c.chart_id;
    p.expires_at = c.expires_at;
    p.raid = c.raid != 0 ? 1 : 0;
    p.boss_kind = c.boss_kind < kCarryBossKindCount ? c.boss_kind : 0;
    p.max_players = c.max_players;
    p.guild_id = c.guild_id;
    return p;
}

}  // namespace

void RegionManager::mesh_carry_session_out(const PlayerSession& s, MeshSessionCarry& c) const {
    c.vesk_backed = s.vesk_backed;
    c.ticket_rejected = s.ticket_rejected;
    c.warrior_key = s.warrior_key;
    c.personal_crypt_region = s.personal_crypt_region;
    c.session_ticket = s.session_ticket;
    c.session_caps = s.session_caps;
    c.session_generation = s.session_generation;
    c.merc_generation = s.merc_generation;
    c.session_key = s.session_key;
    c.race = s.race;
    c.hydrated = s.hydrated;
    c.vault_loaded = s.vault_loaded;
    c.build_applied = s.build_applied;
    c.has_saved_build = s.has_saved_build;
    c.custom_build = s.custom_build;
    c.current_loadout = s.synced_loadout;
    c.crypt_fetch_started = s.crypt_fetch_started;
    // The answer to a read in flight comes back to this pod, which no longer
    // has the session: the pod taking the warrior in asks again.
    c.crypt_fetch_wanted = s.crypt_fetch_in_flight || s.crypt_refetch_countdown > 0.0f;
    c.crypt_fetch_attempts = s.crypt_fetch_attempts;
    c.deferred_build_pending = s.deferred_build_pending;
    c.deferred_build_warrior_key = s.deferred_build_warrior_key;
    c.deferred_loadout = s.deferred_loadout;
    c.deferred_saved_build = s.deferred_saved_build;
    c.vault = s.vault;
    c.vault_lock_mask = s.vault_lock_mask;
    c.intake_lock_mask = s.intake_lock_mask;
    c.backpack_lock_mask = s.backpack_lock_mask;
    c.bound_ossuary = s.bound_ossuary;
    c.mythic_cleanse_counter = s.mythic_cleanse_counter;
    c.unbound_custody = s.unbound_custody;
    c.custody_on_backend = s.custody_on_backend;
    c.delivery_queue = s.delivery_queue;
    c.armory_stands = s.armory_stands;
    c.custom_classes = s.custom_classes;
    c.class_slots = s.class_slots;
    c.active_class = s.active_class;
    c.class_revision = s.class_revision;
    c.class_shift_count = s.class_shift_count;
    c.owned_cosmetics = s.owned_cosmetics;
    c.owned_bling_mask = s.owned_bling_mask;
    c.vanity_crown = s.vanity.crownWireId;
    c.vanity_mantle = s.vanity.mantleWireId;
    c.vanity_bling = s.vanity.blingMask;
    c.vanity_hide_helm = s.vanity.hideHelmWhenSafe;
    c.first_rise_done = s.first_rise_done;
    c.starter_ship_granted = s.starter_ship_granted;
    c.quest_state_json = serialize_session_quest_state_json(s);
    c.outlaw_level = s.outlaw_level;
    c.outlaw_bounty = s.outlaw_bounty;
    c.outlaw_left_ms = 0;
    if (s.outlaw_level != kOutlawBrandNone && s.outlaw_expiry > 0.0) {
        // At least a millisecond: a brand about to end must not read as one
        // without a deadline, which the receiver would give the full term.
        const double left_ms = std::ceil((s.outlaw_expiry - hub_clock) * 1000.0);
        c.outlaw_left_ms = left_ms >= 1.0 ? static_cast<uint64_t>(std::min(left_ms, 1.0e15)) : 1;
    }
    c.outlaw_cleared = s.outlaw_level == kOutlawBrandNone && s.outlaw_cleared_at >= 0.0;
    c.guild_key = s.guild_id;
    c.guild_tag = s.guild_tag;
    c.guild_officer = s.guild_officer;
    c.guild_rank = s.guild_rank;
    c.stored_crates = s.stored_crates;
    c.stored_special_crates = s.stored_special_crates;
    c.stored_ship_flag = s.stored_ship_flag;
    c.pending_extra_crates = s.pending_extra_crates;
    c.carried_plunder_crates = s.carried_plunder_crates;
    c.plunder_load = s.plunder_load;
    c.chart_pin = chart_out(s.sea_chart_pin);
    for (const hub::ActiveSeaChartPin& h : s.held_charts) c.held_charts.push_back(chart_out(h));
    for (const VeskSyncEvent::RegionalRelicPickup& r : s.relic_pickups)
        c.relic_pickups.push_back(MeshCarriedRelicPickup{r.region, r.before_ms});
    c.megadungeon_max_depth = s.megadungeon_max_depth;
    c.megadungeon_depth = s.megadungeon_depth;
    c.blood_lever = s.blood_lever;
}

void RegionManager::mesh_take_carried_session(PlayerSession& s, const MeshSessionCarry& c, ArenaSim& region) {
    const uint64_t player = s.player_id;
    // 1. Identity and backend binding.
    s.vesk_backed = c.vesk_backed;
    s.ticket_rejected = c.ticket_rejected;
    s.warrior_key = c.warrior_key;
    s.personal_crypt_region = c.personal_crypt_region;
    s.session_ticket = c.session_ticket;
    s.session_caps = c.session_caps & kCarryCapsMask;
    s.session_generation = c.session_generation;
    s.merc_generation = c.merc_generation;
    s.session_key = c.session_key;
    s.race = c.race < kCarryRaceCount ? c.race : 0;
    // 2. Where the backend's stored state stands; a read the sender was
    // waiting for is asked again from here on the next tick.
    s.hydrated = c.hydrated;
    s.vault_loaded = c.vault_loaded;
    s.build_applied = c.build_applied;
    s.has_saved_build = c.has_saved_build;
    s.custom_build = c.custom_build;
    s.synced_loadout = static_cast<uint8_t>(c.current_loadout % kCarryLoadoutCount);
    s.crypt_fetch_started = c.crypt_fetch_started;
    s.crypt_fetch_attempts = c.crypt_fetch_attempts;
    s.crypt_fetch_in_flight = false;
    s.crypt_fetch_wait = 0.0f;
    s.crypt_refetch_countdown = c.crypt_fetch_wanted ? hub::kBuildSyncTickS : 0.0f;
    s.deferred_build_pending = c.deferred_build_pending;
    s.deferred_build_warrior_key = c.deferred_build_warrior_key;
    s.deferred_loadout = static_cast<uint8_t>(c.deferred_loadout % kCarryLoadoutCount);
    s.deferred_saved_build = c.deferred_saved_build;
    // 3. Stores, as they were.
    s.vault = c.vault;
    s.vault_lock_mask = c.vault_lock_mask;
    s.intake_lock_mask = c.intake_lock_mask;
    s.backpack_lock_mask = c.backpack_lock_mask;
    s.bound_ossuary = c.bound_ossuary;
    s.mythic_cleanse_counter = c.mythic_cleanse_counter;
    s.unbound_custody = c.unbound_custody;
    s.custody_on_backend = c.custody_on_backend;
    s.delivery_queue = c.delivery_queue;
    s.vault_resend = true;
    // 4. Stands and classes; the field sack repaired for the classes it names.
    s.armory_stands = c.armory_stands;
    s.custom_classes = c.custom_classes;
    s.class_slots = c.class_slots;
    sanitize_session_field_sack(s.class_slots, s.custom_classes.size());
    s.active_class = c.active_class < s.custom_classes.size() ? c.active_class : 0;
    s.class_revision = c.class_revision;
    s.class_shift_count = c.class_shift_count;
    s.class_resend_countdown = 3;
    // 5. Cosmetics and milestones.
    s.owned_cosmetics = c.owned_cosmetics & kOwnedCrownsMask;
    s.owned_bling_mask = c.owned_bling_mask & kOwnedBlingMask;
    VanityLoadout worn{};
    worn.crownWireId = c.vanity_crown;
    worn.mantleWireId = c.vanity_mantle;
    worn.blingMask = c.vanity_bling;
    worn.hideHelmWhenSafe = c.vanity_hide_helm;
    s.vanity = owned_vanity(worn, s.owned_cosmetics, s.owned_bling_mask);
    s.first_rise_done = c.first_rise_done;
    s.starter_ship_granted = c.starter_ship_granted;
    // 6. Ship cargo kept while away from the ocean.
    s.stored_crates = c.stored_crates;
    s.stored_special_crates = c.stored_special_crates;
    s.stored_ship_flag = c.stored_ship_flag;
    s.pending_extra_crates = c.pending_extra_crates;
    s.carried_plunder_crates = c.carried_plunder_crates;
    s.plunder_load = c.plunder_load;
    // 7. Sea charts, relics on their way in, depth reached.
    s.sea_chart_pin = chart_in(c.chart_pin);
    s.held_charts.clear();
    for (const MeshCarriedChart& h : c.held_charts) s.held_charts.push_back(chart_in(h));
    s.relic_pickups.clear();
    for (const MeshCarriedRelicPickup& r : c.relic_pickups)
        s.relic_pickups.push_back(VeskSyncEvent::RegionalRelicPickup{r.region, r.before_ms});
    s.megadungeon_max_depth = std::clamp<uint8_t>(c.megadungeon_max_depth, 1, kCarryDepthMax);
    s.megadungeon_depth = std::clamp<uint8_t>(c.megadungeon_depth, 1, kCarryDepthMax);
    s.blood_lever = c.blood_lever != 0 ? 1 : 0;
    // 8. Quests: the document the backend stores; one that does not read
    // leaves the tracker as it is.
    if (!c.quest_state_json.empty() && apply_hydrated_quest_state_json(s, c.quest_state_json))
        enqueue_quest_sync_for_player(player, false);
    // 9. The region shows the player as the session now names it.
    region.set_player_identity(player, s.display_name, s.loadout);
    region.set_player_race(player, s.race);
    region.set_player_tomb_eligibility(player, s.vesk_backed && !s.warrior_key.empty());
    region.set_player_hearth_bind(player, s.hearth_bind);
    region.set_player_vanity(player, s.vanity);
    region.sync_player_custom_classes(player, s.custom_classes, s.class_slots, s.active_class, true);
    if (s.sea_chart_pin.active != 0) {
        const hub::ActiveSeaChartPin& p = s.sea_chart_pin;
        region.set_player_chart_pin(player, true, p.tier, p.island_q, p.island_r);
    }
    // 10. Guild and outlaw standing, through the setters that also tell the region.
    set_player_guild_context(player, c.guild_key, s.guild_id_hash, c.guild_tag,
                             std::min<uint8_t>(c.guild_rank, kGuildRankMember));
    s.guild_officer = s.guild_officer && c.guild_officer;
    const uint8_t brand = c.outlaw_level != kOutlawBrandNone ? kOutlawBranded : kOutlawBrandNone;
    set_player_outlaw(s.player_id, brand, brand != kOutlawBrandNone ? c.outlaw_bounty : 0,
                      std::max<uint64_t>(c.outlaw_left_ms, 1), false);
    if (brand == kOutlawBrandNone) s.outlaw_cleared_at = c.outlaw_cleared ? hub_clock : -1.0;
}

}  // namespace tw
