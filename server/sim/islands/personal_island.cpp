// The personal island record: configuration for an owner, identity and vault
// setters, who may command an island or fortress, the war-room table, and
// hiring island workers.
#include "server/sim/islands/personal_island.h"

#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/island_placement.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

// Applies to War Room Table buildings. The built-in fortress table is tested with its own shorter
// reach and height band below.
constexpr float kWarRoomReach_m = 4.2f;
constexpr float kCombatIntensityUnderAttack = 0.1f;
constexpr uint8_t kRankOfficer = 1;  // ranks 0 (leader) and 1 (officer) command a fortress
constexpr float kFaceTableMin_m = 0.2f;
constexpr uint8_t kDuelingRing = static_cast<uint8_t>(IslandBuildingKind::DuelingRing);
// The fortress's built-in strategy table.
constexpr float kBuiltInTableX = 3.4f, kBuiltInTableZ = -8.2f;
constexpr float kBuiltInTableReach_m = 2.85f, kBuiltInTableBand_m = 2.2f;

// Spawn points of hired workers without a home.
constexpr Vec3 kGuardSpawn{-3.5f, 0.05f, 7.5f};
constexpr Vec3 kWorkerSpawn{0.0f, 0.0f, 8.5f};
// The doorstep lies this far beyond the home's +z face. An unturned home's footprint, grown by the
// 0.4 m body radius, ends at half_extents.z + 0.4, and the doorstep is at half_extents.z + 0.9, so
// the home does not block its own spawn point: 0.5 m remain.
constexpr float kHomeSpawnUp_m = 0.05f, kHomeSpawnOut_m = 0.9f;
// A worker's body at a spawn point: its radius and the height band it fills.
constexpr float kSpawnBodyRadius_m = 0.4f, kSpawnBodyLow_m = 0.3f, kSpawnBodyHigh_m = 1.8f;
// Picked by role in hire_island_worker and passed to the spawned bot as its tether: guards 8.5 m,
// peons 38 m, the other roles 2.5 m.
constexpr float kGuardLeash_m = 8.5f, kPeonLeash_m = 38.0f, kWorkerLeash_m = 2.5f;
constexpr float kGuardHealth = 115.0f, kWorkerHealth = 80.0f;
// The loadouts island workers fight with.
constexpr LoadoutId kGuardLoadout = 1;
constexpr LoadoutId kWorkerLoadout = 0;
constexpr uint8_t kRtsTaskGuard = 8;
// Limits rts_workers alone. The hiring limit on the island record is kMaxIslandWorkers, checked
// separately.
constexpr size_t kMaxRtsWorkers = 32;

// Finds the live, non-AI slot of a player, or nullptr when the id is 0 or the player has no active
// body here. The pointer refers into sim.slots, so it is good only while that slot keeps its
// occupant.
const ArenaSim::CombatantSlot* own_slot(const ArenaSim& sim, uint64_t player_id) {
    if (player_id == 0) return nullptr;
    for (const ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return &s;
    return nullptr;
}

// Whether a worker's body at p would stand in the level's walls or in a
// standing building: a home's doorstep may fall on a wall of the level.
bool pi_spawn_blocked(const ArenaSim& sim, const Vec3& p) {
    // For a point at height 0.05 the body fills 0.35 to 1.85. Starting the band above the feet
    // lets low slabs and steps pass: a volume whose top is at 0.35 or lower does not block.
    const float low = p.y + kSpawnBodyLow_m, high = p.y + kSpawnBodyHigh_m;
    if (sim.layout_active == 1) {
        for (const ProcgenVolume& v : sim.layout.volumes) {
            // Volumes are placed by their centre, so their height range is centre plus and minus
            // half_extents.y. Walkable volumes are skipped, and one that merely touches the edge
            // of the band does not count.
            if (v.walkable != 0 || v.center.y + v.half_extents.y <= low || v.center.y - v.half_extents.y >= high)
                continue;
            if (procgen_detail::footprint_contains(v, p.x, p.z, kSpawnBodyRadius_m)) return true;
        }
    }
    for (const IslandBuildingNet& b : sim.personal_island.buildings) {
        // Buildings are placed by their base, unlike the volumes above, so the top is the base
        // plus twice the half height.
        if (b.position.y + 2.0f * b.half_extents.y <= low || b.position.y >= high) continue;
        // Passing p as both ends shrinks the segment to a point, and the body's radius is added to
        // the building's half extents instead, which makes this a test of a round body against a
        // turned box.
        if (segment_hits_oriented_footprint_xz(p, p, b.position, b.half_extents.x + kSpawnBodyRadius_m,
                                               b.half_extents.z + kSpawnBodyRadius_m, b.yaw))
            return true;
    }
    return false;
}

// A guild id of 0 means the caller did not supply one, and the player's own slot is asked. The
// result can still be 0, so callers must check that the fortress has a guild before comparing, or
// two zeros would count as the same guild.
uint32_t guild_or_own(const ArenaSim& sim, uint64_t player_id, uint32_t guild_id) {
    if (guild_id != 0) return guild_id;
    const ArenaSim::CombatantSlot* s = own_slot(sim, player_id);
    return s != nullptr ? s->state.guild_id : 0;
}

bool fortress_table_building_usable(const DestructibleBuildingNet& b) {
    return b.kind == static_cast<uint8_t>(IslandBuildingKind::WarRoomTable) &&
           (b.flags & (kBuildingFlagUnfinished | kBuildingFlagRuined)) == 0;
}

// The fortress's table within reach of p: a usable War Room Table building;
// when the fortress has none in any state and its command hall (style 4)
// stands, the built-in table.
bool fortress_table_near(const ArenaSim& sim, const Vec3& p, Vec3* table) {
    bool has_table_building = false, hall_ruined = false;
    for (const DestructibleBuildingNet& b : sim.building_nets) {
        // Noted before the usable test, so an unfinished or ruined table also keeps the built-in
        // one out of use, wherever it stands.
        if (b.kind == static_cast<uint8_t>(IslandBuildingKind::WarRoomTable)) has_table_building = true;
        if (b.spec_kind == 4 && (b.flags & kBuildingFlagRuined) != 0) hall_ruined = true;
        if (!fortress_table_building_usable(b)) continue;
        const Vec3 d = p - b.position;
        // The distance is measured in three dimensions, so a table 5 m straight overhead is out of
        // reach. The built-in table below separates horizontal reach from height instead.
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= kWarRoomReach_m) {
            if (table != nullptr) *table = b.position + Vec3{0.0f, 1.85f, 0.0f};
            return true;
        }
    }
    // This must wait for the whole scan, since a later record may still be a table or a ruined
    // hall. The hall counts against the built-in table only through a ruined record; with no style
    // 4 record at all, the flag stays false.
    if (has_table_building || hall_ruined) return false;
    // The built-in table has no record of its own, so its height comes from the first chamber of
    // the layout, or 0 without one.
    const float floor = sim.layout_active == 1 && !sim.layout.chambers.empty() ? sim.layout.chambers[0].floor_y : 0.0f;
    const float dx = p.x - kBuiltInTableX, dz = p.z - kBuiltInTableZ;
    // Standing on that floor at x 3.4, z -6.0 gives a distance of 2.2 and passes; at z -5.0 it is
    // 3.2 and fails.
    if (std::fabs(p.y - floor) > kBuiltInTableBand_m || std::sqrt(dx * dx + dz * dz) > kBuiltInTableReach_m)
        return false;
    if (table != nullptr) *table = Vec3{kBuiltInTableX, floor + 1.38f, kBuiltInTableZ};
    return true;
}

}  // namespace

// Resets the region for a new owner. The old workers' combatants must go first, because their
// entity ids are read from personal_island.workers, which the later reset of the record empties;
// after that they could no longer be found from here and would stay in their slots.
void ArenaSim::configure_personal_island(uint64_t owner_id, const std::string& name, uint32_t vault_gold,
                                         uint16_t dock_skull_trophies) {
    // 1. The old workers' combatants go.
    for (const IslandWorkerNet& w : personal_island.workers) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& s = slots[static_cast<size_t>(i)];
            // An entity id of 0 marks a worker without a combatant and must not match a slot.
            if (w.entity_id == 0 || s.active != 1 || s.state.entity_id != w.entity_id) continue;
            free_slot(i);
        }
    }
    // 2-3. Buildings, books and queues of the old island.
    fire.structures.clear();
    clear_destructible_buildings();
    rts_stockpile = rts::kRtsStockpileOnConfigure;
    clear_rts_workers();
    rts_flow_fields.clear();   // fields of the old island's buildings and goals
    paid_building_costs.clear();
    starter_mine_breaches.clear();
    trap_triggers.clear();
    worker_work_timers.clear();
    terraform = procgen::TerraformStack{};
    // 4. The flora header back to its defaults; the ecology seeds the plants afterwards.
    {
        // Just these five header fields are copied from a default object. Assigning the whole
        // object would also overwrite the other flora state, which this step leaves alone.
        const LivingFloraSim fresh_header{};
        flora.arena = fresh_header.arena;
        flora.biome = fresh_header.biome;
        flora.seed = fresh_header.seed;
        flora.fast_growth = fresh_header.fast_growth;
        flora.time_scale = fresh_header.time_scale;
    }
    // 5. The island's resource nodes, when it has none.
    if (arena == ArenaId::PersonalIsland && island_nodes.empty())
        island_nodes = generate_rts_arena_resource_nodes(arena, layout_active == 1 ? &layout : nullptr);
    // 6-7. The record, reset and given to the owner.
    personal_island = PersonalIslandNet{};
    // Kept outside the record, so resetting personal_island does not clear it.
    island_mined_ore = 0;
    personal_island.active = 1;
    personal_island.owner_id = owner_id;
    personal_island.vault_gold = vault_gold;
    personal_island.dock_skull_trophies = dock_skull_trophies;
    set_personal_island_name(personal_island, name);
    // Whether the identity is known follows from the owner id alone here. The island_id and
    // owner_warrior_id strings are left as they were; set_personal_island_identity sets those.
    identity_known = owner_id != 0;
    // 8. Crimes and the bunker's countdown.
    island_crime_timers.clear();
    bunker_seal_countdown = -1.0f;
    // 9. An island's doors and gates open: left out of the static world.
    if (arena == ArenaId::PersonalIsland && procgen_flag == 0) {
        // A region whose flag is already set skips this block, so configuring it again causes no
        // second rebuild here. Without an active layout the flag is still raised and only the
        // rebuild is left out.
        procgen_flag = 1;
        if (layout_active == 1) rebuild_static_world();
    }
    // 10.
    sync_starter_mine_seal_body();
}

void ArenaSim::set_personal_island_identity(const std::string& id, const std::string& owner, bool known) {
    // The arguments may be references to the sim's own strings, for example when a caller changes
    // just the known flag; such a string is left in place.
    if (&id != &island_id) island_id = id;
    if (&owner != &owner_warrior_id) owner_warrior_id = owner;
    identity_known = known;
}

void ArenaSim::credit_personal_island_vault(uint32_t amount, bool count_trophy) {
    if (personal_island.active == 0) return;
    // Gold stops at the u32 maximum instead of wrapping: 4294967290 plus 10 gives 4294967295. The
    // trophy count likewise stays at 65535, and it rises by one even when the amount is 0.
    personal_island.vault_gold = add_island_gold(personal_island.vault_gold, amount);
    if (count_trophy && personal_island.dock_skull_trophies < UINT16_MAX) personal_island.dock_skull_trophies += 1;
}

// Replaces the balance, where credit_personal_island_vault adds to it. The trophies argument is
// ignored unless set_trophies is true.
void ArenaSim::set_personal_island_vault_gold(uint32_t gold, uint16_t trophies, bool set_trophies) {
    if (personal_island.active == 0) return;
    personal_island.vault_gold = gold;
    if (set_trophies) personal_island.dock_skull_trophies = trophies;
}

// The owner passes without any guild test. Anyone else needs the fortress's guild and the steward
// flag together. With a guild id of 0 the player must have a body here to read it from; with a
// given id no slot is needed.
bool ArenaSim::is_island_steward_authorized(uint64_t player_id, uint32_t guild_id, bool steward) const {
    if (player_id == 0 || personal_island.active == 0) return false;
    if (player_id == personal_island.owner_id) return true;
    if (guild_id == 0) {
        const CombatantSlot* s = own_slot(*this, player_id);
        if (s == nullptr) return false;
        guild_id = s->state.guild_id;
    }
    return fortress.guild_id != 0 && fortress.guild_id == guild_id && steward;
}

// The reason is written only on refusal and may be null. On success the string keeps its earlier
// content, so callers must go by the return value.
bool ArenaSim::is_player_authorized_for_island_rts(uint64_t player_id, std::string* reason) const {
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    if (player_id == 0) return refuse("Invalid player session");
    const bool sandbox = local_sandbox != 0;
    if (arena == ArenaId::GraveyardHub && sandbox) return true;
    if (arena == ArenaId::GuildFortress) {
        const CombatantSlot* s = own_slot(*this, player_id);
        if (s == nullptr) return refuse("Commander not present in fortress");
        if (fortress.guild_id == 0) {
            if (sandbox) return true;
            return refuse("Fortress guild ownership uninitialized");
        }
        if (s->state.guild_id != fortress.guild_id)
            return refuse("Only defending guild leaders & officers may command this fortress");
        // Looked up with find because a missing entry must not read as rank 0, which is the
        // leader.
        const auto rank = guild_ranks.find(player_id);
        if (rank == guild_ranks.end()) {
            if (sandbox) return true;
            return refuse("Guild Leader or Officer rank required for fortress RTS commands");
        }
        // Smaller numbers rank higher: 0 and 1 pass, 2 and above are refused.
        if (rank->second > kRankOfficer)
            return refuse("Guild Leader or Officer rank required for fortress RTS commands");
        return true;
    }
    if (arena == ArenaId::PersonalIsland) {
        if (sandbox && personal_island.owner_id == 0) return true;
        // The player id is nonzero by now, so an island without an owner refuses everybody outside
        // the sandbox.
        if (personal_island.owner_id != player_id) return refuse("Only the island owner may issue RTS commands");
        return true;
    }
    return refuse("RTS commands require PersonalIsland or GuildFortress");
}

bool ArenaSim::is_island_under_active_attack() const {
    // During a siege the standard alone decides: once it is captured the fortress no longer counts
    // as under attack, whatever the alarm level says.
    if (arena == ArenaId::GuildFortress && fortress.siege_active == 1) return fortress.standard_captured != 1;
    // Outside a fortress, a region without a guild stops here, so neither intruders nor a raised
    // alarm make it count as attacked.
    if (arena != ArenaId::GuildFortress && fortress.guild_id == 0) return false;
    if (personal_island.active != 0 && (personal_island.intruder_count > 0 || personal_island.alarm_raised != 0))
        return true;
    return alarm_level > kCombatIntensityUnderAttack;
}

// Decides in two stages: first whether the player has the right to command, then, during an
// attack, whether they stand at the table. The second stage spares nobody, not even the owner.
bool ArenaSim::can_issue_overhead_rts_command(uint64_t player_id, uint32_t guild_id, bool steward,
                                              bool guild_members_allowed) const {
    // 1.
    if (player_id == 0) return false;
    const bool island = personal_island.active != 0;
    const bool fortress_region = arena == ArenaId::GuildFortress;
    if (!island && !fortress_region) return false;
    // 2.
    guild_id = guild_or_own(*this, player_id, guild_id);
    // The nonzero test keeps a guildless player from matching a guildless fortress.
    const bool same_guild = fortress.guild_id != 0 && guild_id == fortress.guild_id;
    // 3-5.
    // A fortress's own command check decides there, though the hub gives a
    // fortress an island record too.
    bool pass = false;
    if (fortress_region) pass = is_player_authorized_for_island_rts(player_id, nullptr);
    else pass = player_id == personal_island.owner_id || (same_guild && steward);
    // Widens the right to plain members when the caller allows it. A fortress member of rank 3 is
    // refused by the rank check above but passes here with guild_members_allowed set.
    if (!pass && guild_members_allowed && same_guild) pass = true;
    if (!pass) return false;
    // 6. Under attack only from the war-room table.
    if (is_island_under_active_attack()) return is_player_commanding_war_room_table(player_id);
    return true;
}

bool ArenaSim::toggle_island_dueling_ring(uint64_t player_id, uint32_t guild_id, bool steward) {
    // Plain guild membership is not enough for this law, hence the false. Both checks come before
    // the flip, so a refusal leaves the law unchanged.
    if (!can_issue_overhead_rts_command(player_id, guild_id, steward, false)) return false;
    if (!island_prerequisite_stands(kDuelingRing, personal_island.buildings)) return false;
    personal_island.dueling_ring_law = personal_island.dueling_ring_law != 0 ? 0 : 1;
    return true;
}

bool ArenaSim::is_player_commanding_war_room_table(uint64_t player_id) const {
    const CombatantSlot* s = own_slot(*this, player_id);
    // The phase alone is not enough: the table is looked for again on each call, so a player moved
    // out of reach, or whose table has been ruined, loses command although the phase still stands.
    if (s == nullptr || s->state.phase != CombatPhase::CommandingWarTable) return false;
    // A fortress's tables are its own, whatever its island record says: the
    // hub configures a fortress as an island too, and its buildings are live
    // records only, never island buildings.
    if (arena == ArenaId::GuildFortress) return fortress_table_near(*this, s->state.pos, nullptr);
    if (personal_island.active != 0)
        return is_near_constructed_war_room_table(arena, s->state.pos, personal_island.buildings, nullptr,
                                                  kWarRoomReach_m);
    return false;
}

// All checks come before the first write, so a refusal leaves the player's state untouched.
// Someone already in command is not refused; a repeated call turns them to the table again and
// restarts the phase timer.
bool ArenaSim::assume_war_room_command(uint64_t player_id, uint32_t guild_id, bool) {
    // 1.
    if (player_id == 0) return false;
    if (personal_island.active == 0 && arena != ArenaId::GuildFortress) return false;
    // 2. Standing, free and able.
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const CombatPhase ph = st.phase;
    if ((cf::status_flags(st) & cf::kStatusCrawling) != 0 || ph == CombatPhase::Shattered ||
        ph == CombatPhase::RisingFromGrave || ph == CombatPhase::Downed || ph == CombatPhase::Reassembling ||
        st.parent_ship_id != 0 || st.mount_id != 0 || st.attached_rope_id != 0)
        return false;
    // 3. Only the owner or the region's guild.
    const bool owner = personal_island.active != 0 && personal_island.owner_id == player_id;
    // The owner needs no guild. For others the fortress's guild is tested against 0 first, because
    // guild_or_own may return 0 as well.
    if (!owner && (fortress.guild_id == 0 || guild_or_own(*this, player_id, guild_id) != fortress.guild_id))
        return false;
    // 4. The table.
    Vec3 table{};
    const bool found = arena == ArenaId::GuildFortress
                           ? fortress_table_near(*this, st.pos, &table)
                           : is_near_constructed_war_room_table(arena, st.pos, personal_island.buildings, &table,
                                                                kWarRoomReach_m);
    if (!found) return false;
    // 5. Face it and take command.
    const float dx = table.x - st.pos.x, dz = table.z - st.pos.z;
    // Yaw 0 looks along -z: a table 2 m that way gives dz -2 and atan2(0, 2) = 0, while one
    // towards +x gives minus a quarter turn. Within 0.2 m the direction means little, so the old
    // yaw stays.
    if (std::sqrt(dx * dx + dz * dz) > kFaceTableMin_m) st.yaw = std::atan2(-dx, -dz);
    st.phase = CombatPhase::CommandingWarTable;
    st.phase_timer = 0.0f;
    st.phase_duration = 0.0f;
    // Movement carried in from the approach would otherwise go on into the command phase.
    st.vel = Vec3{};
    // A swing asked for on the way in must not land from the table.
    s.pending_attack = 0;
    s.queued_attack = 0;
    repose_slot(slot);
    return true;
}

bool ArenaSim::release_war_room_command(uint64_t player_id) {
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    // Without this test a release could cut short another phase, such as Downed, and put the
    // player straight back to Ready.
    if (st.phase != CombatPhase::CommandingWarTable) return false;
    st.phase = CombatPhase::Ready;
    st.phase_timer = 0.0f;
    repose_slot(slot);
    return true;
}

// Returns the new combatant's entity id, or 0 when nothing was hired. The combatant is spawned
// before anything is recorded, so a failed spawn leaves no worker entry behind. A null name takes
// the role's default.
uint64_t ArenaSim::hire_island_worker(uint8_t role, const char* name) {
    // 1.
    auto& workers = personal_island.workers;
    // The role is checked here because it arrives as a raw number and is used below for names,
    // homes and the record.
    if (workers.size() >= kMaxIslandWorkers || role >= kIslandWorkerRoleCount) return 0;
    const bool guard = role == static_cast<uint8_t>(IslandWorkerRole::RampartGuard);
    const bool peon = role == static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon);
    // 2. At its home, else the fixed spawn; a home whose doorstep lies in a
    // wall keeps the worker but not the spot (it would be walled in there).
    Vec3 spawn = guard ? kGuardSpawn : kWorkerSpawn;
    uint16_t home = 0;
    // The first building that houses the role becomes the home, and the search ends there even if
    // its doorstep is blocked. Later homes are not tried; the worker then starts at the fixed
    // spawn.
    for (const IslandBuildingNet& b : personal_island.buildings) {
        if (!island_building_houses_role(b.kind, role)) continue;
        const Vec3 doorstep{b.position.x, b.position.y + kHomeSpawnUp_m,
                            b.position.z + b.half_extents.z + kHomeSpawnOut_m};
        if (!pi_spawn_blocked(*this, doorstep)) spawn = doorstep;
        home = b.id;
        break;
    }
    // 3. The combatant.
    const char* worker_name = name != nullptr ? (name[0] == '\0' ? "Chained Deadite" : name)
                                              : island_worker_default_name(role);
    const float leash = guard ? kGuardLeash_m : (peon ? kPeonLeash_m : kWorkerLeash_m);
    const uint64_t id = spawn_tethered_bot(guard ? kGuardLoadout : kWorkerLoadout, spawn, leash, worker_name,
                                           guard ? kGuardHealth : kWorkerHealth);
    if (id == 0) return 0;
    // 4. The owner's.
    for (CombatantSlot& s : slots)
        if (s.active == 1 && s.state.entity_id == id) sf::owner_player_id(s.state) = personal_island.owner_id;
    // 5. The record.
    IslandWorkerNet w;
    w.id = static_cast<uint16_t>(workers.size() + 1);
    w.entity_id = id;
    w.role = role;
    w.state = guard ? kWorkerGuarding : kWorkerIdle;
    // Takes the id of the home found above, or 0 when no building houses the role.
    w.worker_word_18 = home;
    w.position = spawn;
    w.order_kind = kWorkerNewOrderKind;
    w.order_target = spawn;
    workers.push_back(w);
    // 6.
    personal_island.worker_supply_cap = compute_island_worker_supply_cap(personal_island.buildings);
    // The count mirrors the list and must be refreshed after the push.
    personal_island.worker_count = static_cast<uint8_t>(workers.size());
    register_or_sync_rts_worker(w.id, id, role, spawn);
    return id;
}

// Keeps one RTS record per worker. A match on either id refreshes the combatant, role, position
// and home but leaves the current task alone, so syncing does not interrupt an order. Without a
// match a new record is added.
void ArenaSim::register_or_sync_rts_worker(uint16_t worker_id, uint64_t combatant_id, uint8_t role, const Vec3& pos) {
    if (combatant_id == 0) return;
    for (RtsWorkerSnapshotNet& r : rts_workers) {
        // A worker id of 0 means it is not known, so the match then rests on the combatant alone.
        if ((worker_id != 0 && r.id == worker_id) || r.entity_id == combatant_id) {
            r.entity_id = combatant_id;
            r.role = role;
            r.position = pos;
            // Keyed by the record's own id, which can differ from worker_id when the match came
            // from the combatant.
            rts_worker_runtime[r.id].home = pos;
            return;
        }
    }
    if (rts_workers.size() >= kMaxRtsWorkers) return;
    RtsWorkerSnapshotNet r{};
    // Takes the largest id plus one: with records 1, 2 and 5 the new one is 6.
    if (worker_id == 0) worker_id = next_record_id(rts_workers);
    r.id = worker_id;
    r.entity_id = combatant_id;
    r.role = role;
    r.task = role == static_cast<uint8_t>(IslandWorkerRole::RampartGuard) ? kRtsTaskGuard : 0;
    r.position = pos;
    rts_workers.push_back(r);
    rts_worker_runtime[worker_id].home = pos;
}

// The id is the combatant's entity id, not the worker record's. Ids that belong to no island
// worker give false.
bool ArenaSim::is_worker_sheltered(uint64_t id) const {
    if (id == 0 || personal_island.active == 0) return false;
    for (const IslandWorkerNet& w : personal_island.workers)
        if (w.entity_id == id) return w.state == kWorkerSheltered;
    return false;
}

}  // namespace tw
