// Prepared test situations for the quality-assurance tools: a player put
// into a duel in the hub ring, hanging from the reef wreck's yardarm on the
// grapple, at the harbour with the galley and skiff laid out, or ashore
// with the galley under way (the scenes elsewhere in the world are in
// admin_world_scenes.cpp). Scenes are
// exact values written straight into the region; they run only in local
// sandbox mode (apply_admin checks).
#include <cmath>
#include <initializer_list>

#include "server/sim/admin/admin_actions.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/world/colosseum.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/world/graveyard_cavern.h"

namespace tw {

namespace {

constexpr float kHalfPi = 1.5707964f;
// These two berths are only spawn points for a missing galley or skiff. scene_harbour_ships then
// moves both ships through set_scene_ship, so changing the values here leaves the final harbour
// layout as it is.
constexpr Vec3 kHarborFlagshipGalleyBerthPos{13.8f, 0.0f, 88.5f};
constexpr Vec3 kHarborOarSkiffBerthPos{21.6f, 0.0f, 82.0f};

}  // namespace

// Reads the grounded bit from the status flags the combatant already has, so callers write those
// flags before calling. For a combatant without that bit only the pose is written;
// scene_swim_with_giants then sets was_grounded and fall_peak_y itself.
void scene_place(ArenaSim::CombatantSlot& s, const ScenePlace& p) {
    CombatantState& st = s.state;
    st.pos = p.pos;
    st.vel = p.vel;
    st.yaw = p.yaw;
    st.pitch = p.pitch;
    if ((cf::status_flags(st) & cf::kStatusGrounded) != 0) {
        s.was_grounded = 1;
        // An older, higher peak would otherwise stay behind: after a move from y 20 to y 9.5 it
        // would still stand 10.5 m above the new spot.
        s.fall_peak_y = p.pos.y;
    }
}

// Phase and attack arrive as raw numbers and are cast to their enums, so the caller has to pass
// valid values. Timer and duration are written together, which leaves nothing over from the phase
// before.
void scene_set_phase(CombatantState& st, uint8_t phase, uint8_t attack, float timer_s, float duration_s) {
    st.phase = static_cast<CombatPhase>(phase);
    st.attack_kind = static_cast<AttackKind>(attack);
    st.phase_timer = timer_s;
    st.phase_duration = duration_s;
}

void scene_wield(CombatantState& st, LoadoutId preset, WeaponKind weapon, uint8_t offhand) {
    // The preset goes in first so that the weapon, off-hand and custom mark below have the last
    // word. Callers likewise write health, flags and stance after this call.
    apply_preset_to_state(st, preset, true);
    st.main_weapon = weapon;
    st.offhand = offhand;
    st.custom_class = 1;
}

// Clears attachments and lost limbs only; health, phase, flags and position stay as they were, and
// the scene writes those itself.
void scene_slot_reset(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    st.parent_ship_id = 0;
    release_ropes_and_climb(s);
    st.missing_bones = 0;
}

// A slot whose max_hp is zero or less has no maximum of its own and takes the region's anatomy
// value instead.
float scene_full_hp(const ArenaSim& sim, const ArenaSim::CombatantSlot& s) {
    return s.max_hp > 0.0f ? s.max_hp : sim.anatomy.anatomy_scalar_a;
}

// Picks a scene by action and variant; an unknown action does nothing. Actions 10 and 13 share a
// prelude and are reposed here once the scene has written its values, while the scenes of 9, 11
// and 12 repose the slot themselves.
void ArenaSim::run_admin_scene(uint8_t action, uint8_t variant, uint64_t player_id) {
    if (local_sandbox != 1) return;
    switch (action) {
        case 9: {
            // Clearing the ring comes before the player lookup, so bots and loose props are gone
            // even when the player has no slot.
            remove_all_bots();
            // The bodies have to go before the list is cleared, because the list entries hold the
            // handles needed to destroy them.
            for (LooseProp& p : loose_props) destroy_body(p.body);
            loose_props.clear();
            set_midhill_ring_law(kRingLawOpenCrossroads);
            // Only variant 1, the parry scene, lets its bot attack; the other duels are laid out
            // with passive bots.
            bots_aggressive = variant == 1 ? 1 : 0;
            const int i = admin_target_slot(player_id);
            if (i < 0) return;
            scene_duel(i, variant);
            return;
        }
        case 10: {
            const int i = scene_prelude_with_helm(player_id);
            if (i < 0) return;
            if (variant == 2) {
                scene_grapple_hang(i);
            } else if (variant == 1) {
                scene_harbour_ships(i);
            } else {
                scene_sub_graveyard_tunnel(i);
            }
            repose_slot(i);
            return;
        }
        case 11:
            // Neither scene goes through the shared prelude, and any other variant does nothing.
            // The whale belly's result is dropped here, so a request made in another arena simply
            // has no effect.
            if (variant == 1) {
                scene_kraken_attack(player_id);
            } else if (variant == 2) {
                scene_whale_belly(player_id);
            }
            return;
        case 12: {
            remove_all_bots();
            bots_aggressive = 0;
            // The menagerie also skips the prelude, since it has to carry a few rope and climb
            // fields across the reset.
            const int i = admin_target_slot(player_id);
            if (i < 0) return;
            scene_menagerie(i, variant);
            return;
        }
        case 13: {
            const int i = scene_prelude_with_helm(player_id);
            if (i < 0) return;
            if (variant == 1) {
                scene_seabed_duel(i);
            } else if (variant == 2) {
                scene_swim_with_giants(i);
            } else {
                scene_galley_at_sea(i);
            }
            repose_slot(i);
            return;
        }
        default:
            return;
    }
}

// Common start of the scenes under actions 10 and 13: no bots, the player off the helm, whole, at
// full health and in phase 0. Returns the player's slot index, or -1 when there is none; by then
// the bots are already removed.
int ArenaSim::scene_prelude_with_helm(uint64_t player_id) {
    remove_all_bots();
    bots_aggressive = 0;
    const int i = admin_target_slot(player_id);
    if (i < 0) return -1;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // An id of 0 means an empty helm, so it is tested first; otherwise a combatant with id 0 would
    // match every unmanned ship.
    for (ShipSlot& ship : ships)
        if (ship.net.helmsman_id != 0 && ship.net.helmsman_id == st.entity_id) ship.net.helmsman_id = 0;
    scene_slot_reset(s);
    st.hp = scene_full_hp(*this, s);
    st.stamina = 100.0f;
    scene_set_phase(st, 0, 0, 0.0f, 0.0f);
    sf::first_rise_stage(st) = 5;
    return i;
}

// Puts the first galley found under way, moves the other ships aside and stands the player ashore,
// about 21 m short of the galley in z and facing +z toward it.
void ArenaSim::scene_galley_at_sea(int i) {
    uint64_t galley = 0;
    for (const ShipSlot& ship : ships) {
        if (ship.net.hull_class == 2) {
            galley = ship.net.ship_id;
            break;
        }
    }
    // Spawning comes before the placing loop, which finds its galley by id and so handles a new
    // ship and an old one alike.
    if (galley == 0)
        galley = spawn_ship_of_class(0, {12.0f, 0.0f, 96.5f}, 1.22f, ShipHullClass::ArgonautGalley, "Argonaut");
    for (ShipSlot& ship : ships) {
        if (ship.net.ship_id == galley) {
            // 2.2 m/s along its heading.
            const Vec3 v{-2.066019f, 0.0f, -0.756021f};
            set_scene_ship(ship, {12.0f, 0.0f, 96.5f}, 1.22f, 3, 2, 16);
            // Written after set_scene_ship, which zeroes the velocity of both the ship record and
            // its body.
            ship.net.vel = v;
            if (phys::body_is_valid(ship.body)) phys::body_set_linear_velocity(ship.body, v);
        } else {
            // Other ships keep their own yaw and drive mode and lie still.
            set_scene_ship(ship, {-56.0f, 0.0f, 148.0f}, ship.net.yaw, 1, ship.net.drive_mode, 8);
        }
    }
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    scene_wield(st, 0, 16, 4);
    st.parent_ship_id = 0;
    cf::status_flags(st) = 1;
    cf::stance_flags(st) = 0;
    scene_place(s, ScenePlace{{4.4f, 0.04f, 75.8f}, 3.12f, 0.02f});
}

// Turns an entity id into a slot index, or -1. Inactive slots are passed over, so an id left in
// one does not match.
int ArenaSim::admin_slot_of_id(uint64_t id) const {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == id) return i;
    }
    return -1;
}

// Spawns a bot from a preset, then overrides its gear, flags and pose. Returns the slot index, or
// -1 when the spawn fails, and callers that go on to edit the bot check for that. The phase timer
// and duration are not touched, so a scene that cares about them sets them afterwards.
int ArenaSim::place_scene_bot(LoadoutId loadout, WeaponKind weapon, uint8_t offhand, const Vec3& pos, float yaw,
                              const Vec3& vel) {
    const uint64_t id = spawn_bot(loadout);
    if (id == 0) return -1;
    if (const int i = admin_slot_of_id(id); i >= 0) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        st.main_weapon = weapon;
        st.offhand = offhand;
        st.custom_class = 1;
        cf::status_flags(st) = 129;
        st.phase = CombatPhase::Ready;
        scene_place(s, ScenePlace{pos, yaw, 0.0f, vel});
        st.pitch = 0.0f;
        repose_slot(i);
        return i;
    }
    return -1;
}

void ArenaSim::spawn_scene_bone_prop(uint8_t kind, uint8_t bone, const Vec3& pos, const Quat& rot, LoadoutId loadout,
                                     WeaponKind weapon) {
    // Half sizes: kind 0 becomes an upright box of 0.16 x 0.44 x 0.16 m, any other kind a 0.3 m
    // cube.
    const Vec3 half = kind == 0 ? Vec3{0.08f, 0.22f, 0.08f} : Vec3{0.15f, 0.15f, 0.15f};
    spawn_prop(kind, Transform{pos, rot}, half, Vec3{}, Vec3{}, loadout, weapon, 0, bone, 2, 0, 0);
}

// Stages the player and mostly one bot in the ring at height 9.5. Yaw 0 looks along -z, kPi along
// +z, -kHalfPi along +x and kHalfPi along -x, which is how the pairs below face each other. An
// unlisted variant gets the default scene.
void ArenaSim::scene_duel(int i, uint8_t variant) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    scene_slot_reset(s);
    s.has_pre_merchant_build = 1;
    // Taken before scene_wield applies a preset, so the health written later is based on the
    // maximum the slot had on entry.
    const float full = scene_full_hp(*this, s);
    auto full_health = [&] {
        st.hp = full;
        st.stamina = 100.0f;
    };
    const Quat none{};
    switch (variant) {
        case 1: {
            scene_wield(st, 1, 17, 0);
            full_health();
            cf::status_flags(st) = 3;
            scene_place(s, ScenePlace{{16.0f, 9.5f, 5.25f}, 0.0f, -0.06f});
            // The duration comes from the tuning value, so the scene follows any change to the
            // parry window.
            scene_set_phase(st, 4, 0, 0.0f, tuning.parry_window_s);
            cf::stance_flags(st) = 1;
            // The bot starts 3 m away and moves at 6.6 m/s straight at the player, covering that
            // distance in about 0.45 s.
            place_scene_bot(1, 18, 1, {16.0f, 9.5f, 2.25f}, kPi, {0.0f, 0.0f, 6.6f});
            break;
        }
        case 2: {
            scene_wield(st, 2, 1, 0);
            full_health();
            cf::status_flags(st) = 1;
            scene_place(s, ScenePlace{{15.15f, 9.5f, 4.2f}, -kHalfPi, -0.05f});
            // Both fighters are caught early in phase 1, the player at 0.04 of 0.78 s and the bot
            // at 0.06 of 0.76 s, standing 1.73 m apart.
            scene_set_phase(st, 1, 3, 0.04f, 0.78f);
            cf::stance_flags(st) = 2;
            const int b = place_scene_bot(1, 20, 1, {16.88f, 9.5f, 4.2f}, kHalfPi, Vec3{});
            if (b >= 0) {
                CombatantState& bot = slots[static_cast<size_t>(b)].state;
                bot.hp = 180.0f;
                scene_set_phase(bot, 1, 1, 0.06f, 0.76f);
                cf::stance_flags(bot) = 8;
                // Phase and stance were changed after place_scene_bot had already reposed the bot,
                // so it is reposed once more.
                repose_slot(b);
            }
            break;
        }
        case 62: {
            scene_wield(st, 0, 0, 1);
            // A bone's armour lives in two places, its bone_armor entry and its bit in worn_armor,
            // and both are cleared. Bones 1, 5 and 7 make up the mask 162.
            for (int bone : {1, 5, 7}) {
                st.bone_armor[bone] = 0;
                st.worn_armor = static_cast<uint16_t>(st.worn_armor & ~(1u << bone));
            }
            st.hp = 0.78f * full;
            st.stamina = 82.0f;
            sf::bone_plating(st) = 18.0f;
            cf::status_flags(st) = 1;
            scene_place(s, ScenePlace{{16.0f, 9.5f, 5.55f}, 0.0f, -0.34f});
            st.phase = CombatPhase::Ready;
            st.phase_timer = 0.0f;
            st.phase_duration = 0.0f;
            const int b = place_scene_bot(2, 1, 0, {16.15f, 9.5f, 2.35f}, kPi, Vec3{});
            if (b >= 0) {
                CombatantState& bot = slots[static_cast<size_t>(b)].state;
                bot.phase_timer = 0.0f;
                bot.phase_duration = 0.0f;
            }
            break;
        }
        case 63: {
            scene_wield(st, 1, 1, 0);
            st.hp = 38.0f;
            st.stamina = 74.0f;
            // One bit per bone: 12 is bits 2 and 3, the same two taken out of worn_armor on the
            // next line. The prop spawned below carries bone 2.
            st.missing_bones = 12;
            st.worn_armor = static_cast<uint16_t>(st.worn_armor & ~((1u << 2) | (1u << 3)));
            cf::status_flags(st) = 33;
            s.shatter_delay_s = 45.0f;
            scene_place(s, ScenePlace{{15.65f, 9.5f, 3.15f}, -0.55f, 0.0f});
            st.phase = CombatPhase::Ready;
            st.phase_timer = 0.0f;
            st.phase_duration = 0.0f;
            spawn_scene_bone_prop(1, 2, {16.25f, 9.66f, 5.85f}, Quat{-0.093229f, 0.153176f, 0.4892f, 0.853539f}, 1, 1);
            place_scene_bot(2, 19, 0, {16.95f, 9.5f, 2.9f}, 1.35f, Vec3{});
            break;
        }
        default: {
            scene_wield(st, 0, 0, 0);
            full_health();
            cf::status_flags(st) = 9;
            scene_place(s, ScenePlace{{15.25f, 9.5f, 4.2f}, -kHalfPi, -0.08f});
            st.phase = CombatPhase::Ready;
            st.phase_timer = 0.0f;
            st.phase_duration = 0.0f;
            spawn_scene_bone_prop(0, 10, {15.78f, 9.72f, 4.18f}, none, 0, 0);
            spawn_scene_bone_prop(0, 11, {15.45f, 9.72f, 4.62f}, none, 0, 0);
            spawn_scene_bone_prop(1, 2, {15.65f, 9.72f, 3.72f}, none, 0, 0);
            place_scene_bot(2, 19, 0, {16.88f, 9.5f, 4.2f}, kHalfPi, Vec3{});
            break;
        }
    }
    repose_slot(i);
}

// Builds a grapple already caught on the yardarm, with the rope laid out node by node so that the
// first step starts from a settled shape.
void ArenaSim::scene_grapple_hang(int i) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    const VivudorReefWreckAnchors& w = kVivudorReefWreck;
    Vec3 a, b;
    vivudor_reef_wreck_yardarm_world(a, b, w);
    // The hook sits 56 % of the way from one yardarm end to the other, so 5.6 m along a 10 m span.
    const Vec3 H = a + (b - a) * 0.56f;
    apply_preset_to_state(st, 0, true);
    st.main_weapon = 0;
    st.offhand = 0;
    const Vec3 p = w.landing + Vec3{0.65f, 0.02f, -1.45f};
    // The arc tangent of the negated offset looks straight at the hook; taking off 0.18 rad turns
    // the view about 10 degrees to the right of it.
    const float yaw = atan2_f(-(H.x - p.x), -(H.z - p.z)) - 0.18f;
    cf::status_flags(st) = 1;
    scene_place(s, ScenePlace{p, yaw, 0.34f});

    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    // Has to come before the writes below, which it would otherwise wipe.
    g.reset_to_stowed();
    g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Caught);
    g.hook_local = H;
    g.hook_world = H;
    g.beam_radius = 0.26f;
    // Height of a point 4 m up the wreck's own vertical axis: 4 m above its origin if it stood
    // upright, about 3.46 m with a 30 degree tilt.
    g.beam_floor_y = w.pos.y + vivudor_reef_wreck_rotation(w).rotate(Vec3{0.0f, 4.0f, 0.0f}).y;
    Vec3 L, R;
    martial::compute_grapple_hand_anchors(p, yaw, L, R);
    // The rope runs from the hand up to a point 0.32 m above the hook, then down the far side to
    // an end 0.85 m beyond the hook and 2.55 m below it.
    const Vec3 A = H + Vec3{0.0f, 0.32f, 0.0f};
    const float hx = H.x - p.x, hz = H.z - p.z;
    const float hd = std::sqrt(hx * hx + hz * hz);
    // Straight under the hook there is no horizontal direction; the zero vector avoids a division
    // by zero and lets the far end hang plumb.
    const Vec3 u = hd >= 1e-6f ? Vec3{hx / hd, 0.0f, hz / hd} : Vec3{};
    const Vec3 B = H + u * 0.85f + Vec3{0.0f, -2.55f, 0.0f};
    for (int k = 0; k <= 22; ++k) {
        const float t = static_cast<float>(k) / 22.0f;
        // The sag is zero at both ends and largest in the middle: at k = 11, t is 0.5 and the node
        // hangs 0.34 m below the straight line.
        g.node_pos[k] = L + (A - L) * t - Vec3{0.0f, 1.35f * t * (1.0f - t), 0.0f};
    }
    // Continues from node 22 in steps of a fifth, so k = 23 lies 20 % down the far side and the
    // factor reaches 1 at k = 27.
    for (int k = 23; k < kGrappleNodeCount; ++k) g.node_pos[k] = A + (B - A) * (0.2f * static_cast<float>(k - 22));
    // Verlet integration takes speed from the difference between the two positions, so equal ones
    // start the rope at rest.
    for (int k = 0; k < kGrappleNodeCount; ++k) g.node_prev[k] = g.node_pos[k];
    g.rope_length = length(A - L) + length(B - A);
    st.grapple_whirl_u8 = 1;
    // Adding the slot index gives each combatant a rope id of its own.
    st.tethered_rope_id = static_cast<uint16_t>(martial::kGrappleRopeIdBase + i);
}

// Writes a ship's pose to its record, its last-sync copy and its physics body, so that the three
// agree. The ship ends at rest; a caller that wants it moving sets the velocity afterwards. Roll
// reaches only the body.
void ArenaSim::set_scene_ship(ShipSlot& ship, const Vec3& pos, float heading, uint8_t sail, uint8_t sail_next,
                              uint8_t flags, float roll) {
    ship.net.pos = pos;
    ship.net.yaw = heading;
    ship.net.vel = Vec3{};
    ship.net.sail_state = sail;
    ship.net.drive_mode = sail_next;
    ship.net.flags = flags;
    ship.last_sync_pos = pos;
    ship.last_sync_yaw = heading;
    if (phys::body_is_valid(ship.body)) {
        phys::body_set_transform(ship.body, pos, Quat::from_yaw_pitch_roll(heading, 0.0f, roll));
        phys::body_set_linear_velocity(ship.body, Vec3{});
    }
}

// Reuses the ships already present, spawns what is missing, then stands the player ashore facing
// +z.
void ArenaSim::scene_harbour_ships(int i) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    uint64_t galley = 0, skiff = 0;
    for (ShipSlot& ship : ships) {
        const uint8_t hull = ship.net.hull_class;
        if (galley == 0 && hull == 2) galley = ship.net.ship_id;
        // A skiff at x = -20 or further west is not taken, and a new one is spawned if no other
        // qualifies.
        if (skiff == 0 && hull == 1 && ship.net.pos.x > -20.0f) skiff = ship.net.ship_id;
        if (hull == 0) {
            ship.net.pos = Vec3{-42.0f, 0.0f, 135.0f};
            if (phys::body_is_valid(ship.body))
                phys::body_set_transform(ship.body, ship.net.pos, Quat::from_yaw_pitch_roll(ship.net.yaw, 0.0f, 0.0f));
        }
    }
    if (galley == 0)
        galley = spawn_ship_of_class(0, kHarborFlagshipGalleyBerthPos, 0.26f, ShipHullClass::ArgonautGalley, "Argonaut");
    if (skiff == 0)
        skiff = spawn_ship_of_class(0, kHarborOarSkiffBerthPos, 0.46f, ShipHullClass::OarSkiff, "Fjord Skiff");
    // Ids are kept across the spawns and looked up only now, because a ship list that grows could
    // leave earlier pointers dangling. An id of 0 or a ship not found skips the placement.
    if (ShipSlot* g = galley != 0 ? find_ship(galley) : nullptr) set_scene_ship(*g, {14.8f, 0.0f, 98.5f}, 1.1f, 2, 1, 25);
    if (ShipSlot* k = skiff != 0 ? find_ship(skiff) : nullptr) set_scene_ship(*k, {-3.8f, 0.0f, 82.5f}, 1.15f, 2, 1, 25);
    apply_preset_to_state(st, 0, true);
    st.offhand = 4;
    cf::status_flags(st) = 1;
    scene_place(s, ScenePlace{{4.4f, 0.04f, 68.2f}, -3.04f, 0.16f});
}

}  // namespace tw
