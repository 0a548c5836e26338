// Raids, the sky beacon and the raid-and-fortress actions: opening or entering
// a chart raid, admitting allies to sealed raids, joining one from the sea,
// the server-wide sky-beacon raid, and the client's action message (allies,
// crypt fetch, beacon, fortress visit, gate repair, sealed raid).
#include <algorithm>
#include <cmath>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/run_spoils.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Decides who may land at a raid or fortress, and builds the region they land in when it does not
// exist yet. Client actions enter through handle_raid_fortress_action, which either calls an entry
// method directly or queues a request whose answer returns later through an apply method. Raids
// share raid_sanctums, keyed by region id: the record is stored right after its region is built,
// enter_raid turns it into the player's satchel, and walk_raid_sanctum settles that satchel on
// death or at the exit. Fortresses keep their state in guild_fortresses, where siege windows
// decide when capture progress starts over.
constexpr uint8_t kSealedMinPlayers = 10, kSealedMaxPlayers = 20, kOpenRaidPlayers = 64;
constexpr float kReachM = 22.0f;               // a ship this close to a place may land there
// Used by stock_boss when the region has no active layout with mob spawn points to take a boss
// position from.
constexpr Vec3 kBossFallback{0.0f, 0.05f, -19.0f};
// The three seed fallbacks replace a hash that comes out as 0, so a generated region is never
// asked for with seed 0.
constexpr uint64_t kRaidSeedFallback = 0x7A105001ull;
constexpr uint64_t kBeaconSeedFallback = 0x5B0C0001ull;
constexpr uint64_t kFortSeedFallback = 0xF0270001ull;
// Current and maximum gate strength for a fortress entered without the backend; otherwise both
// figures come from the lookup answer.
constexpr uint16_t kDefaultGateHp = 500;
constexpr uint8_t kFortressTechStage = 4;
constexpr uint16_t kFortressMineIron = 25;
// Ally admissions: per raid at most this many named players and keys, and
// per owner at most one call in this many hub seconds.
constexpr size_t kRaidAllyCap = 64;
constexpr double kAllyCallSpacingS = 0.25;

// Kinds other than 1 and 2 fall to the default name. The text labels the spawned boss and also
// travels in the beacon's ocean event.
const char* boss_name(uint8_t kind) {
    switch (kind) {
        case 1: return "7-Headed Bone Hydra";
        case 2: return "The Lich-Emperor";
        default: return "Talos, Bronze Colossus";
    }
}

// The ocean-space point of a chart cell.
Vec3 chart_point(int32_t q, int32_t r) { return seachart_island_pos(q, r); }

// Height is left out, so a ship's y never counts against the landing reach.
float xz_distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The player's ship at sea when it may land: present and not under wind warp.
const ArenaSim::ShipSlot* landing_ship(const RegionManager& hub, uint64_t player) {
    const RegionManager::PlayerSession* s = hub.find_session(player);
    const ArenaSim* ocean = hub.region_sim(kOceanRegionId);
    // The session itself must be in the ocean: a player already ashore gets null even if a ship of
    // theirs is still found at sea.
    if (s == nullptr || ocean == nullptr || s->region_id != kOceanRegionId) return nullptr;
    const ArenaSim::ShipSlot* ship = ocean->find_player_ship(player);
    if (ship == nullptr || ship->net.sail_state == kWindWarpSail) return nullptr;
    return ship;
}

// Any single ground is enough: opener, owner key, named player, named key, guild, or a pinned
// chart with the raid's chart id. The empty and zero tests matter, because without them a player
// with no key or guild would match a record that has none either.
bool admits(const RegionManager::RaidSanctumState& r, uint64_t player, const RegionManager::PlayerSession& s) {
    if (r.owner_player_id == player) return true;
    if (!r.owner_key.empty() && r.owner_key == s.warrior_key) return true;
    if (r.allowed_players.count(player) != 0) return true;
    if (!s.warrior_key.empty() && r.allowed_keys.count(s.warrior_key) != 0) return true;
    if (r.guild_id != 0 && r.guild_id == s.guild_id_hash) return true;
    // The pin must be active as well as matching, so a chart id left in an inactive pin admits
    // nobody.
    return !r.chart_id.empty() && s.sea_chart_pin.active != 0 && s.sea_chart_pin.chart_id == r.chart_id;
}

// Builds a fresh run from the raid's record, so nothing from an earlier satchel carries over. The
// return fields name the open ocean as the place the run came from.
RegionManager::DungeonSatchel raid_run(const RegionManager::RaidSanctumState& r) {
    RegionManager::DungeonSatchel sat{};
    sat.active = 1;
    sat.raid = 1;
    // Both flags start from the record. Someone entering after the clear can use the exit at once,
    // but the set cleared flag keeps walk_raid_sanctum from paying them a reward or a claim.
    sat.cleared = sat.cleared_again = r.cleared;
    sat.chamber = 1;
    sat.tier = r.tier;
    sat.boss_kind = r.boss_kind;
    sat.return_region = kOceanRegionId;
    sat.return_arena = static_cast<uint8_t>(ArenaId::OpenOcean);
    return sat;
}

// The sanctum's open mark is the region's free-for-all mark: in an open raid
// (the sky beacon, an unsealed chart raid) strangers' warriors are rivals; a
// sealed raid's admitted players side together against its monsters. The
// sealed mark is its opposite and needs no byte of its own.
void mark_open_raid(ArenaSim& sim, bool open) { sim.raid_rivalry = open ? 1 : 0; }

void stock_boss(ArenaSim& sim, uint8_t boss_kind) {
    // A layout counts only when it is active and lists mob spawn points; the boss position is then
    // read from the same layout.
    const bool points = sim.layout_active != 0 && !sim.layout.mob_spawn_points.empty();
    sim.spawn_raid_boss(static_cast<RaidBossKind>(boss_kind % 3), points ? sim.layout.boss_spawn_pos : kBossFallback,
                        boss_name(boss_kind));
}

// What one boss kind pays into a run. The strings are literals, so the pointers stay valid for the
// whole program.
struct BossReward {
    uint16_t gold, iron, earth, fire, aether;
    const char* relic;
    const char* element;
};
const BossReward& boss_reward(uint8_t kind) {
    // Rows are indexed by boss kind, so their order must follow boss_name: 0 Talos, 1 the Hydra, 2
    // the Lich-Emperor. Kind 1 therefore pays 160 gold, 5 fire and 3 aether.
    static constexpr BossReward kRewards[3] = {
        {140, 6, 5, 0, 2, "Talos Molten-Ichor Greatsword", "earth"},
        {160, 0, 0, 5, 3, "Sevenfold Hydra-Fang Halberd", "fire"},
        {190, 0, 0, 0, 6, "Crown-Shatter Lich Scepter", "aether"},
    };
    return kRewards[kind <= 2 ? kind : 0];
}

// The boss identifier sent in the sync event, kept apart from the display name that players see.
const char* raid_boss_key(uint8_t kind) {
    switch (kind % 3) {
        case 2: return "lich_emperor";
        case 1: return "bone_hydra";
        default: return "talos";
    }
}

}  // namespace

// A raid run: death loses the spoils, the boss's death opens the exit with its
// reward, and the exit portal claims the spoils once per participant.
void RegionManager::walk_raid_sanctum(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                      const CombatantState& st) {
    DungeonSatchel& sat = s.satchel;
    // The move is queued, not made here, and it is built from the satchel, so it must be called
    // while the satchel still describes this run.
    auto go_home = [&] { pending_moves_.push_back(run_origin_move(player_id, sat)); };
    LootNoticeMsg n{};
    n.region_id = s.region_id;
    n.chamber = 1;
    // Tested before the clear and the exit: a warrior Shattered in the same step as the last
    // monster gets neither the reward nor a claim.
    if (st.phase == CombatPhase::Shattered) {
        n.spoils_lost = true;
        loot_notices.push_back(PlayerLootNotice{player_id, n});
        go_home();
        return;
    }
    // The condition is no living bots at all, so guards posted beside the boss must fall too.
    // cleared_again latches it, and since it sits in the satchel, each participant's own walk
    // passes through here once.
    if (sat.cleared_again == 0 && region.living_bot_count() == 0) {
        sat.cleared_again = 1;
        region.set_shortcut_unlocked(true);
        // Marks the shared record as well, so that raid_run gives later entrants an already
        // cleared run.
        raid_sanctums[s.region_id].cleared = 1;
        // Only runs that began before the clear are paid.
        if (sat.cleared == 0) {
            const BossReward& r = boss_reward(sat.boss_kind);
            LootNoticeMsg g = n;
            g.exit_unlocked = true;
            g.gold = r.gold;
            g.linen = 6;
            g.bone_dust = 6;
            g.iron = r.iron;
            g.earth = r.earth;
            g.fire = r.fire;
            g.aether = r.aether;
            g.chart_name = "aether";
            g.relic_name = r.relic;
            sat.relic_name = r.relic;
            sat.relic_element = r.element;
            sat.relic_mythic = 1;
            sat.tier_text = "aether";
            // The shift is applied before the loot is added to the satchel and before the notice
            // is queued, so the bank and the message work from the same notice.
            hub::shift_notice_loot(g, sat.blood_lever);
            // Depth is held to 11 before one is added: depth 5 records 6, depth 20 records 12. The
            // maximum keeps a higher earlier record.
            if (sat.depth != 0)
                s.megadungeon_max_depth = std::max<uint8_t>(s.megadungeon_max_depth, std::min<uint8_t>(sat.depth, 11) + 1);
            hub::add_notice_loot(sat, g);
            sat.run_kills = static_cast<uint16_t>(sat.run_kills + 3);
            loot_notices.push_back(PlayerLootNotice{player_id, std::move(g)});
        }
    }
    // Standing on the portal does nothing until this run has seen the clear.
    if (sat.cleared_again == 0 || !region.is_at_exit_portal(st.pos)) return;
    RaidSanctumState& rec = raid_sanctums[s.region_id];
    rec.cleared = 1;
    const bool keyed = s.vesk_backed && !s.warrior_key.empty();
    // Names the claimant. A backed warrior is known by key, so a new player id does not make a new
    // claimant; others are known by id. The prefixes keep a key made of digits from colliding with
    // a player id.
    const std::string who = keyed ? "w:" + s.warrior_key : "p:" + std::to_string(player_id);
    n.exit_unlocked = true;
    n.extracted = true;
    // The order matters: the key is inserted only for a run that may be paid, and an insert that
    // finds the key already there refuses the second payment.
    if (sat.cleared == 0 && rec.entered_keys.insert(who).second) {
        hub::fill_notice_loot(n, sat);
        // Wind is zeroed after the fill, here and in the sync event below, so a raid reports none
        // in either.
        n.wind = 0;
        n.chart_name = sat.tier_text;
        n.relic_name = sat.relic_name;
        // Only a backed warrior with a key produces a sync event; other players still get the
        // notice and the crates.
        if (keyed) {
            // The general spoils event is built first and the raid's own fields are written over
            // it, so these assignments must stay after the call.
            VeskSyncEvent e = hub::run_spoils_event(next_sync_key("raid", s.warrior_key), s.warrior_key,
                                                    s.display_name, sat);
            e.wind = 0;
            e.sea_chart_tier = "aether";
            e.sea_chart_kind = "raid";
            e.raid_boss_kind = raid_boss_key(sat.boss_kind);
            e.cursed_drop_name = sat.relic_name;
            e.cursed_drop_element = sat.relic_element;
            e.cursed_drop_is_mythic = sat.relic_mythic != 0;
            // Guild spoils are fixed amounts added per claim: three members of one guild leaving
            // with paid runs send three events of 120 gold each.
            if (!s.guild_id.empty()) {
                e.guild_id = s.guild_id;
                e.guild_spoils_gold = 120;
                e.guild_spoils_iron = 4;
                e.guild_spoils_crates = 2;
                e.guild_spoils_note = "Raid Sanctum War-Chest Spoils";
            }
            sync_events.push_back(std::move(e));
        }
        s.pending_extra_crates = static_cast<uint16_t>(s.pending_extra_crates + 3);
    }
    // Reached by unpaid runs too: they get an extraction notice without spoils and are still sent
    // home.
    loot_notices.push_back(PlayerLootNotice{player_id, std::move(n)});
    go_home();
}

// Enters the raid with its run; on arrival the raid's first notice. A refused
// move leaves the run as it was.
bool RegionManager::enter_raid(uint64_t player, uint64_t id, bool notice) {
    PlayerSession* s = find_session(player);
    auto rec = raid_sanctums.find(id);
    if (s == nullptr || rec == raid_sanctums.end()) return false;
    // Kept for the refused case, because the raid's satchel is put in place before the move is
    // tried.
    const DungeonSatchel before = s->satchel;
    s->satchel = raid_run(rec->second);
    // A false return alone is not failure: if the player is in the raid region anyway, the entry
    // stands and the new run is kept.
    if (!transfer_player(player, id, ArenaId::RaidSanctum, "", false, Vec3{}, 0.0f, true) &&
        player_region(player) != id) {
        // Looked up again because the pointer was taken before the transfer, and the session may
        // no longer be where it was.
        s = find_session(player);
        if (s != nullptr) s->satchel = before;
        return false;
    }
    if (notice) {
        LootNoticeMsg n{};
        n.region_id = id;
        n.chamber = 1;
        loot_notices.push_back(PlayerLootNotice{player, n});
    }
    return true;
}

// The first caller for a place and seed text builds the raid and becomes its opener. Later callers
// reach the same id and find the record, so their boss, seal, player limit and owner arguments are
// ignored.
bool RegionManager::disembark_to_raid_sanctum(uint64_t player, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                              const std::string& seed_text, RaidBossKind boss, uint8_t max_players,
                                              bool sealed, const std::string& owner_key, uint32_t guild_id,
                                              const std::string& chart_id) {
    const PlayerSession* s = find_session(player);
    if (s == nullptr) return false;
    const uint64_t id = raid_sanctum_region_id(q, r, ring, tier, seed_text);
    if (id == 0) return false;
    if (raid_sanctums.count(id) == 0) {
        // Hashes the place with the seed text: q 3, r -2 and text "abc" give "raid:3,-2:abc". The
        // same chart therefore leads to the same seed.
        uint64_t seed = fnv1a64("raid:" + std::to_string(q) + "," + std::to_string(r) + ":" + seed_text);
        if (seed == 0) seed = kRaidSeedFallback;
        ProcgenDesc desc{};
        desc.kind = 4;
        // Ring is clamped, so 0 becomes 1 and 9 becomes 4, while tier wraps, so 6 becomes palette
        // 2.
        desc.depth = static_cast<uint8_t>(std::clamp<int>(ring, 1, 4));
        desc.palette = static_cast<uint8_t>(tier % 4);
        desc.seed = seed;
        ArenaSim& sim = ensure_crypt_region(id, ArenaId::RaidSanctum, "", &desc);
        set_dungeon_flags(sim);
        mark_open_raid(sim, !sealed);
        stock_boss(sim, static_cast<uint8_t>(boss));
        // Both guards are placed or neither: a layout with a single spawn point gets the boss
        // alone.
        if (sim.layout_active != 0 && sim.layout.mob_spawn_points.size() >= 2) {
            sim.spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, sim.layout.mob_spawn_points[0], "Sanctum Phalanx");
            sim.spawn_dungeon_mob(MobArchetype::CinderKnight, 1, sim.layout.mob_spawn_points[1], "Sanctum Warden");
        }
        RaidSanctumState rec;
        rec.active = 1;
        rec.sealed = sealed ? 1 : 0;
        rec.open = sealed ? 0 : 1;
        // A sealed raid asked for with 5 players holds 10, and one asked for with 40 holds 20; an
        // open raid ignores the request and records 64.
        rec.max_players = sealed ? std::clamp(max_players, kSealedMinPlayers, kSealedMaxPlayers) : kOpenRaidPlayers;
        rec.tier = static_cast<uint8_t>(tier % 4);
        rec.boss_kind = static_cast<uint8_t>(boss);
        rec.q = q;
        rec.r = r;
        rec.owner_player_id = player;
        // An empty owner key falls back to the opener's own, which lets the owner be recognised
        // later under another player id.
        rec.owner_key = owner_key.empty() ? s->warrior_key : owner_key;
        rec.guild_id = guild_id;
        rec.chart_id = chart_id;
        // The opener takes one of the 64 named-player places, leaving 63 for allies; a non-empty
        // owner key likewise takes one key place.
        rec.allowed_players.insert(player);
        if (!rec.owner_key.empty()) rec.allowed_keys.insert(rec.owner_key);
        // Stored before anyone enters, because enter_raid looks the record up by id.
        raid_sanctums[id] = std::move(rec);
    }
    const RaidSanctumState& rec = raid_sanctums[id];
    // The admission list and the player limit are tested for sealed raids here; a caller to an
    // open raid goes straight on to enter_raid.
    if (rec.sealed != 0) {
        if (!admits(rec, player, *s)) return false;
        const ArenaSim* sim = region_sim(id);
        if (sim != nullptr && sim->player_count() >= rec.max_players) return false;
    }
    return enter_raid(player, id, true);
}

// Adds the ally to each active sealed raid the caller owns, by player id or by key. The result is
// true only if some list grew, so naming an ally who is already on them all returns false.
bool RegionManager::authorize_raid_ally(uint64_t player, uint64_t ally_player, const std::string& ally_key) {
    const PlayerSession* s = find_session(player);
    if (s == nullptr) return false;
    // Only players this hub knows may be named, and an owner names at most one ally a quarter second.
    if (ally_player != 0 && find_session(ally_player) == nullptr) ally_player = 0;
    // An unknown player id was turned into 0 above, so the call goes on only if a key was given as
    // well.
    if (ally_player == 0 && ally_key.empty()) return false;
    auto last = ally_calls_.find(player);
    if (last != ally_calls_.end() && hub_clock - last->second < kAllyCallSpacingS) return false;
    // The time is stored only for accepted calls, so refused ones do not push the wait further
    // out. After a call at 10.0, one at 10.2 is refused and one at 10.25 passes. A call that finds
    // no raid still uses up its turn.
    ally_calls_[player] = hub_clock;
    bool added = false;
    for (auto& [id, r] : raid_sanctums) {
        if (r.active == 0 || r.sealed == 0) continue;
        if (r.owner_player_id != player && (r.owner_key.empty() || r.owner_key != s->warrior_key)) continue;
        // Each list has its own cap, so a full player list does not keep the ally's key from being
        // added.
        if (ally_player != 0 && r.allowed_players.size() < kRaidAllyCap)
            added |= r.allowed_players.insert(ally_player).second;
        if (!ally_key.empty() && r.allowed_keys.size() < kRaidAllyCap) added |= r.allowed_keys.insert(ally_key).second;
    }
    return added;
}

// Enters the first raid in map order that passes each test. A raid that fails one is skipped, but
// once enter_raid is tried its result is final and no other raid is attempted.
bool RegionManager::join_sealed_raid(uint64_t player, uint64_t owner_filter, int32_t q, int32_t r) {
    const PlayerSession* s = find_session(player);
    const ArenaSim::ShipSlot* ship = landing_ship(*this, player);
    if (s == nullptr || ship == nullptr) return false;
    // With an owner given, the coordinates are ignored; without one, 0,0 means any place. Either
    // way the ship must still be within reach of the raid that is picked.
    const bool any_place = owner_filter != 0 || (q == 0 && r == 0);
    for (const auto& [id, rec] : raid_sanctums) {
        if (rec.active == 0 || rec.sealed == 0) continue;
        if (owner_filter != 0 && rec.owner_player_id != owner_filter) continue;
        if (!any_place && (rec.q != q || rec.r != r)) continue;
        if (!admits(rec, player, *s)) continue;
        if (xz_distance(chart_point(rec.q, rec.r), ship->net.pos) > kReachM) continue;
        const ArenaSim* sim = region_sim(id);
        if (sim == nullptr || sim->player_count() >= rec.max_players) continue;
        return enter_raid(player, id, true);
    }
    return false;
}

// Each call raises a new raid with its own id and makes it the current beacon. Records of earlier
// beacon raids are not removed here, but disembark_to_sky_beacon leads only to the latest.
uint64_t RegionManager::trigger_sky_beacon_event(uint8_t slot, RaidBossKind boss, int32_t q, int32_t r,
                                                 float duration_s) {
    // The old count numbers the region and the count plus one names the key: the first beacon uses
    // the first id and "sky-beacon-1".
    const uint64_t n = sky_beacon.count++;
    const uint64_t id = kSkyBeaconRaidFirstId + n;
    sky_beacon.active = 1;
    sky_beacon.slot = static_cast<uint8_t>(slot % 4);
    sky_beacon.boss_kind = static_cast<uint8_t>(boss);
    sky_beacon.q = q;
    sky_beacon.r = r;
    // A NaN, infinite or negative duration is stored as 0, so later arithmetic sees a finite
    // value.
    sky_beacon.duration_s = std::isfinite(duration_s) ? std::max(duration_s, 0.0f) : 0.0f;
    sky_beacon.region_id = id;
    sky_beacon.key = "sky-beacon-" + std::to_string(n + 1);
    uint64_t seed = fnv1a64(sky_beacon.key);
    if (seed == 0) seed = kBeaconSeedFallback;
    ProcgenDesc desc{};
    desc.kind = 4;
    desc.depth = 4;
    desc.palette = sky_beacon.slot;
    desc.seed = seed;
    ArenaSim& sim = ensure_crypt_region(id, ArenaId::RaidSanctum, "", &desc);
    set_dungeon_flags(sim);
    mark_open_raid(sim, true);
    stock_boss(sim, sky_beacon.boss_kind);
    // No owner, guild or chart is recorded, since an open raid is entered without asking admits.
    RaidSanctumState rec;
    rec.active = 1;
    rec.open = 1;
    rec.max_players = kOpenRaidPlayers;
    rec.tier = sky_beacon.slot;
    rec.boss_kind = sky_beacon.boss_kind;
    raid_sanctums[id] = std::move(rec);
    if (ArenaSim* ocean = region_sim(kOceanRegionId)) {
        // The visual gets at least one second even when the stored duration is 0, while the event
        // below carries the stored value unchanged.
        ocean->set_sky_beacon_visual(true, sky_beacon.slot, sky_beacon.boss_kind, q, r,
                                     sky_beacon_whole_seconds(std::max(sky_beacon.duration_s, 1.0f)));
        RegionEvent e{};
        e.region_id = kOceanRegionId;
        e.event.tick = ocean->tick;
        e.event.kind = CombatEventKind::SkyBeaconRaised;
        e.event.pos = chart_point(q, r);
        e.event.detail = sky_beacon.slot;
        e.event.value = sky_beacon.duration_s;
        e.event.text = boss_name(sky_beacon.boss_kind);
        events.push_back(std::move(e));
    }
    return id;
}

// Checks neither ship nor distance; the client's action does that before calling. No arrival
// notice is sent on this way in.
bool RegionManager::disembark_to_sky_beacon(uint64_t player) {
    if (sky_beacon.active == 0 || find_session(player) == nullptr) return false;
    if (raid_sanctums.count(sky_beacon.region_id) == 0) return false;
    return enter_raid(player, sky_beacon.region_id, false);
}

bool RegionManager::handle_raid_fortress_action(uint64_t player, const RaidFortressActionMsg& msg, int64_t now_s) {
    (void)now_s;
    PlayerSession* s = find_session(player);
    if (s == nullptr) return false;
    switch (static_cast<RaidFortressAction>(msg.action)) {
        case RaidFortressAction::AuthoriseAlly:
            return authorize_raid_ally(player, msg.target_id, msg.name);
        case RaidFortressAction::LookupFortress: {
            // Queues a crypt fetch for the caller's own key; the guild fortress lookup is
            // requested under DisembarkFortress instead.
            if (!vesk_sync_enabled || !s->vesk_backed || s->warrior_key.empty()) return false;
            if (warrior_has_pending_trade_settle(s->warrior_key)) return false;
            // A repeated request while a fetch is in flight returns true but queues nothing more.
            if (!s->crypt_fetch_in_flight) {
                s->crypt_fetch_in_flight = true;
                s->crypt_fetch_wait = 0.0f;
                crypt_fetch_requests.push_back(CryptFetchRequest{player, s->warrior_key});
            }
            return true;
        }
        case RaidFortressAction::DisembarkSkyBeacon: {
            const ArenaSim::ShipSlot* ship = landing_ship(*this, player);
            if (sky_beacon.active == 0 || ship == nullptr) return false;
            if (xz_distance(chart_point(sky_beacon.q, sky_beacon.r), ship->net.pos) > kReachM) return false;
            return disembark_to_sky_beacon(player);
        }
        case RaidFortressAction::JoinSealedRaid:
            return join_sealed_raid(player, msg.target_id, msg.chart_x, msg.chart_y);
        case RaidFortressAction::DisembarkFortress: {
            const ArenaSim::ShipSlot* ship = landing_ship(*this, player);
            const std::string guild = !msg.name.empty() ? msg.name : s->guild_id;
            if (ship == nullptr || guild.empty()) return false;
            // With the backend on, true means the question was queued, not that the player landed.
            // The message's coordinates are not used: reach is tested against the island in the
            // answer.
            if (vesk_sync_enabled) {
                // One lookup per player at a time; apply_vesk_fortress_lookup clears the flag.
                if (s->fortress_lookup_pending) return false;
                s->fortress_lookup_pending = true;
                bridge_queues.fortress_lookup_requests.push_back(hub::FortressLookupRequest{player, guild});
                return true;
            }
            // Entering a fortress without the backend is a sandbox power only.
            if (!local_sandbox || xz_distance(chart_point(msg.chart_x, msg.chart_y), ship->net.pos) > kReachM)
                return false;
            return disembark_to_guild_fortress(player, guild_id_hash32(guild), guild, msg.chart_x, msg.chart_y, now_s,
                                               false, kDefaultGateHp, kDefaultGateHp, false, "", 0, 0);
        }
        case RaidFortressAction::RepairFortressGate:
            return request_gate_repair(player, *s);
        default:
            return false;
    }
}

// Returns true when the gate was repaired on the spot or the request was queued. It relies on the
// player standing in a fortress region that also has a record.
bool RegionManager::request_gate_repair(uint64_t player, PlayerSession& s) {
    ArenaSim* region = region_sim(s.region_id);
    auto f = guild_fortresses.find(s.region_id);
    if (region == nullptr || region->arena != ArenaId::GuildFortress || f == guild_fortresses.end()) return false;
    if (f->second.guild_hash == 0 || f->second.guild_hash != s.guild_id_hash) return false;  // defenders only
    // A fallen gate may be repaired whatever its strength reads; a standing one only when below
    // its maximum.
    if (region->fortress.gate_fallen == 0 && region->fortress_gate_hp() >= region->fortress_gate_max_hp())
        return false;
    if (!vesk_sync_enabled) {
        (void)region->repair_fortress_gate();
        return true;
    }
    // One repair may be pending per fortress, whichever defender asked, so two defenders cannot
    // both send a request for the same damage.
    if (!s.vesk_backed || s.warrior_key.empty() || pending_fortress_repairs.count(s.region_id) != 0) return false;
    pending_fortress_repairs.insert(s.region_id);
    hub::FortressRepairRequest r{};
    r.player_id = player;
    r.value = s.region_id;
    r.guild_id = f->second.guild_id;
    r.warrior_key = s.warrior_key;
    r.idempotency_key = next_sync_key("fort-repair", s.warrior_key);
    bridge_queues.fortress_repair_requests.push_back(std::move(r));
    return true;
}

void RegionManager::apply_vesk_fortress_lookup(const FortressLookupResult& a) {
    PlayerSession* s = find_session(a.player_id);
    if (s == nullptr) return;
    // Cleared before any test of the answer; otherwise a failed or empty answer would block the
    // player's next lookup.
    s->fortress_lookup_pending = false;
    if (!a.ok || !a.found || a.guild_id.empty()) return;
    // An answer for a player who sailed away, or lost the ship, is dropped.
    const ArenaSim::ShipSlot* ship = landing_ship(*this, a.player_id);
    if (ship == nullptr || xz_distance(chart_point(a.island_x, a.island_y), ship->net.pos) > kReachM) return;
    // The time is passed as 0, which makes the landing take the current clock.
    disembark_to_guild_fortress(a.player_id, guild_id_hash32(a.guild_id), a.guild_id, a.island_x, a.island_y, 0,
                                a.war_declared_active, a.gate_hp, a.max_gate_hp, a.already_plundered,
                                a.declaring_guild_id, a.war_window_start_s, a.war_window_end_s);
}

void RegionManager::apply_vesk_fortress_repair(uint64_t region_id, bool ok) {
    // Released whether or not the repair succeeded, so a failed request can be made again. The
    // region may have gone in the meantime, hence the null test.
    pending_fortress_repairs.erase(region_id);
    ArenaSim* region = region_sim(region_id);
    if (ok && region != nullptr) (void)region->repair_fortress_gate();
}

// Lands the player in the fortress, building it first if it is not running. The gate figures are
// used only when building; a running fortress keeps the gate as the fight has left it.
bool RegionManager::disembark_to_guild_fortress(uint64_t player, uint32_t guild_hash, const std::string& guild_id,
                                                int32_t q, int32_t r, int64_t now_s, bool war_declared,
                                                uint16_t gate_hp, uint16_t max_gate_hp, bool already_plundered,
                                                const std::string& war_declared_by, int64_t war_window_start,
                                                int64_t war_window_end) {
    const PlayerSession* s = find_session(player);
    if (s == nullptr) return false;
    if (now_s <= 0) now_s = hub::unix_now_s();
    const uint64_t id = guild_fortress_region_id(guild_hash, q, r);
    if (id == 0) return false;
    coastal_ocean_centers[id] = chart_point(q, r);
    // Hash 0 means no guild, so a guildless player is counted as an attacker even where the
    // fortress hash is 0 too.
    const bool defender = guild_hash != 0 && guild_hash == s->guild_id_hash;
    GuildFortressState fresh;
    fresh.guild_hash = guild_hash;
    fresh.guild_id = guild_id;
    fresh.q = q;
    fresh.r = r;
    fresh.war_declared = war_declared ? 1 : 0;
    fresh.war_declared_by = war_declared_by;
    fresh.war_window_start = war_window_start;
    fresh.war_window_end = war_window_end;
    // The window is named by its start time when there is one, otherwise by the declared flag:
    // start 0 with war declared gives 1, and without war 0.
    fresh.war_window_id = war_window_start >= 1 ? war_window_start : fresh.war_declared;
    if (ArenaSim* region = region_sim(id)) {
        // The caps: the twenty-first attacker (by default) waits outside.
        size_t attackers = 0, defenders = 0;
        for (const auto& [pid, other] : sessions) {
            if (other.region_id != id || pid == player) continue;
            (guild_hash != 0 && other.guild_id_hash == guild_hash ? defenders : attackers) += 1;
        }
        // Each side has its own cap, and the player is left out of the count, so with a cap of 20
        // and 20 attackers inside the next one is refused.
        if (defender ? defenders >= siege_settings.max_defenders : attackers >= siege_settings.max_attackers)
            return false;
        auto it = guild_fortresses.find(id);
        if (it != guild_fortresses.end()) {
            GuildFortressState& f = it->second;
            // Only the war fields are refreshed. last_window_id must survive, since it tells
            // whether the current window has been seen before.
            f.war_declared = fresh.war_declared;
            f.war_declared_by = fresh.war_declared_by;
            f.war_window_start = war_window_start;
            f.war_window_end = war_window_end;
            f.war_window_id = fresh.war_window_id;
            const bool open = hub::siege_window_open_at(siege_settings, f, now_s);
            const int64_t window = hub::siege_window_id_at(siege_settings, f, now_s);
            // Runs on the first arrival in a newly opened window. Recording the id first keeps
            // later arrivals in that window from resetting a capture in progress.
            if (open && window != 0 && static_cast<uint64_t>(window) != f.last_window_id) {
                f.last_window_id = static_cast<uint64_t>(window);
                auto mark = siege_window_marks.find(id);
                // Capture state stays as it is when the vault is reported plundered, or when this
                // fortress is already marked for this very window.
                if (!already_plundered && (mark == siege_window_marks.end() || mark->second != f.last_window_id))
                    region->reset_fortress_siege_capture();
            }
            region->fortress.siege_active = open ? 1 : 0;
            // Only ever sets the flag: a false report does not refill a vault plundered here.
            if (already_plundered) region->fortress.vault_plundered = 1;
        }
    } else {
        const std::string seed_text = "fort:" + std::to_string(guild_hash) + ":" + std::to_string(q) + "," +
                                      std::to_string(r);
        // Built from guild and place, so a fortress that is made again gets the same seed: hash 77
        // at 3,-2 hashes "fort:77:3,-2".
        const uint64_t seed = fnv1a64(seed_text) != 0 ? fnv1a64(seed_text) : kFortSeedFallback;
        ArenaSim& made = make_guild_fortress_region(id, seed, fresh, "Guild Bastion", gate_hp, max_gate_hp,
                                                    kFortressTechStage, now_s, 0);
        made.set_starter_mine_iron_remaining(kFortressMineIron);
        raise_fortress_island_stores(made);
        // The peon and the mason come with a new fortress only: workers the
        // attackers killed are not brought back by the next arrival.
        made.spawn_default_rts_workers();
        // Relies on make_guild_fortress_region having stored the record; at() throws if there is
        // none.
        const GuildFortressState& f = guild_fortresses.at(id);
        const int64_t window = hub::siege_window_id_at(siege_settings, f, now_s);
        auto mark = siege_window_marks.find(id);
        // The marks are held by the hub, not the region, so a fortress rebuilt within a marked
        // window starts with its vault already plundered. Window id 0 and window mode 2 ignore the
        // marks.
        const bool marked = siege_settings.window_mode != 2 && window != 0 && mark != siege_window_marks.end() &&
                            mark->second == static_cast<uint64_t>(window);
        if (already_plundered || marked) made.fortress.vault_plundered = 1;
    }
    transfer_player(player, id, ArenaId::GuildFortress, "", false, Vec3{}, 0.0f, true);
    // Success is judged by where the player now is, so one who was already inside counts as
    // landed.
    return player_region(player) == id;
}

}  // namespace tw
