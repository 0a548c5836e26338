// The mover on ship decks: the deck path of a combatant standing on a ship
// (deck-local coordinates), the helmsman pinned at the helm, deck landings
// without fall damage, falling overboard, and every way onto a deck the mover
// knows: from below, the physical boarding rule and a ladder's top.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/movement/character_mover.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/landing.h"
#include "shared/character/locomotion.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/ship_structural.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Moves a combatant for one tick while its position, velocity and yaw are held in the frame of the
// ship named by parent_ship_id, and converts that state when somebody comes aboard. The boarding
// paths test each ship, pass over sinking ones and those the basin rule forbids, then hand over
// cargo and rebase the state. step_deck_mover returns false when the world path must run instead,
// and true when the tick is spent. Its order matters: landing detection reads was_grounded and
// fall_peak_y from the previous tick before they are renewed.
constexpr uint64_t kOceanSeedMoverDecks = 0x7E5EA1420001ull;
constexpr float kNoDeckFloor_y = -20.0f;
constexpr float kLowestBoardableDeck_y = -5.0f;
// Seconds a blow stays credited while standing on a deck.
constexpr float kDeckAttackerForget_s = 4.5f;

bool is_grounded_mover_decks(const CombatantState& s) { return (cf::status_flags(s) & cf::kStatusGrounded) != 0; }
void set_grounded_mover_decks(CombatantState& s) { cf::status_flags(s) = static_cast<uint8_t>(cf::status_flags(s) | cf::kStatusGrounded); }
// Clears bits 4 to 7 of the stance flags and leaves the rest, so 0x01F3 becomes 0x0103.
void clear_submerged_bits(CombatantState& s) {
    cf::stance_flags(s) = static_cast<uint16_t>(cf::stance_flags(s) & ~uint16_t{0xF0});
}
// A NaN or infinite stick reads as 0 and anything else is clamped, so 1.7 becomes 1.0 and no bad
// input reaches the velocity step.
float stick_mover_decks(float v) { return std::isfinite(v) ? (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v)) : 0.0f; }

// The flooded colosseum: a brig floating inside it is boarded only from inside.
bool inside_ellipse(const Vec3& p, float rx, float rz) {
    const float ex = (p.x - 68.0f) / rx;
    const float ez = (p.z - 24.0f) / rz;
    return ex * ex + ez * ez <= 1.0f;
}

}  // namespace

// Takes a deck-local point and returns a deck-local height. A miss gives -20, which lies below
// kLowestBoardableDeck_y (-5), so callers tell "no deck here" from a real deck with one
// comparison.
float evaluate_solid_ship_deck_floor(uint8_t hull_class, const Vec3& local, float y) {
    float floor = kNoDeckFloor_y;
    const procgen::TriColliderGrid& grid = procgen::ship_structural_asset(hull_class).grid;
    if (!grid.sample_floor_and_ceiling(local.x, local.z, y, 0.76f, floor, nullptr, 0.52f)) return kNoDeckFloor_y;
    return floor;
}

bool ArenaSim::basin_forbids_boarding(const ShipState& ship, const Vec3& world_pos) const {
    if (arena != ArenaId::GraveyardHub) return false;
    if (!inside_ellipse(ship.pos, 27.5f, 17.5f)) return false;
    return !inside_ellipse(world_pos, 23.8f, 13.8f);
}

void ArenaSim::emit_landing_cue(const CombatantState& st, LandingParkourOutcome r, float drop, const Vec3& world_pos) {
    if (r == LandingParkourOutcome::Roll || r == LandingParkourOutcome::Slide)
        emit(CombatEventKind::MoverCueC, st.entity_id, 0, world_pos, 0, std::hypot(st.vel.x, st.vel.z), "");
    else if (r == LandingParkourOutcome::CrouchImpact)
        emit(CombatEventKind::MoverCueD, st.entity_id, 0, world_pos, 0, drop, "");
}

// Moves the carried crates into the ship's count and zeroes the carrier, so a second call adds
// nothing. An empty-handed boarder returns early and leaves the ship's flags and sail state
// untouched.
void ArenaSim::hand_over_cargo(CombatantSlot& s, ShipSlot& ship) {
    if (cf::carried_cargo(s.state) == 0) return;
    ship.net.cargo_crates = static_cast<uint16_t>(ship.net.cargo_crates + cf::carried_cargo(s.state));
    ship.net.flags = static_cast<uint8_t>(ship.net.flags | 0x22u);
    cf::carried_cargo(s.state) = 0;
    if (arena == ArenaId::OpenOcean && ship.net.sail_state == 4) {
        ship.net.sail_state = 3;
        ship.net.drive_mode = 2;
    }
}

// Expects st still in world coordinates and rebases position, velocity and yaw to the ship's
// frame; calling it on someone already aboard would transform them twice.
void ArenaSim::step_onto_deck(int slot, const ShipSlot& ship, float deck_y) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const Transform t = ship_world_transform(ship.net);
    const Vec3 l = t.inverse().transform_point(st.pos);
    st.parent_ship_id = ship.net.ship_id;
    // Feet below the deck are lifted to it, feet above it stay: with the deck at 2.0, 1.6 becomes
    // 2.0 but 2.5 is kept and the fall continues.
    st.pos = Vec3{l.x, std::max(deck_y, l.y), l.z};
    // The ship's velocity is subtracted before rotating, since both are world vectors. Matching
    // the ship's speed therefore leaves a deck-local velocity of zero.
    st.vel = t.rot.conjugate().rotate(st.vel - ship.net.vel);
    // Grounded only when within 5 cm of the deck and sinking relative to the ship; someone still
    // rising keeps the upward speed.
    if (st.pos.y <= deck_y + 0.05f && st.vel.y < 0.0f) {
        st.vel.y = 0.0f;
        set_grounded_mover_decks(st);
    }
    st.yaw = wrap_angle(st.yaw - ship.net.yaw);
    clear_submerged_bits(st);
    S.board_timer_s = 0.0f;
    S.was_grounded = is_grounded_mover_decks(st) ? 1 : 0;
    // The old peak was a world height, so it restarts from the deck-local one; mixing the frames
    // would give a false drop.
    S.fall_peak_y = st.pos.y;
}

// Unlike step_onto_deck, this drops all velocity and always leaves the climber grounded, so no
// landing follows on the next deck tick. If no deck is found under the ladder's top, the local
// height is kept.
void ArenaSim::step_onto_deck_from_ladder(int slot, const ShipSlot& ship) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const Transform t = ship_world_transform(ship.net);
    const Vec3 l = t.inverse().transform_point(st.pos);
    const float D = evaluate_solid_ship_deck_floor(ship.net.hull_class, l, l.y);
    st.parent_ship_id = ship.net.ship_id;
    st.pos = Vec3{l.x, (D > kLowestBoardableDeck_y && l.y < D) ? D : l.y, l.z};
    st.vel = Vec3{};
    st.yaw = wrap_angle(st.yaw - ship.net.yaw);
    set_grounded_mover_decks(st);
    S.board_timer_s = 0.0f;
    S.was_grounded = 1;
    S.fall_peak_y = st.pos.y;
}

bool ArenaSim::try_board_from_below(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const bool sea = arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland ||
                     arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
    if (!sea || ships.empty() || st.attached_rope_id != 0) return false;
    // Only a combatant above about water level and already descending qualifies, so a jump passing
    // up through a deck is not caught on the way.
    if (!(st.pos.y > -0.1f && st.vel.y < -0.25f)) return false;
    for (ShipSlot& ship : ships) {
        if ((ship.net.flags & kShipFlagSinking) != 0) continue;
        if (basin_forbids_boarding(ship.net, st.pos)) continue;
        const Vec3 l = ship_world_transform(ship.net).inverse().transform_point(st.pos);
        const float D = evaluate_solid_ship_deck_floor(ship.net.hull_class, l, l.y);
        // The catch window runs from 0.55 m below the deck to 0.65 m above it: a deck at 2.0
        // accepts feet from 1.45 to 2.65. The first ship that fits wins.
        if (D > kLowestBoardableDeck_y && D - 0.55f <= l.y && l.y <= D + 0.65f) {
            hand_over_cargo(S, ship);
            step_onto_deck(slot, ship, D);
            return true;
        }
    }
    return false;
}

bool ArenaSim::try_physical_board(int slot, float move_x, float move_z, uint16_t buttons) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    if (ships.empty()) return false;
    // Only the strength of the push is passed on, not its direction.
    const float m = std::hypot(move_z, move_x);
    for (ShipSlot& ship : ships) {
        if ((ship.net.flags & kShipFlagSinking) != 0) continue;  // a sinking ship takes nobody aboard
        if (basin_forbids_boarding(ship.net, st.pos)) continue;
        if (!try_physical_ship_board(st, ship.net, (buttons & kButtonJump) != 0, m, S.board_timer_s)) continue;
        hand_over_cargo(S, ship);
        // The boarding rule has already rebased the state by now, so the peak below is taken from
        // a deck-local height.
        clear_submerged_bits(st);
        S.was_grounded = is_grounded_mover_decks(st) ? 1 : 0;
        S.fall_peak_y = st.pos.y;
        return true;
    }
    return false;
}

bool ArenaSim::step_deck_mover(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    ShipSlot* ship = find_ship(st.parent_ship_id);
    if (ship == nullptr) {
        st.parent_ship_id = 0;  // the ship is gone: the world path runs this tick
        return false;
    }
    // 1. A sinking ship throws its passengers off.
    if ((ship->net.flags & kShipFlagSinking) != 0) {
        detach_from_ship_to_world(st, *ship);
        if (st.parent_ship_id == 0) return false;
    }
    const float mx = stick_mover_decks(S.last_input.move_right);
    const float mz = stick_mover_decks(S.last_input.move_forward);
    const uint16_t buttons = S.last_input.buttons;
    const uint8_t hull = ship->net.hull_class;
    const uint64_t ship_id = ship->net.ship_id;

    bool walk = true;
    // 2. The helm.
    if (ship->net.helmsman_id != 0 && ship->net.helmsman_id == st.entity_id) {
        // Being flinched or parry-stunned knocks the helmsman off the wheel. A flinched one walks
        // in this same tick; a parry-stunned one skips the walk and landing steps until the next.
        const uint8_t p = cf::phase_u8(st);
        if (p == combat_phase::kFlinched || p == combat_phase::kParryStunned) {
            for (ShipSlot& s : ships) {
                if (s.net.ship_id == ship_id) s.net.helmsman_id = 0;
            }
            if (p == combat_phase::kParryStunned) walk = false;
        } else {
            // Runs with no stick and no buttons, and the velocity it leaves is overwritten below,
            // so the helmsman cannot drift from the wheel.
            integrate_character_velocity(st, 0.0f, 0.0f, 0, kRegionDt, tuning, &S.backpack, 0);
            st.pos = ship_hull_spec(hull).helm_position + Vec3{0.0f, 0.0f, 0.35f};
            st.vel = Vec3{};
            set_grounded_mover_decks(st);
            walk = false;
        }
    }

    if (walk) {
        // 3. Walk.
        integrate_character_velocity(st, mx, mz, buttons, kRegionDt, tuning, &S.backpack, pure_tourney_law);
        // 4. Chase slipstream and slowing barriers, with world positions.
        if ((buttons & kButtonSprint) != 0 && mz > 0.4f && st.stamina > 5.0f) apply_chase_slipstream(slot, buttons, mz);
        apply_slowing_barriers(st, combatant_world_pos(st));
        // 5. The ground under the hull.
        const Transform t = ship_world_transform(ship->net);
        // The floor is sampled in the world at the spot this tick's velocity leads to, not at the
        // current one, so the hull meets beached ground before the step is taken.
        const Vec3 n = t.transform_point(st.pos + st.vel * kRegionDt);
        float g;
        if (arena == ArenaId::OpenOcean) g = ocean_floor_height(n.x, n.z, kOceanSeedMoverDecks);
        else if (layout_active == 1) g = layout.support_floor_y(n.x, n.y, n.z, nullptr);
        else
            g = arena_support_floor_y_raw_ext(arena, active_island_biome(), procgen_desc.seed, n.x, n.z, n.y,
                                              nullptr, colosseum.lift_level,
                                              building_nets.empty() ? nullptr : &building_nets,
                                              colosseum.hypogeum_door, colosseum.flood_level);
        // Ground above -0.2 is converted to a deck-local height for the collision step. Deeper
        // ground becomes -1000, far under any hull, so a seabed at -1.5 never holds up a walker.
        const float G = g > -0.2f ? t.inverse().transform_point(Vec3{n.x, g, n.z}).y : -1000.0f;
        // 6. Deck, bulwarks and beached ground.
        predict_ship_deck_collision(st, kRegionDt, hull, G);
        stabilize_ship_deck_support(st, hull, S.was_grounded != 0);
        // 7. Deck landing: parkour only, never fall damage.
        const uint8_t p = cf::phase_u8(st);
        // True only on the tick that goes from airborne to grounded; was_grounded still holds last
        // tick's value here.
        if (S.was_grounded == 0 && is_grounded_mover_decks(st) && p != combat_phase::kShattered &&
            p != combat_phase::kRisingFromGrave) {
            const float drop = std::max(S.fall_peak_y - st.pos.y, 0.0f);
            const LandingParkourOutcome r = resolve_landing_parkour_kinematics(st, mx, mz, buttons, drop, false);
            emit_landing_cue(st, r, drop, combatant_world_pos(st));
        }
    }

    // 8. Attacker age; the striker is forgotten standing on the deck.
    age_last_blow(S, kRegionDt, kDeckAttackerForget_s, is_grounded_mover_decks(st));
    // 9. Airborne bookkeeping, deck-local.
    S.was_grounded = is_grounded_mover_decks(st) ? 1 : 0;
    S.fall_peak_y = st.pos.y;
    // 10. Breath refills on deck (a dry sample cannot drown anyone).
    apply_breath(slot, AquaticEnvSample{}, false);
    // 11. Overboard.
    if (is_overboard_from_ship(st.pos, hull)) {
        // Position and velocity are world values after this call, which is why the floor lookup
        // below uses st.pos directly.
        detach_from_ship_to_world(st, *ship);
        S.board_timer_s = 0.0f;
        float f;
        if (arena == ArenaId::OpenOcean) f = ocean_floor_height(st.pos.x, st.pos.z, kOceanSeedMoverDecks);
        else if (layout_active == 1) f = layout.support_floor_y(st.pos.x, st.pos.y, st.pos.z, nullptr);
        else
            f = arena_support_floor_y_raw_ext(arena, active_island_biome(), procgen_desc.seed, st.pos.x, st.pos.z,
                                              st.pos.y, nullptr, colosseum.lift_level,
                                              building_nets.empty() ? nullptr : &building_nets,
                                              colosseum.hypogeum_door, colosseum.flood_level);
        // Splashes only where the floor lies under water level; stepping off onto a quay or beach
        // stays silent.
        if (f < -0.1f) emit(CombatEventKind::WaterSplash, 0, st.entity_id, st.pos, 0, 0.0f, "");
    }
    // Also returned after going overboard, so the world path takes over on the next tick.
    return true;
}

}  // namespace tw
