// Combatant slots and bone bodies: which slot a new combatant
// takes, where it enters the world, its fresh life, the twelve kinematic bone
// bodies that follow its pose and the disposition its HUD byte shows.
#include <array>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/base/math.h"
#include "shared/scene/arena_stations.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

struct SpawnXZ {
    float x, z;
};
constexpr SpawnXZ kForestSpawns[8] = {{0, 4.4f},     {0, -4.4f},     {-4.4f, 0},     {4.4f, 0},
                                      {-3.4f, 3.4f}, {3.4f, -3.4f}, {-3.4f, -3.4f}, {3.4f, 3.4f}};
constexpr SpawnXZ kGraveyardHumanSpawns[8] = {{-78, -32}, {-66, -32}, {-82, -26}, {-62, -26},
                                              {-82, -20}, {-62, -20}, {-78, -16}, {-66, -16}};
constexpr SpawnXZ kGraveyardPitSpawns[8] = {{16, 0.4f},    {16, 7.6f},    {12.6f, 4},    {19.4f, 4},
                                            {13.4f, 1.4f}, {18.6f, 6.6f}, {13.4f, 6.6f}, {18.6f, 1.4f}};
constexpr SpawnXZ kSpawns[8] = {{0, 4.8f},     {0, -6.8f},    {-6.8f, -1}, {6.8f, -1},
                                {-4.2f, 6.5f}, {4.2f, -8.5f}, {-8.5f, -6}, {8.5f, 6}};

constexpr uint64_t kBoneUserFlag = 0x8000;
constexpr float kBoneFriction = 0.5f;

bool is_dungeon(ArenaId a) { return a >= ArenaId::DungeonEarth && a <= ArenaId::DungeonAether; }

float face_point(const Vec3& p, float tx, float tz) { return std::atan2(-(tx - p.x), -(tz - p.z)); }

// Deck spawn point of a hull class, ship-local.
Vec3 deck_spawn_of_class(uint8_t hull_class) {
    switch (static_cast<ShipHullClass>(hull_class)) {
        case ShipHullClass::OarSkiff: return Vec3{0.0f, 0.02f, -0.6f};
        case ShipHullClass::ArgonautGalley: return Vec3{0.0f, 4.05f, -6.2f};
        case ShipHullClass::BroadsideBrig: return Vec3{0.0f, 0.12f, -1.8f};
        default: return Vec3{0.0f, 0.05f, -2.2f};  // the classic cutter and any other hull
    }
}

}  // namespace

uint64_t bone_body_user_data(int slot, int bone) {
    return kBoneUserFlag | ((static_cast<uint64_t>(slot) & 0xFF) << 4) | static_cast<uint64_t>(bone);
}

int ArenaSim::alloc_slot() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (slots[static_cast<size_t>(i)].active != 1) return i;
    }
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.reclaim_when_dead == 1 && sf::phase(s.state) == sf::kPhaseDead) {
            destroy_bone_bodies(i);
            s.active = 0;
            return i;
        }
    }
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.reclaim_any == 1) {
            destroy_bone_bodies(i);
            s.reclaim_any = 0;
            s.active = 0;
            return i;
        }
    }
    return -1;
}

int ArenaSim::free_slot_count() const {
    int n = 0;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.reclaim_any == 1) ++n;
    }
    return n;
}

void ArenaSim::free_slot(int slot) {
    destroy_bone_bodies(slot);
    slots[static_cast<size_t>(slot)].active = 0;
}

void ArenaSim::create_bone_bodies(int slot) {
    if (slot < 0 || slot >= kRegionSlotCount || !phys::world_is_valid(world)) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const SkeletonPose pose = combatant_world_pose(s.state);
    for (int b = 0; b < kBoneCount; ++b) {
        destroy_body(s.bone_bodies[static_cast<size_t>(b)]);
        phys::BodyDef bd = phys::default_body_def();
        bd.type = phys::BodyType::Kinematic;
        bd.position = pose.bones[b].pos;
        bd.rotation = pose.bones[b].rot;
        bd.user_data = bone_body_user_data(slot, b);
        const phys::BodyId body = phys::create_body(world, bd);
        if (!body) continue;
        phys::ShapeDef sd = phys::default_shape_def();
        sd.friction = kBoneFriction;
        sd.filter.category = kCategoryBone;
        sd.filter.mask = kMaskBone;
        const Vec3 h = pose.bone_half_extents[b];
        phys::create_hull_shape(body, sd, phys::make_box_hull(h.x, h.y, h.z));
        s.bone_bodies[static_cast<size_t>(b)] = body;
    }
}

void ArenaSim::sync_bone_bodies(int slot, const SkeletonPose& pose) {
    if (slot < 0 || slot >= kRegionSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint8_t ph = sf::phase(s.state);
    const bool gone = ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned ||
                      ph == sf::kPhaseReviving;
    // The usual tick: every bone already enabled exactly when it shows, so
    // only the poses change and the bones go to the physics layer as one
    // batch (the same poses in the same order as one call per bone).
    if (!gone) {
        std::array<phys::BodyId, kBoneCount> ids;
        std::array<Transform, kBoneCount> at;
        int n = 0;
        bool steady = true;
        for (int b = 0; b < kBoneCount && steady; ++b) {
            const phys::BodyId body = s.bone_bodies[static_cast<size_t>(b)];
            if (!body) continue;
            const bool shows = pose.bone_visible[b] == 1;
            steady = phys::body_is_enabled(body) == shows;
            if (shows) {
                ids[static_cast<size_t>(n)] = body;
                at[static_cast<size_t>(n++)] = pose.bones[b];
            }
        }
        if (steady) {
            phys::body_set_transforms(ids.data(), at.data(), n);
            return;
        }
    }
    // A bone to enable or disable first: bone by bone, each change before
    // the pose of the next bone, the order the engine must see them in. A
    // stale or empty handle reads as disabled and every call below ignores
    // it, so it needs no lookup of its own.
    for (int b = 0; b < kBoneCount; ++b) {
        const phys::BodyId body = s.bone_bodies[static_cast<size_t>(b)];
        if (gone || pose.bone_visible[b] != 1) {
            if (phys::body_is_enabled(body)) phys::body_disable(body);
            continue;
        }
        if (!phys::body_is_enabled(body)) phys::body_enable(body);
        phys::body_set_transform(body, pose.bones[b].pos, pose.bones[b].rot);
    }
}

void ArenaSim::destroy_bone_bodies(int slot) {
    if (slot < 0 || slot >= kRegionSlotCount) return;
    for (phys::BodyId& b : slots[static_cast<size_t>(slot)].bone_bodies) destroy_body(b);
}

Vec3 ArenaSim::pick_spawn_point(int index, bool alternate) const {
    const size_t i = static_cast<size_t>(((index % 8) + 8) % 8);
    if (alternate) {
        if (layout_active == 1) {
            const std::vector<Vec3>& list = layout.mob_spawn_points;
            if (list.empty()) return layout.spawn_pos;
            return list[static_cast<size_t>(static_cast<unsigned>(index) % list.size())];
        }
    } else {
        if (quest_arrival_flags[0] == 1 && quest_arrival_flags[1] == 1) {
            return quest_arrival_point + Vec3{1.6f, 0.08f, 0.0f};
        }
        if (layout_active == 1) return layout.spawn_pos;
    }
    switch (arena) {
        case ArenaId::EmptyCryptCell: return Vec3{0.0f, 0.0f, 0.75f};
        case ArenaId::PersonalCrypt: return alternate ? Vec3{1.6f, 0.0f, -0.4f} : Vec3{0.0f, 0.0f, 4.2f};
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether: return alternate ? Vec3{0.0f, 0.05f, -4.5f} : Vec3{0.0f, 0.0f, 7.2f};
        case ArenaId::ForestVoid: return Vec3{kForestSpawns[i].x, 0.05f, kForestSpawns[i].z};
        case ArenaId::OpenOcean: return Vec3{4.4f, 0.02f, 78.4f};
        case ArenaId::GraveyardHub:
            return alternate ? Vec3{kGraveyardPitSpawns[i].x, 9.5f, kGraveyardPitSpawns[i].z}
                             : Vec3{kGraveyardHumanSpawns[i].x, 34.0f, kGraveyardHumanSpawns[i].z};
        default: return Vec3{kSpawns[i].x, 0.05f, kSpawns[i].z};
    }
}

// The class preset of a loadout, written into a state.
void apply_preset_to_state(CombatantState& s, LoadoutId loadout, bool reset_armour) {
    s.loadout = loadout;
    const LoadoutPreset& p = loadout_preset(loadout);
    cf::weapon(s) = p.weapon;
    s.offhand = p.offhand;
    clear_build_scratch(s);
    cf::custom_loadout(s) = 0;
    s.worn_armor = 0;
    std::memset(s.bone_armor, 0, sizeof s.bone_armor);
    if (reset_armour) {
        std::memset(s.armor_condition, 100, sizeof s.armor_condition);
        s.stuck_arrow_count = 0;
        s.aux_byte_t = 0;
    }
    if (loadout == 4 && cf::mend_charges(s) <= 5) cf::mend_charges(s) = 6;
}

namespace {

// Steps 1-3: the facing of a fresh spawn on the ground: the level's spawn yaw, the
// arena's centre, or in the hub the gate (players) or the bots' ring.
float spawn_yaw(const ArenaSim& sim, const Vec3& pos, bool bot) {
    if (sim.layout_active == 1 && bot) {
        return face_point(pos, sim.layout.spawn_pos.x, sim.layout.spawn_pos.z);
    } else if (sim.layout_active == 1) {
        return sim.layout.spawn_yaw;
    } else if (is_dungeon(sim.arena)) {
        return bot ? face_point(pos, 0.0f, 7.2f) : 0.0f;
    } else if (sim.arena != ArenaId::GraveyardHub) {
        return face_point(pos, 0.0f, -1.0f);
    } else {
        float tx = -72.0f, tz = -24.0f;
        if (bot) {
            if (is_in_pirates_cove_torch_ring(pos)) {
                tx = -59.0f;
                tz = 31.5f;
            } else {
                tx = 16.0f;
                tz = 4.0f;
            }
        }
        return std::hypot(tx - pos.x, tz - pos.z) < 0.2f ? -kPi / 2.0f : face_point(pos, tx, tz);
    }
}

// Step 10: the state of one life: requests, timers, drivers' runtimes, climbs, ropes,
// carried things and the revive.
void clear_per_life_state(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    s.pending_attack = 0;
    s.queued_attack = 0;
    s.interact_pressed = 0;
    s.special_action = 0;
    s.equip_pending = 0;
    s.grapple_toggle_request = 0;
    s.drop_request = 0;
    s.sheathe_request = 0;
    s.whistle_request = 0;
    s.hotbar_request = 255;
    s.graft_cooldown_s = 0.0f;
    s.riposte_window_s = 0.0f;
    s.shatter_delay_s = 0.0f;
    s.war_cry_s = 0.0f;
    s.respawn_timer_s = 0.0f;
    s.plating_age_s = 0.0f;
    s.swing_fling_s = 0.0f;
    s.regrow_timer_s = 0.0f;
    s.verlet_grapple = martial::VerletGrappleRuntime{};
    s.conduit_runtime = martial::ConduitRuntimeState{};
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    s.lance_runtime = martial::JoustingLanceRuntime{};
    sf::climbed_boss_id(st) = 0;
    sf::climb_zone(st) = 0;
    sf::climb_progress(st) = 0.0f;
    st.attached_rope_id = 0;
    st.tethered_rope_id = 0;
    st.grapple_whirl_u8 = 0;
    cf::carried_ordnance(st) = 0;
    sf::blazing_skull(st) = 0;
    s.blazing_skull_s = 0.0f;
    cf::stance_flags(st) = 0;
    s.broken_armor_slots = 0;
    s.class_shift_aborted = 0;
    s.class_shift_cooldown_s = 0.0f;
    s.class_shift_bare_window = 0;
    s.escort_id = 0;
    s.kick_stagger_s = 0.0f;
    s.stagger_s = 0.0f;
    s.revive_progress_s = 0.0f;
    s.reviver_id = 0;
    cf::set_revive_progress(s.state, 0);
    cf::set_revive_kind(s.state, cf::kReviveNone);
    // A war standard is not carried into a new life.
    cf::set_war_standard(s.state, false);
    s.fell_out_of_world = 0;
}

}  // namespace

void ArenaSim::reset_combatant(int slot, const Vec3& pos) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const bool bot = sf::is_ai(st);

    // 1-3: position and facing.
    st.pos = pos;
    st.vel = Vec3{};
    bool aboard = false;
    if (st.parent_ship_id != 0) {
        if (const ShipSlot* ship = find_ship(st.parent_ship_id)) {
            st.pos = deck_spawn_of_class(static_cast<uint8_t>(ship->net.hull_class));
            st.yaw = 0.0f;
            aboard = true;
        } else {
            st.parent_ship_id = 0;
        }
    }
    if (!aboard) st.yaw = spawn_yaw(*this, pos, bot);

    // 4: vitals.
    st.pitch = 0.0f;
    cf::clear_to_ready(st);
    st.hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
    st.stamina = 100.0f;
    sf::bone_plating(st) = 0.0f;
    st.missing_bones = 0;

    // 5: loadout from the base build.
    const CombatantState& b = s.base_build;
    st.loadout = b.loadout;
    cf::weapon(st) = cf::weapon(b);
    st.offhand = b.offhand;
    cf::element(st) = cf::element(b);
    cf::secondary_weapon(st) = cf::secondary_weapon(b);
    cf::mend_charges(st) = cf::mend_charges(b);
    sf::driver_override(st) = sf::driver_override(b);
    cf::custom_loadout(st) = cf::custom_loadout(b);
    if (cf::custom_loadout(st) == 1) {
        std::memcpy(st.bone_armor, b.bone_armor, sizeof st.bone_armor);
        st.worn_armor = 0;
        for (int i = 0; i < kBoneCount; ++i) {
            if (st.bone_armor[i] != 0) st.worn_armor |= static_cast<uint16_t>(1u << i);
        }
        std::memset(st.armor_condition, 100, sizeof st.armor_condition);
    } else {
        const uint8_t mend = cf::mend_charges(st);
        const WeaponKind side = cf::secondary_weapon(st);
        const uint8_t elem = cf::element(st);
        apply_preset_to_state(st, st.loadout, true);
        cf::mend_charges(st) = mend < cf::mend_charges(st) ? cf::mend_charges(st) : mend;
        cf::secondary_weapon(st) = side;
        cf::element(st) = elem;
        // The preset forces no martial driver (it wrote 255): a driver
        // override lives on only with a custom build.
    }
    // 6: armour override.
    if (s.armor_override == 1) {
        st.worn_armor = s.armor_override_mask;
        for (int i = 0; i < kBoneCount; ++i) {
            st.bone_armor[i] = (s.armor_override_mask >> i) & 1u ? 2 : 0;
        }
    }
    // 7: flags and engagement.
    cf::status_flags(st) = bot ? 0x81 : 0x01;
    cf::combo_count(st) = 0;
    s.last_attacker_slot = -1;
    s.last_attacker_age_s = kLongAgo_s;
    s.since_combat_s = kLongAgo_s;
    s.swing_hits.clear();
    s.swing_hit_timer = 0.0f;
    // 8: spawn protection.
    s.spawn_protection_s = 0.0f;
    if (!bot && arena == ArenaId::GraveyardHub && std::fabs(pos.y - 34.0f) <= 6.5f &&
        std::hypot(pos.x + 72.0f, pos.z + 24.0f) <= 27.0f) {
        s.spawn_protection_s = 4.0f;
    }
    // 9: landing state.
    s.fall_peak_y = pos.y;
    s.was_grounded = 1;
    // 10: per-life slot state.
    clear_per_life_state(s);
    // 11: lineage, hearth bind and vanity, breath. The base build keeps its
    // own copy of the bind and the vanity (their setters write both; saving a
    // build leaves them be), and every life starts from that copy.
    sf::lineage(st) = sf::lineage(b) < 2 ? sf::lineage(b) : 0;
    cf::hearth_bind(st) = cf::hearth_bind(b);
    cf::crown_wire_id(st) = cf::crown_wire_id(b);
    cf::mantle_wire_id(st) = cf::mantle_wire_id(b);
    cf::bling_mask(st) = cf::bling_mask(b);
    cf::hide_helm_when_safe(st) = cf::hide_helm_when_safe(b);
    sf::o2_u8(st) = 255;
    s.breath_s = sf::lineage_breath_s(sf::lineage(st));
    sf::last_safe_pos(st) = st.pos;
    // 12: first rise over.
    uint8_t& rise = sf::first_rise_stage(st);
    if (rise >= 1 && rise <= 4) rise = 5;
    // 13: pet perches.
    sync_slot_pet_perches(s);
    // 14: dismount.
    if (st.mount_id != 0) {
        if (SkeletalMountNet* m = find_mount_mut(st.mount_id)) {
            if (m->rider_id == st.entity_id) m->rider_id = 0;
        }
        st.mount_id = 0;
        cf::stance_flags(st) &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
        s.lance_runtime = martial::JoustingLanceRuntime{};
        s.fall_peak_y = st.pos.y;
        s.was_grounded = 1;
    }
    // 15: ranged ammunition of the effective weapon.
    const WeaponKind w = effective_weapon(st);
    st.ranged_state_flags &= 0x80;
    st.ranged_ammo_kind = 0;
    st.sling_plane = 0;
    st.stuck_arrow_count = 0;
    if (w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow) {
        st.ranged_quiver_count = 16;
        st.ranged_spare_bundles = 16;
    } else if (w == kWeaponBalearicBoneSling) {
        st.ranged_quiver_count = 24;
        st.ranged_spare_bundles = 3;
    } else {
        st.ranged_quiver_count = 0;
        st.ranged_spare_bundles = 0;
    }
    // A custom build's ranged family is present from the start of the life,
    // holding the quiver or pouch just given; a class preset holds none.
    martial::seed_ranged_family_from_state(st, s.ranged_inventory, true);
    // 16: re-pose.
    repose_slot(slot);
    sync_slot_hud_state(slot);
}

uint8_t ArenaSim::effective_slot_disposition(int slot) const {
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    if (!sf::is_ai(st)) return 0;
    if (sf::owner_player_id(st) != 0) return 0;
    if (s.reclaim_any == 1) return 0;
    if (std::strcmp(st.name, "Risen Ferryman") == 0) {
        if (s.ferryman_provoked != 0) return 2;
        if (s.last_attacker_slot < 0) return 0;
        return s.last_attacker_age_s <= 8.0f ? 2 : 0;
    }
    // The captain hanging in the whale's belly waits to be freed: never a foe.
    if (whale_belly.captain_id != 0 && st.entity_id == whale_belly.captain_id) return 0;
    if (s.disposition == 0) return 0;
    if (s.disposition == 1) return !s.swing_hits.empty() && s.swing_hit_timer > 0.0f ? 2 : 1;
    return 2;
}

void ArenaSim::sync_slot_hud_state(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.active != 1) return;
    uint8_t& hud = sf::hud_bits(s.state);
    const uint8_t marker = static_cast<uint8_t>((hud >> 2) & 7u);
    uint8_t v = effective_slot_disposition(slot);
    if (marker < 5) v |= static_cast<uint8_t>(marker << 2);
    if (!sf::is_ai(s.state) && (s.last_input.buttons & kButtonChatTyping) != 0) v |= 0x20;
    hud = v;
}

}  // namespace tw
