// The spawners of every non-player combatant (generic and tethered bots,
// neutral bots, the barrow thralls, ring duelists, dungeon mobs and raid
// bosses), the summon plates, and the disposition operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/world/home_island.h"

namespace tw {

namespace {

constexpr uint8_t kAiGrounded = 0x81;
constexpr const char* kBotNames[5] = {"Deadite Hoplite", "Deadite Vanguard", "Crypt Executioner",
                                      "Ossuary Warlock", "Crypt Bone-Mender"};
constexpr const char* kTetheredDefaultName = "Chained Deadite";
constexpr const char* kNeutralDefaultName = "Wandering Skeleton";

// Folds bone indices into a bit mask at compile time, so bones({1, 9, 11}) gives 0x0A02. An index
// must lie in 0 to 15, because the cast drops higher bits.
constexpr uint16_t bones(std::initializer_list<int> list) {
    uint16_t m = 0;
    for (int b : list) m = static_cast<uint16_t>(m | (1u << b));
    return m;
}

struct MobRow {
    const char* name;
    float body_scale;
    float max_hp;          // 0 = the region default
    // Gates more than armour: when this is 0, spawn_dungeon_mob ignores max_hp and armor_mask too,
    // as it does for the first row.
    uint8_t armor_override;
    uint16_t armor_mask;   // bones dressed in armour kind 2
};

// Indexed by the numeric value of MobArchetype, so row order must follow that enum. The limit of 9
// in spawn_dungeon_mob belongs to this size and must change with it.
constexpr MobRow kMobRows[10] = {
    {"Deadite Guardian", 1.0f, 0.0f, 0, 0},
    {"Basalt Golem", 1.22f, 135.0f, 1, bones({1, 2, 4, 5, 6, 7, 9, 11})},
    {"Gale Wraith", 0.96f, 90.0f, 1, 0},
    {"Cinder Knight", 1.12f, 125.0f, 1, bones({1, 2, 9, 11})},
    {"Void Archon", 2.0f, 240.0f, 1, bones({1, 2, 4, 6, 9, 11})},
    {"Talos, Bronze Colossus", 2.6f, 1600.0f, 1, bones({1, 2, 4, 6, 9, 11})},
    {"7-Headed Bone Hydra", 2.1f, 1400.0f, 1, bones({1})},
    {"The Lich-Emperor", 1.65f, 1350.0f, 1, bones({1, 2, 4, 6})},
    {"Brood Spiderling", 0.62f, 42.0f, 1, 0},
    {"Skitter-Maw, Broodmother", 2.15f, 340.0f, 1, bones({1, 9, 11})},
};

struct DuelRing {
    float cx, cz;
    // Height handed to the floor query as its probe when a duelist's landing point is computed.
    float probe_y;
    // Centre of the spot a player steps on to summon, and the point a new duelist turns to face.
    Vec3 plate;
    const char* name;
    float leash;
    const char* line;
};

constexpr DuelRing kDuelRings[2] = {
    {16.0f, 4.0f, 10.0f, Vec3{8.4f, 9.5f, 1.5f}, "Hydra-Tooth Champion", 7.65f, "Sown from Hydra's teeth!"},
    {-59.0f, 31.5f, 1.3f, Vec3{-65.4f, 0.8f, 31.5f}, "Cove Cutthroat", 6.65f, "Cutlass from the sand!"},
};
constexpr LoadoutId kDuelLoadouts[3] = {0, 1, 2};
constexpr int kMaxLivingDuelists = 2;
constexpr float kDuelistHealth = 100.0f;
constexpr float kDuelistRise_s = 3.0f;
constexpr float kPlateCooldown_s = 4.0f;
constexpr float kPlateHeightBand_m = 1.6f;
constexpr float kPlateReachBotsNpcs_m = 1.15f;

constexpr float kThrallLeash_m = 18.0f;
constexpr float kThrallHealth = 75.0f;

// Clearing the whole field first removes any longer earlier name, which matters because tethered
// bots are named twice. Copying at most size - 1 characters keeps the terminator, so long names
// are cut.
void write_name(CombatantState& s, const char* name) {
    std::memset(s.name, 0, sizeof s.name);
    std::strncpy(s.name, name, sizeof s.name - 1);
}

bool has_text(const char* s) { return s != nullptr && s[0] != '\0'; }

}  // namespace

// Claims a slot and fills in what the spawners here share, returning its index or -1 when none is
// free. The slot is not ready yet: the caller still has to name it, create its bodies and reset it
// at a position, in that order.
int ArenaSim::take_npc_slot(LoadoutId loadout, uint8_t mob_archetype) {
    const int i = alloc_slot();
    if (i < 0) return -1;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s = CombatantSlot{};
    s.active = 1;
    CombatantState& st = s.state;
    st.entity_id = next_id++;
    st.player_id = 0;
    s.disposition = static_cast<uint8_t>(NpcDisposition::Hostile);
    apply_preset_to_state(st, loadout, true);
    sf::mob_archetype(st) = mob_archetype;
    cf::status_flags(st) = kAiGrounded;
    // Neighbouring slots get opposite signs: slot 4 gets +1, slot 5 gets -1.
    s.strafe_sign = i % 2 == 0 ? 1.0f : -1.0f;
    save_slot_base_build(i);
    return i;
}

// Returns the new entity id, or 0 when no slot is free. The other spawners keep that convention.
uint64_t ArenaSim::spawn_bot(LoadoutId loadout) {
    const int i = take_npc_slot(loadout, 0);
    if (i < 0) return 0;
    CombatantState& st = slots[static_cast<size_t>(i)].state;
    // The modulo keeps any loadout inside the five names; loadout 7 takes index 2, "Crypt
    // Executioner".
    write_name(st, kBotNames[loadout % 5]);
    create_bone_bodies(i);
    reset_combatant(i, pick_spawn_point(i, true));
    return st.entity_id;
}

namespace {

int slot_of_id(const std::array<ArenaSim::CombatantSlot, kRegionSlotCount>& slots, uint64_t id) {
    for (int i = 0; i < kCombatantSlotCount; ++i)
        if (slots[static_cast<size_t>(i)].active == 1 && slots[static_cast<size_t>(i)].state.entity_id == id) return i;
    return -1;
}

}  // namespace

// Builds on spawn_bot, then pins the respawn point and leash to the anchor. A max_health of zero
// or less leaves the slot's max_hp as it was.
uint64_t ArenaSim::spawn_tethered_bot(LoadoutId loadout, const Vec3& anchor, float leash, const char* name,
                                      float max_health) {
    const uint64_t id = spawn_bot(loadout);
    if (id == 0) return 0;
    const int i = slot_of_id(slots, id);
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s.fixed_respawn = 1;
    s.fixed_respawn_pos = anchor;
    s.leash_radius = leash;
    if (max_health > 0.0f) s.max_hp = max_health;
    if (has_text(name)) {
        write_name(s.state, name);
        // The guide is recognised by an exact match on the name passed in, and that alone makes a
        // tethered bot friendly.
        if (std::strcmp(name, kGuideName) == 0) s.disposition = static_cast<uint8_t>(NpcDisposition::Friendly);
    } else {
        write_name(s.state, kTetheredDefaultName);
    }
    // spawn_bot has already reset the bot at a picked spawn point, so a second reset is needed to
    // put it at its anchor, once health and leash are set.
    reset_combatant(i, anchor);
    return id;
}

uint64_t ArenaSim::spawn_neutral_bot(LoadoutId loadout, const Vec3& anchor, float leash, const char* name,
                                     float max_health) {
    const uint64_t id = spawn_tethered_bot(loadout, anchor, leash, has_text(name) ? name : kNeutralDefaultName,
                                           max_health);
    if (id == 0) return 0;
    const int i = slot_of_id(slots, id);
    // Set after the tethered spawn so that it replaces whatever disposition was chosen there, even
    // for the guide's name.
    slots[static_cast<size_t>(i)].disposition = static_cast<uint8_t>(NpcDisposition::Neutral);
    sync_slot_hud_state(i);
    return id;
}

void ArenaSim::spawn_gloaming_barrows_bots() {
    struct Thrall {
        LoadoutId loadout;
        float x, z;
    };
    constexpr Thrall kThralls[2] = {{0, 22.0f, -92.0f}, {1, 48.0f, -138.0f}};
    for (const Thrall& t : kThralls) {
        // Anchors sit 0.05 above the sampled ground height at their x and z.
        const Vec3 anchor{t.x, sample_starter_vertex_height(t.x, t.z) + 0.05f, t.z};
        spawn_tethered_bot(t.loadout, anchor, kThrallLeash_m, "Barrow Thrall", kThrallHealth);
    }
}

uint64_t ArenaSim::summon_argonaut_ring_duelist(int ring) {
    if (ring != 1 && ring != 2) return 0;
    const DuelRing& r = kDuelRings[ring - 1];
    int living = 0;
    for (const CombatantSlot& s : slots) {
        // A duelist still rising counts as living, so the cap holds during the rise; a dead one
        // frees its place at once.
        if (s.active == 1 && s.ring_duelist == 1 && s.duel_ring == ring && sf::phase(s.state) != sf::kPhaseDead)
            ++living;
    }
    if (living >= kMaxLivingDuelists) return 0;
    if (free_slot_count() < 1) return 0;

    // One counter serves both rings and picks side and loadout together. It advances before the
    // spawn is attempted. Summon 4 is even, so it uses angle 0.65 and radius 2.65, with loadout
    // index 4 % 3 = 1.
    const uint32_t n = duel_summon_count++;
    const bool odd = (n % 2) == 1;
    const float angle = odd ? -0.85f : 0.65f;
    const float radius = odd ? 3.2f : 2.65f;
    // For ring 1 an even summon lands near (18.1, 5.6) and an odd one near (18.1, 1.6), so
    // consecutive duelists stand about 4 apart.
    Vec3 at{r.cx + std::cos(angle) * radius, 0.0f, r.cz + std::sin(angle) * radius};
    // The palette selects a biome only on the biome island; other arenas pass HomeFjord to the
    // floor query.
    const IslandBiome biome =
        arena == ArenaId::BiomeIsland ? static_cast<IslandBiome>(procgen_desc.palette % 5) : IslandBiome::HomeFjord;
    at.y = arena_support_floor_y_raw_ext(arena, biome, world_seed(), at.x, at.z, r.probe_y, nullptr, 0, nullptr, 0,
                                         0);

    const uint64_t id = spawn_tethered_bot(kDuelLoadouts[n % 3], at, r.leash, r.name, kDuelistHealth);
    if (id == 0) return 0;
    const int i = slot_of_id(slots, id);
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // These two marks are what the living count above looks for, so a duelist without them would
    // not count towards the cap.
    s.ring_duelist = 1;
    s.duel_ring = static_cast<uint8_t>(ring);
    // Entered after the tethered spawn, whose resets come first.
    cf::enter_phase(st, sf::kPhaseRising, kDuelistRise_s);
    // Sets the top bit and leaves the lower seven as they were.
    st.boss_phase = static_cast<uint8_t>(st.boss_phase | 0x80u);
    // Forward is (-sin yaw, -cos yaw), hence both negations. From (18.1, 5.6) to the plate at
    // (8.4, 1.5) the yaw is atan2(9.7, 4.1), about 1.17, whose forward points to negative x and z.
    st.yaw = std::atan2(-(r.plate.x - st.pos.x), -(r.plate.z - st.pos.z));
    repose_slot(i);
    emit(CombatEventKind::SpokenLine, id, 0, st.pos + Vec3{0.0f, 0.6f, 0.0f}, 1, 1.0f, r.line);
    return id;
}

void ArenaSim::step_summon_plates(float dt) {
    if (arena != ArenaId::GraveyardHub) return;
    // Clamping to exactly zero matters, because the plate test below compares the cooldown with
    // 0.0f.
    for (float& c : summon_plate_cooldowns_s)
        if (c > 0.0f) c = std::max(c - dt, 0.0f);
    for (int i = 0; i < kRegionSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        // AI combatants cannot trigger a plate, so a duelist walking over one summons nobody.
        if (s.active != 1 || sf::is_ai(s.state)) continue;
        const uint8_t ph = sf::phase(s.state);
        if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) continue;
        for (int ring = 1; ring <= 2; ++ring) {
            float& cooldown = summon_plate_cooldowns_s[ring - 1];
            if (cooldown != 0.0f) continue;
            const Vec3& plate = kDuelRings[ring - 1].plate;
            const Vec3& p = s.state.pos;
            if (std::fabs(p.y - plate.y) > kPlateHeightBand_m) continue;
            if (std::hypot(p.x - plate.x, p.z - plate.z) > kPlateReachBotsNpcs_m) continue;
            // The cooldown starts only on success: a full ring is tried again on each step while
            // someone stands there. No stepping off is needed, so a player who stays put summons
            // again once the cooldown ends.
            if (summon_argonaut_ring_duelist(ring) != 0) {
                cooldown = kPlateCooldown_s;
                // Summoning costs the player any remaining spawn protection.
                s.spawn_protection_s = 0.0f;
            }
        }
    }
}

uint64_t ArenaSim::spawn_dungeon_mob(MobArchetype archetype, LoadoutId loadout, const Vec3& pos, const char* name) {
    // Values above 9 fall back to row 0, and the clamped value is used for the slot and the switch
    // as well.
    const uint8_t k = static_cast<uint8_t>(archetype) > 9 ? 0 : static_cast<uint8_t>(archetype);
    const MobRow& row = kMobRows[k];
    const int i = take_npc_slot(loadout, k);
    if (i < 0) return 0;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;

    // The body scale is carried in the pose_rate field of the state.
    st.pose_rate = row.body_scale;  // body_scale
    if (row.armor_override != 0) {
        s.max_hp = row.max_hp;
        s.armor_override = 1;
        s.armor_override_mask = row.armor_mask;
    }
    switch (static_cast<MobArchetype>(k)) {
        case MobArchetype::Talos: s.talos_stagger_budget = 160.0f; break;
        case MobArchetype::BoneHydra:
            cf::hydra_heads(s.state) = 7;
            cf::hydra_burned_mask(s.state) = 0;
            std::fill(std::begin(s.hydra_head_hp), std::end(s.hydra_head_hp), 150.0f);
            break;
        case MobArchetype::LichEmperor: cf::element(st) = 3; break;
        case MobArchetype::BroodSpiderling:
            // The weapon and off-hand replace the loadout's only on a custom
            // build, which is also what carries them through a respawn.
            cf::custom_loadout(st) = 1;
            cf::weapon(st) = static_cast<WeaponKind>(3);
            st.offhand = 0;
            break;
        case MobArchetype::Broodmother:
            s.brood_stagger_budget = 95.0f;
            cf::custom_loadout(st) = 1;
            cf::weapon(st) = static_cast<WeaponKind>(0);
            st.offhand = 0;
            break;
        default: break;
    }
    // Weapon, off-hand and element live on through every respawn.
    save_slot_base_build(i);
    write_name(st, has_text(name) ? name : row.name);
    create_bone_bodies(i);
    reset_combatant(i, pos);
    return st.entity_id;
}

// Each boss has a fixed loadout, and any kind other than the two named cases spawns Talos. An
// empty or null name takes the one in the mob table.
uint64_t ArenaSim::spawn_raid_boss(RaidBossKind kind, const Vec3& pos, const char* name) {
    switch (kind) {
        case RaidBossKind::BoneHydra: return spawn_dungeon_mob(MobArchetype::BoneHydra, 2, pos, name);
        case RaidBossKind::LichEmperor: return spawn_dungeon_mob(MobArchetype::LichEmperor, 3, pos, name);
        default: return spawn_dungeon_mob(MobArchetype::Talos, 1, pos, name);
    }
}

bool ArenaSim::set_combatant_disposition(uint64_t id, NpcDisposition disposition) {
    if (id == 0) return false;
    const int i = slot_of_id(slots, id);
    if (i < 0) return false;
    // Only the low two bits count, and 3 becomes 1: an input of 6 gives 2, while 7 gives 3 and
    // then 1.
    uint8_t d = static_cast<uint8_t>(static_cast<uint8_t>(disposition) & 3u);
    if (d == 3) d = 1;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s.disposition = d;
    // Recorded provocations matter only under disposition 1, so leaving it forgets the attackers
    // and their timer.
    if (d != 1) {
        s.swing_hits.clear();
        s.swing_hit_timer = 0.0f;
    }
    sync_slot_hud_state(i);
    return true;
}

// Reports the effective disposition, which may differ from the stored byte. An unknown id yields
// 0, the same as a real disposition of 0.
uint8_t ArenaSim::combatant_disposition(uint64_t id) const {
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == id) return effective_slot_disposition(i);
    }
    return 0;
}

// Remembers an attacker against a living AI victim of disposition 1; self-hits, out-of-range slots
// and inactive slots are ignored.
void ArenaSim::record_slot_provocation(int victim, int attacker) {
    if (victim == attacker || victim < 0 || attacker < 0 || victim >= kCombatantSlotCount ||
        attacker >= kCombatantSlotCount)
        return;
    CombatantSlot& v = slots[static_cast<size_t>(victim)];
    const CombatantSlot& a = slots[static_cast<size_t>(attacker)];
    if (v.active != 1 || a.active != 1) return;
    if (!sf::is_ai(v.state) || v.disposition != 1 || sf::phase(v.state) == sf::kPhaseDead) return;
    // Stores the entity id, not the slot index, so a later occupant of the attacker's slot does
    // not inherit the grudge.
    v.swing_hits.insert(a.state.entity_id);
    // One timer covers all recorded attackers, and each new hit restarts it in full.
    v.swing_hit_timer = v.provocation_window_s;
    sync_slot_hud_state(victim);
}

}  // namespace tw
