// The session walk's checks inside instance regions other than raids and
// element dungeons: the guarded ruins of an island encounter, the exits of a
// guild fortress and a personal island with their starter-mine tunnels, the
// whale belly, and the hillside cave of a biome island. Every move is only
// queued; what a move changes of the run happens on arrival (tick_tail.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "server/hub/travel/dungeon_throat.h"
#include "server/hub/islands/hillside_cave.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/run_spoils.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Checks each tick whether a player in one of these instances has died, reached an exit or gone
// deep enough down a tunnel, and turns that into a queued move. Ways down build a new
// DungeonSatchel with the pose to come back to and pass it through into_throat; ways out go to the
// ocean or to the run's origin. Loot is added to the satchel when the foes are gone and paid out
// only at the exit. The whale belly works in two steps: the walk queues the eruption, and
// finish_whale_delve must run after the arrival to hand over the spoils.
constexpr Vec3 kFortressTunnelReturn{11.5f, 4.25f, -9.1f};
// Both return points lie 1.9 m in front of their mouth (-5.6 against -7.5 here) and 0.05 m above
// it. The throats run towards negative z, so a returning player stands outside and does not fall
// straight back into the tunnel check.
constexpr Vec3 kHomesteadTunnelReturn{-11.0f, 3.55f, -5.6f};
constexpr float kTunnelClosedDepth = 0.65f;   // a sealed tunnel pushes back from here
constexpr Vec3 kBasecampReturnOffset{1.6f, 0.08f, 0.0f};  // beside the basecamp's fire
// Mixed with the region id only when no other dungeon seed exists, which gives the same landmass
// the same seed on every visit.
constexpr uint64_t kIslandDungeonSeedSalt = 0x7E330D00ull;
constexpr uint64_t kQuestIslandRegionId = 800001;
constexpr uint8_t kCaveProcgenKarst = 2;
constexpr uint8_t kRunCrates = 2;             // extra hold crates an encounter's exit carries home
// The whale belly's spoils and where its eruption lands a player without a maw record.
constexpr InventoryItem kWhaleAmbergris{4, 12, 0, 2, 61497, 0};
constexpr InventoryItem kCaptainsLog{4, 13, 0, 1, 61498, 0};
constexpr float kWhaleLandingX = 350.0f, kWhaleLandingZ = -290.0f;
constexpr float kWhaleEruptionY = 6.5f, kWhaleEruptionLift = 12.5f;
constexpr uint8_t kFlotsamCrateKind = 13;

bool is_dead(const CombatantState& st) { return st.phase == CombatPhase::Shattered; }
bool keyed(const RegionManager::PlayerSession& s) { return s.vesk_backed && !s.warrior_key.empty(); }

LootNoticeMsg chamber_notice(uint64_t region, uint8_t chamber) {
    LootNoticeMsg n{};
    n.region_id = region;
    n.chamber = chamber;
    return n;
}

RegionManager::PendingMove to_ocean(uint64_t player) {
    RegionManager::PendingMove m;
    m.player_id = player;
    m.target_region = kOceanRegionId;
    m.arena = ArenaId::OpenOcean;
    return m;
}

// Sets look and velocity but no position; a caller that wants a certain spot must set use_spawn
// and spawn_pos itself.
void keep_motion(RegionManager::PendingMove& m, const CombatantState& st) {
    m.spawn_yaw = st.yaw;
    m.keep_motion = true;
    m.velocity = st.vel;
    m.pitch = st.pitch;
}

// Down a throat into a dungeon: the same depth and offset in the dungeon's own
// throat, motion kept, the new run and its first notice on arrival.
RegionManager::PendingMove into_throat(uint64_t player_id, uint64_t dungeon, ArenaId arena, float along,
                                       const Vec3& offset, const CombatantState& st, RegionManager::DungeonSatchel run) {
    // The notice is attached to the move and not queued at once, so a player whose move does not
    // go through is not told of a chamber they never entered. The chamber number is the arena's
    // enum value minus 4.
    RegionManager::PendingMove m;
    m.player_id = player_id;
    m.target_region = dungeon;
    m.arena = arena;
    m.use_spawn = true;
    m.spawn_pos = throat_spawn(along, offset);
    keep_motion(m, st);
    m.run = RegionManager::PendingMove::Run::Replace;
    m.satchel = std::move(run);
    m.arrival_notice = true;
    m.notice = chamber_notice(dungeon, static_cast<uint8_t>(static_cast<uint8_t>(arena) - 4));
    return m;
}

}  // namespace

// The move that ends a run at its origin: the ocean when the run names no region.
RegionManager::PendingMove RegionManager::run_origin_move(uint64_t player_id, const DungeonSatchel& sat) {
    PendingMove m = end_run_move(player_id, sat);
    // Region 0 stands for "no origin recorded". The ordinary end-of-run move is built first and
    // only its destination is replaced, so its other settings are kept.
    if (sat.return_region == 0) {
        m.target_region = kOceanRegionId;
        m.arena = ArenaId::OpenOcean;
    }
    return m;
}

// Runs in three stages: death ends the run without spoils, the first tick without living foes
// unlocks the exit and fills the satchel, and standing in the portal pays out. The last two can
// happen in the same tick if the player is already at the portal when the last foe falls.
void RegionManager::walk_island_encounter(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                          const CombatantState& st) {
    DungeonSatchel& sat = s.satchel;
    const uint64_t id = s.region_id;
    if (is_dead(st)) {
        LootNoticeMsg n = chamber_notice(id, 1);
        n.spoils_lost = true;
        loot_notices.push_back(PlayerLootNotice{player_id, n});
        pending_moves_.push_back(run_origin_move(player_id, sat));
        return;
    }
    // cleared_again makes this block run once per run; without it the loot would be added again on
    // every tick spent in the empty region.
    if (sat.cleared_again == 0 && region.living_bot_count() == 0) {
        sat.cleared_again = 1;
        region.set_shortcut_unlocked(true);
        island_encounters[id].cleared = 1;
        // A run that began with `cleared` set gets an open exit but no loot. The flag is not set
        // here, so at the exit a 0 still means that this run earned its spoils.
        if (sat.cleared == 0) {
            LootNoticeMsg g = chamber_notice(id, 1);
            g.exit_unlocked = true;
            g.gold = 36;
            g.linen = 3;
            g.bone_dust = 2;
            // Each tier pays 3 of its own element. Tiers past 2 pay aether and add the relic and
            // the chart, which are also written to the satchel because the exit reads them from
            // there.
            switch (sat.tier) {
                case 0: g.earth = 3; break;
                case 1: g.wind = 3; break;
                case 2: g.fire = 3; break;
                default:
                    g.aether = 3;
                    g.chart_name = "aether";
                    g.relic_name = "Argonaut Sun-Bronze Blade";
                    sat.relic_name = g.relic_name;
                    sat.relic_element = "aether";
                    sat.relic_mythic = 1;
                    sat.tier_text = g.chart_name;
                    break;
            }
            // Must come before the loot is added to the satchel, so that the notice and the
            // satchel hold the same adjusted amounts.
            hub::shift_notice_loot(g, sat.blood_lever);
            // Depth 3 unlocks 4. The depth is capped at 11 before the 1 is added, so the result
            // never passes 12, and a run without a depth unlocks nothing.
            if (sat.depth != 0)
                s.megadungeon_max_depth =
                    std::max<uint8_t>(s.megadungeon_max_depth, static_cast<uint8_t>(std::min<uint8_t>(sat.depth, 11) + 1));
            hub::add_notice_loot(sat, g);
            sat.run_kills = static_cast<uint16_t>(sat.run_kills + 3);
            // Moves `g` away, so everything that reads it has to come first.
            loot_notices.push_back(PlayerLootNotice{player_id, std::move(g)});
        }
    }
    if (sat.cleared_again == 0 || !region.is_at_exit_portal(st.pos)) return;
    IslandEncounterState& rec = island_encounters[id];
    rec.cleared = 1;
    // The prefixes keep the two kinds of name apart: player 42 without a backed warrior is "p:42"
    // and cannot match a warrior whose key is "42".
    const std::string who = keyed(s) ? "w:" + s.warrior_key : "p:" + std::to_string(player_id);
    LootNoticeMsg n = chamber_notice(id, 1);
    n.exit_unlocked = true;
    n.extracted = true;
    // The spoils are paid once per claimant and region, however often the player comes back. A
    // repeat visitor still gets the extracted notice and the way home below, just without loot.
    if (sat.cleared == 0 && rec.claimed.count(who) == 0) {
        rec.claimed.insert(who);
        hub::fill_notice_loot(n, sat);
        // Iron is set to zero here and again in the sync event, so what the player is shown agrees
        // with what the backend is told.
        n.iron = 0;
        n.chart_name = sat.tier_text;
        n.relic_name = sat.relic_name;
        if (keyed(s)) {
            VeskSyncEvent e =
                hub::run_spoils_event(next_sync_key("island", s.warrior_key), s.warrior_key, s.display_name, sat);
            e.iron = 0;
            e.sea_chart_tier = sat.tier_text;
            e.cursed_drop_name = sat.relic_name;
            e.cursed_drop_element = sat.relic_element;
            e.cursed_drop_is_mythic = sat.relic_mythic != 0;
            sync_events.push_back(std::move(e));
            if (vesk_sync_enabled) {
                // One base key serves the whole exit and each contract id is appended to it, so
                // every mercenary has its own outcome key.
                const std::string base = next_sync_key("mercdelve", s.warrior_key);
                for (const ArenaSim::MercenarySpec& m : region.export_player_mercenaries(player_id, false)) {
                    if (!hub::booked_mercenary(m.merc_class, m.contract_id)) continue;
                    MercLifecycleRequest r;
                    r.kind = hub::MercLifecycleKind::Outcome;
                    r.employer_warrior_key = s.warrior_key;
                    r.contract_id = m.contract_id;
                    r.delve_completed = true;
                    r.boss_wiped = false;
                    r.boss_name = "Island Guardian";
                    r.adaptation_note = "Secured outer island spoils together";
                    r.outcome_key = base + ":" + m.contract_id;
                    merc_lifecycle_requests.push_back(std::move(r));
                }
            }
        }
        // Added in a wider type and capped before the cast: 65534 + 2 would wrap to 0 in 16 bits,
        // but stays at 65535 here.
        s.pending_extra_crates = static_cast<uint16_t>(std::min<uint32_t>(s.pending_extra_crates + kRunCrates, 0xFFFF));
    }
    loot_notices.push_back(PlayerLootNotice{player_id, std::move(n)});
    pending_moves_.push_back(run_origin_move(player_id, sat));
}

// A fortress sends anyone who dies to the ocean, while on a personal island only visitors are sent
// away. A dead owner stays and is kept out of the mine tunnel, unless the body lies at the exit
// portal, which takes everyone.
void RegionManager::walk_landmass(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st) {
    if (region.arena == ArenaId::GuildFortress) {
        const ArenaSim::CombatantSlot* slot = region.find_player_slot(player_id);
        const uint8_t carried = slot != nullptr ? cf::carried_cargo(slot->state) : 0;
        if (is_dead(st)) {
            // The session's count and the crate in the player's hands are both checked, since
            // either alone means plunder is lost. The count is zeroed for everyone, but only a
            // keyed player has a backend record to sink.
            if (s.carried_plunder_crates != 0 || carried != 0) {
                s.carried_plunder_crates = 0;
                if (keyed(s))
                    plunder_sink_requests.push_back(
                        PlunderSinkRequest{next_sync_key("plunder-sink", s.warrior_key), s.warrior_key});
            }
            pending_moves_.push_back(to_ocean(player_id));
            return;
        }
        if (region.is_at_exit_portal(st.pos)) {
            // Takes the larger of the two counts and not their sum, so a crate that both already
            // know of is not counted twice.
            s.carried_plunder_crates = std::max(s.carried_plunder_crates, carried);
            pending_moves_.push_back(to_ocean(player_id));
            return;
        }
    } else {
        const bool owner = region.personal_island.owner_id == player_id;
        if ((is_dead(st) && !owner) || region.is_at_exit_portal(st.pos)) {
            pending_moves_.push_back(to_ocean(player_id));
            return;
        }
        if (is_dead(st)) return;
    }
    walk_mine_tunnel(player_id, s, region, st);
}

// The tunnel has two states. While iron remains it pushes the player back out; once the iron is
// gone it leads to the island dungeon from 8.5 m on. Between the mouth and that depth the player
// just walks.
void RegionManager::walk_mine_tunnel(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st) {
    const bool fortress = region.arena == ArenaId::GuildFortress;
    const Vec3 mouth = fortress ? kFortressTunnelMouth : kHomesteadTunnelMouth;
    float along = 0.0f, across = 0.0f;
    Vec3 offset{};
    if (!project_dogleg_throat(mouth, st.pos, along, across, &offset, kThroatWidth)) return;
    // The mine's own iron, as workers, blades and breaches have left it: the
    // tunnel opens the moment the last unit is taken, whoever took it.
    if (region.starter_mine_iron_remaining() != 0) {
        if (along <= kTunnelClosedDepth) return;
        if (CombatantState* c = region.find_player_combatant_mut(player_id)) {
            // Puts the player 0.45 m in front of the mouth, keeping the side position within 1.25
            // m of its middle. At the fortress an offset of 2.0 gives x 12.75, y 4.25 and z
            // -10.55. The simulation's combatant is changed directly, while `st` is const here, so
            // the function returns right after.
            c->pos.x = mouth.x + std::clamp(offset.x, -1.25f, 1.25f);
            c->pos.y = mouth.y + 0.05f;
            c->pos.z = mouth.z + 0.45f;
            // Removes only downward speed, so a player who was falling does not carry that speed
            // into the floor at the new spot.
            if (c->vel.y < 0.0f) c->vel.y = 0.0f;
        }
        return;
    }
    if (along < kThroatEntryDepth) return;
    // The island dungeon under the landmass.
    uint64_t seed = region.landmass_dungeon_seed;
    for (const DeededLandmassEntry& d : deeded_landmasses) {
        if (seed != 0) break;
        if (d.region_id == s.region_id && d.dungeon_seed != 0) seed = d.dungeon_seed;
    }
    if (seed == 0) seed = region.world_seed();
    if (seed == 0) seed = s.region_id ^ kIslandDungeonSeedSalt;
    const uint64_t dungeon = ensure_island_dungeon_region(s.region_id, seed, 1);
    const ArenaSim* target = region_sim(dungeon);
    // A region that could not be made has no simulation to ask, so the earth arena stands in for
    // the chamber number below.
    const ArenaId arena = target != nullptr ? target->arena : ArenaId::DungeonEarth;
    DungeonSatchel run{};
    run.active = 1;
    // This flag and the depth left at 0 steer the exit portal: it finds neither a deeper level nor
    // a next element chamber, so the first exit of this run is already the extraction.
    run.mine_tunnel = 1;
    run.seed = seed;
    run.entry_depth = 1;
    run.chamber = static_cast<uint8_t>(static_cast<uint8_t>(arena) - 4);
    const bool cleared = target != nullptr && target->living_bot_count() == 0;
    // If earlier visitors have emptied the dungeon, both flags start at 1 and the exit is open on
    // arrival.
    run.cleared = run.cleared_again = cleared ? 1 : 0;
    run.return_region = s.region_id;
    run.return_arena = static_cast<uint8_t>(region.arena);
    run.has_return_pose = 1;
    run.return_pos = fortress ? kFortressTunnelReturn : kHomesteadTunnelReturn;
    pending_moves_.push_back(into_throat(player_id, dungeon, arena, along, offset, st, std::move(run)));
}

// Nothing happens while the player lives and the belly's reaction is not done. After that an
// eruption is queued, and the landing point is chosen from the weakest source to the strongest:
// the fixed point, the recorded maw position, then the player's ship if it still exists.
void RegionManager::walk_whale_belly(uint64_t player_id, PlayerSession& s, ArenaSim& belly, const CombatantState& st) {
    if (is_dead(st)) {
        LootNoticeMsg n = chamber_notice(s.region_id, 1);
        n.spoils_lost = true;
        loot_notices.push_back(PlayerLootNotice{player_id, n});
        pending_moves_.push_back(to_ocean(player_id));
        return;
    }
    if (belly.whale_belly.reaction_done == 0) return;
    const bool rescued = belly.whale_belly.captain_freed != 0;
    ArenaSim& ocean = ensure_ocean_region();
    float lx = kWhaleLandingX, lz = kWhaleLandingZ;
    if (auto ret = whale_maw_returns.find(player_id); ret != whale_maw_returns.end()) {
        lx = ret->second.x;
        lz = ret->second.z;
    }
    if (auto ship_id = whale_maw_ships.find(player_id); ship_id != whale_maw_ships.end()) {
        if (const ArenaSim::ShipSlot* ship = ocean.find_ship(ship_id->second)) {
            // Spreads a crew over five places so that they do not land on one another: ids ending
            // in 0 to 4 modulo 5 give -2.8, -1.4, 0, 1.4 and 2.8 m. Player 8 has remainder 3 and
            // lands at 1.4.
            const float side = (static_cast<float>(player_id % 5) - 2.0f) * 1.4f;
            const float th = ship->net.yaw;
            // Turns a point 6.5 m along the ship's local x axis and `side` across it by the ship's
            // yaw. With yaw 0 this is simply ship x + 6.5 and ship z - side.
            lx = ship->net.pos.x + std::cos(th) * 6.5f - std::sin(th) * side;
            lz = ship->net.pos.z - std::sin(th) * 6.5f - std::cos(th) * side;
        }
    }
    // The spoils, the crate and the rescue follow the move on arrival, so a
    // refused eruption hands out nothing and is simply tried again next tick.
    PendingMove m = to_ocean(player_id);
    m.region_key = "whale_eruption";
    m.use_spawn = true;
    m.spawn_pos = Vec3{lx, kWhaleEruptionY, lz};
    m.keep_motion = true;
    m.velocity = Vec3{0.0f, kWhaleEruptionLift, 0.0f};
    m.arrival = PendingMove::Arrival::WhaleDelve;
    // Stored in the move because the arrival step has no access to the belly and must still know
    // whether the captain was freed.
    m.captain_rescued = rescued;
    m.arrival_notice = true;
    m.notice = chamber_notice(s.region_id, 4);
    m.notice.extracted = true;
    m.notice.gold = rescued ? 75 : 45;
    pending_moves_.push_back(std::move(m));
}

void RegionManager::finish_whale_delve(const PendingMove& m) {
    PlayerSession* s = find_session(m.player_id);
    ArenaSim* ocean = region_sim(kOceanRegionId);
    if (s == nullptr || ocean == nullptr) return;
    // The captain's log is given only with a rescue. An item the player's intake refuses goes to
    // the session's vault, so a full intake does not lose it.
    for (const InventoryItem& item : {kWhaleAmbergris, kCaptainsLog}) {
        if (item.itemDefId == kCaptainsLog.itemDefId && !m.captain_rescued) continue;
        if (!ocean->push_player_intake_item(m.player_id, item)) append_to_session_vault(*s, ocean, item);
    }
    const float x = m.spawn_pos.x, z = m.spawn_pos.z;
    ocean->spawn_megafauna_flotsam_crate(Vec3{x + 2.8f, 0.0f, z - 2.2f}, kFlotsamCrateKind, 1);
    // Erased only now, after the arrival. Had the walk done it, a refused eruption would have no
    // maw or ship record for its next try and would land at the fixed point.
    whale_maw_returns.erase(m.player_id);
    whale_maw_ships.erase(m.player_id);
    if (m.captain_rescued) {
        RegionEvent e{};
        e.region_id = kOceanRegionId;
        e.event.kind = CombatEventKind::FireBurst  /* detail 2: the rescue banner */;
        e.event.pos = Vec3{x, kWhaleEruptionY, z};
        e.event.detail = 2;
        e.event.value = 1.0f;
        e.event.text = "CAPT. JONAS RESCUED";
        events.push_back(std::move(e));
    }
}

// Returns true only when a move was queued. The portal test alone decides entry, without the 8.5 m
// check of the mine tunnels; the projection afterwards only finds the spawn point.
bool RegionManager::walk_hillside_cave(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                       const CombatantState& st) {
    const uint64_t island = s.region_id;
    // A quest island's cave stays shut while its barrow contraption stands sealed.
    if (region.quest_site.contraption != 0 && region.quest_site.unsealed == 0) return false;
    const IslandBiome biome = region.active_island_biome();
    const uint64_t seed = region.world_seed();
    if (!is_in_hillside_cave_portal(seed, biome, st.pos)) return false;
    float along = 0.0f, across = 0.0f;
    Vec3 offset{};
    if (!project_dogleg_throat(hillside_cave_mouth_pos(seed, biome), st.pos, along, across, &offset, kThroatWidth)) {
        // The portal and the throat have different shapes, so a player can be in one without
        // projecting onto the other. Such a player starts on the centre line at 8.5 m.
        along = kThroatEntryDepth;
        offset = Vec3{};
    }
    const bool quest_island = island == kQuestIslandRegionId;
    const ArenaId arena = static_cast<ArenaId>(island_biome_config(biome).extra_byte0);
    DungeonSatchel run{};
    run.active = 1;
    // As with the mine tunnel, this flag keeps the exit portal from treating the run as an element
    // run, so the cave does not lead on to further chambers.
    run.hillside_cave = 1;
    run.quest_id = quest_island ? 1 : 0;
    run.chamber = static_cast<uint8_t>(static_cast<uint8_t>(arena) - 4);
    run.tier = static_cast<uint8_t>(biome);
    run.return_region = island;
    run.return_arena = static_cast<uint8_t>(ArenaId::BiomeIsland);
    run.has_return_pose = 1;
    // A lit expedition basecamp is where the cave run comes back to.
    if (region.quest_site.basecamp != 0 && region.quest_site.basecamp_lit != 0) {
        run.return_pos = region.quest_site.basecamp_point + kBasecampReturnOffset;
        run.return_yaw = 0.0f;
    } else {
        run.return_pos = hillside_cave_return_pos(seed, biome);
        run.return_yaw = kPi;
    }
    // A crew mate already down this island's cave leads the way.
    uint64_t dungeon = 0;
    // Only a mate whose cave run began on this same island counts; return_region shows that, since
    // another island's cave would set its own id there.
    if (auto crew = player_crews.find(player_id); crew != player_crews.end()) {
        if (auto c = crews.find(crew->second); c != crews.end()) {
            for (uint64_t mate : c->second.members) {
                const PlayerSession* ms = mate != player_id ? find_session(mate) : nullptr;
                if (ms == nullptr || ms->satchel.active == 0 || ms->satchel.hillside_cave == 0 ||
                    ms->satchel.return_region != island)
                    continue;
                // A mate recorded in some other region is taken to be in the cave already. For one
                // still on the island, a queued move away from it gives the region instead, so
                // that crew members who enter in the same tick can stay together.
                if (ms->region_id != island && ms->region_id != 0) {
                    dungeon = ms->region_id;
                } else {
                    for (const PendingMove& pm : pending_moves_)
                        if (pm.player_id == mate && pm.target_region != island) dungeon = pm.target_region;
                }
                if (dungeon != 0) break;
            }
        }
    }
    // A quest island first tries its own instance. If that yields 0, or the island is an ordinary
    // one, a plain cave dungeon is allocated, so a failed quest instance still leaves the player a
    // way in.
    if (dungeon == 0 && quest_island) dungeon = make_quest_instance_region(arena, biome);
    if (dungeon == 0) dungeon = allocate_dungeon_region(arena, static_cast<ProcgenKind>(kCaveProcgenKarst));
    PendingMove m = into_throat(player_id, dungeon, arena, along, offset, st, std::move(run));
    m.arrival = PendingMove::Arrival::SaveRuinsRun;
    pending_moves_.push_back(std::move(m));
    return true;
}

}  // namespace tw
