// Warriors aboard ships: world and deck frames, boarding, the helm and the
// interact key on and near ships.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {

// Keeps a warrior on another level, straight above or below the wheel, from counting as at the
// helm.
constexpr float kHelmHeightBand_m = 1.35f;
constexpr float kDeckStepReach_m = 0.55f;
constexpr float kDeckStepBand_m = 0.45f;
constexpr float kChestReach_m = 1.75f;
constexpr float kBarrelReach_m = 2.4f;
constexpr float kOrdnancePropReach_m = 2.55f;
constexpr float kOrdnanceTossSpeed = 1.2f;
constexpr uint8_t kPropKindOrdnance = 40;
constexpr HearthBindKind kShipChestBind = static_cast<HearthBindKind>(4);

float deck_horizontal(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Both positions must be in the deck frame, so the test has meaning only for someone already
// aboard.
bool deck_within_helm(const CombatantState& c, const ShipHullSpec& spec) {
    return deck_horizontal(c.pos, spec.helm_position) <= spec.helm_radius &&
           std::fabs(c.pos.y - spec.helm_position.y) < kHelmHeightBand_m;
}

}  // namespace

// The state must still be in world coordinates; on someone already aboard this would convert
// twice. Yaw becomes relative to the hull: facing 1.5 on a ship at yaw 1.0 gives 0.5.
void ArenaSim::attach_to_ship_from_world(CombatantState& c, const ShipState& ship) {
    // The conjugate of a unit rotation is its inverse, turning world directions into deck
    // directions.
    const Quat inv = ship_world_transform(ship).rot.conjugate();
    c.pos = inv.rotate(c.pos - ship.pos);
    c.vel = inv.rotate(c.vel - ship.vel);
    c.yaw = wrap_angle(c.yaw - ship.yaw);
    c.parent_ship_id = ship.ship_id;
}

// Needs the ship's record as it was while the warrior stood on it, so call it before the ship's
// pose or velocity is changed for another purpose.
void ArenaSim::detach_from_ship_to_world(CombatantState& c, const ShipSlot& slot) {
    const ShipState& ship = slot.net;
    const Transform t = ship_world_transform(ship);
    const Vec3 world = t.transform_point(c.pos);
    const Vec3 r = world - ship.pos;
    // A yaw rate that is not finite counts as no turn, so it cannot spoil the warrior's velocity.
    // With a rate of 0.5 and a warrior 4 m towards +z from the ship's origin, the turn adds 2 m/s
    // along +x.
    const float w = std::isfinite(shipf::yaw_rate(ship)) ? shipf::yaw_rate(ship) : 0.0f;
    // The deck's own motion, the turn included, carries over into the world velocity.
    c.vel = t.rot.rotate(c.vel) + ship.vel + Vec3{w * r.z, 0.0f, -w * r.x};
    c.pos = world;
    c.yaw = wrap_angle(c.yaw + ship.yaw);
    c.parent_ship_id = 0;
}

// First half of a change of ship: the helm is given up while the old ship can still be found, then
// the state goes to world coordinates. If the old ship is gone only the link is cleared, and
// board_ship sets the place afterwards.
void ArenaSim::leave_ship_for_boarding(CombatantSlot& s) {
    CombatantState& st = s.state;
    ShipSlot* old = find_ship(st.parent_ship_id);
    if (old == nullptr) {
        st.parent_ship_id = 0;
        return;
    }
    // Zero means an empty helm, so it is ruled out first; otherwise an entity id of zero would
    // match it.
    if (old->net.helmsman_id != 0 && old->net.helmsman_id == st.entity_id) {
        old->net.helmsman_id = 0;
        // Wind warp does not go on without the helmsman who held the wheel, so the sails are
        // furled and the target is dropped.
        if (old->net.sail_state == shipf::kSailWindWarp) {
            old->net.sail_state = shipf::kSailFurled;
            shipf::sail_level(old->net) = shipf::kLevelFurled;
            old->warp_target_kind = 0;
        }
    }
    detach_from_ship_to_world(st, *old);
}

// Crates are stowed before the check for being aboard already, so a call for the ship one stands
// on still serves to hand over a carried load.
bool ArenaSim::board_ship(uint64_t player_id, uint64_t ship_id) {
    const int i = slot_of_player(player_id);
    ShipSlot* ship = find_ship(ship_id);
    if (i < 0 || ship == nullptr || naval::is_sinking(ship->net) || naval::in_colosseum_basin(ship->net.pos)) {
        return false;
    }
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    if (cf::carried_cargo(s.state) != 0) {
        // Added in 32 bits and capped, so the 16-bit count cannot wrap: 65530 crates plus 10 gives
        // 65535, not 4.
        ship->net.cargo_crates =
            static_cast<uint16_t>(std::min<uint32_t>(ship->net.cargo_crates + uint32_t{cf::carried_cargo(s.state)}, 0xFFFF));
        ship->net.flags |= shipf::kFlagCarriedCargo | shipf::kFlagHeavyLoad;
        // Taking on a carried load breaks off wind warp, but the ship keeps sailing under full
        // sail.
        if (ship->net.sail_state == shipf::kSailWindWarp) {
            ship->net.sail_state = shipf::kSailFull;
            shipf::sail_level(ship->net) = shipf::kLevelFull;
            ship->warp_target_kind = 0;
        }
        // Emptied at once, so a second call cannot stow the same crates again.
        cf::carried_cargo(s.state) = 0;
    }
    if (st.parent_ship_id == ship_id) return true;
    if (st.parent_ship_id != 0) leave_ship_for_boarding(s);
    const ShipHullSpec& spec = ship_hull_spec(ship->net.hull_class);
    st.parent_ship_id = ship_id;
    // A place on the deck, in ship coordinates, like the velocity and yaw set with it.
    st.pos = spec.boarding_spawn;
    st.vel = Vec3{};
    st.yaw = 0.0f;
    // Standing on the deck, holding nothing else: the attachments a warrior
    // put elsewhere lets go of (a boss it climbed among them) go here too.
    cf::status_flags(st) |= cf::kStatusGrounded;
    s.was_grounded = 1;
    // The old peak was a world height or belonged to another deck, so it starts again from where
    // the warrior now stands.
    s.fall_peak_y = st.pos.y;
    st.attached_rope_id = 0;
    st.tethered_rope_id = 0;
    st.grapple_whirl_u8 = 0;
    sf::climbed_boss_id(st) = 0;
    sf::climb_zone(st) = 0;
    s.verlet_grapple = martial::VerletGrappleRuntime{};
    s.grapple_toggle_request = 0;
    s.drop_request = 0;
    s.swing_fling_s = 0.0f;
    return true;
}

// Finds the combatant by entity id, not player id. Position and velocity are taken as deck
// coordinates without conversion, and a former ship's helm is not given up here.
bool ArenaSim::set_combatant_ship_attachment(uint64_t combatant_id, uint64_t ship_id, const Vec3& local_pos,
                                             const Vec3& local_vel, float yaw, float pitch, bool take_helm) {
    ShipSlot* ship = find_ship(ship_id);
    if (combatant_id == 0 || ship == nullptr) return false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != combatant_id) continue;
        CombatantState& st = s.state;
        st.parent_ship_id = ship_id;
        st.pos = local_pos;
        st.vel = local_vel;
        st.yaw = wrap_angle(yaw);
        // A pitch that is not finite becomes level.
        st.pitch = std::isfinite(pitch) ? pitch : 0.0f;
        cf::status_flags(st) |= cf::kStatusGrounded;
        s.was_grounded = 1;
        s.fall_peak_y = local_pos.y;
        s.board_timer_s = 0.0f;
        // Replaces whoever holds the helm and skips the reach test, unlike toggle_ship_helm.
        if (take_helm) ship->net.helmsman_id = combatant_id;
        // The state has jumped to a new frame and place, so the pose and the bone bodies are
        // brought along at once.
        poses[static_cast<size_t>(i)] = combatant_world_pose(st);
        sync_bone_bodies(i, poses[static_cast<size_t>(i)]);
        return true;
    }
    return false;
}

// Returns true only when the helm changed hands. A helm held by someone else cannot be taken.
bool ArenaSim::toggle_ship_helm(uint64_t player_id) {
    const int i = slot_of_player(player_id);
    if (i < 0) return false;
    CombatantState& st = slots[static_cast<size_t>(i)].state;
    if (st.parent_ship_id == 0 || st.phase == CombatPhase::Shattered) return false;
    ShipSlot* ship = find_ship(st.parent_ship_id);
    if (ship == nullptr || naval::is_sinking(ship->net)) return false;
    // Tested before the reach, so the holder can let go from anywhere on the ship.
    if (ship->net.helmsman_id != 0 && ship->net.helmsman_id == st.entity_id) {
        ship->net.helmsman_id = 0;
        if (ship->net.sail_state == shipf::kSailWindWarp) {
            disengage_ship_wind_warp(*ship, shipf::kSailFurled, shipf::kLevelFurled, kWarpLeaveSpeedLimit);
        }
        return true;
    }
    if (ship->net.helmsman_id != 0) return false;
    if (!deck_within_helm(st, ship_hull_spec(ship->net.hull_class))) return false;
    ship->net.helmsman_id = st.entity_id;
    // A ship without an owner becomes the property of the first player to take its helm.
    if (ship->net.owner_id == 0 && player_id != 0) ship->net.owner_id = player_id;
    return true;
}

// The interact key on and near ships: the first pass of the ship step.
void ArenaSim::step_ship_interact_pass() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.interact_pressed == 0) continue;
        // A press the ship has no use for stays set, so that later interactions can still answer
        // it.
        if (!interact_on_ship(i)) continue;
        s.interact_pressed = 0;
    }
}

// A ladder of choices in which the first match wins, so the order of the steps decides what the
// key does where reaches overlap. The result says whether the press is used up, not whether
// something came of it.
bool ArenaSim::interact_on_ship(int i) {
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // 1. Stepping aboard by interact (not in the open ocean).
    if (arena != ArenaId::OpenOcean && st.parent_ship_id == 0) {
        // The deck sampler wants plain ship records, so they are copied out of the slots into a
        // reused list.
        ship_states_.clear();
        for (const ShipSlot& sh : ships) ship_states_.push_back(sh.net);
        float floor = 0.0f;
        uint64_t deck_ship = 0;
        // The sampler may look 0.55 m for a deck, but only one within 0.45 m of the feet, up or
        // down, is stepped onto.
        if (sample_ships_world_floor_and_ceiling(ship_states_, st.pos.x, st.pos.z, st.pos.y, kDeckStepReach_m, floor,
                                                 nullptr, &deck_ship) &&
            std::fabs(floor - st.pos.y) <= kDeckStepBand_m) {
            if (const ShipSlot* sh = find_ship(deck_ship)) attach_to_ship_from_world(st, sh->net);
        }
        // Still ashore: the press is left for the interactions on land.
        if (st.parent_ship_id == 0) return false;
    }
    // 2. The press is consumed from here on (a swimmer's only when it catches a rope).
    if (st.phase == CombatPhase::Shattered || st.phase == CombatPhase::RisingFromGrave) return st.parent_ship_id != 0;
    const uint64_t pid = st.player_id;
    // 3-4. Rope swings.
    if (st.attached_rope_id != 0) {
        release_rope_swing(pid);
        return true;
    }
    // A swimmer (open ocean) who catches no rope keeps the press for the
    // interactions after this pass (wreck salvage among them).
    if (st.parent_ship_id == 0) return grab_rope_swing(pid, 0);
    ShipSlot* ship = find_ship(st.parent_ship_id);
    // With the ship not found, the cutter's layout stands in, so the tests below have positions to
    // measure against.
    const ShipHullSpec& spec = ship != nullptr ? ship_hull_spec(ship->net.hull_class) : kClassicCutterSpec;
    // 5. The brig's ordnance rack and cannons.
    if (ship != nullptr && ship->net.hull_class == static_cast<uint8_t>(ShipHullClass::BroadsideBrig) &&
        interact_brig_cannons(i, *ship)) {
        return true;
    }
    // 6. The helm.
    const bool holds = ship != nullptr && ship->net.helmsman_id != 0 && ship->net.helmsman_id == st.entity_id;
    // The holder is let through wherever on deck they stand, to match the release rule in
    // toggle_ship_helm.
    if (holds || deck_within_helm(st, spec)) {
        // The helm needs free hands, so ordnance is tossed first, 1.2 m/s forward and 1.2 m/s up,
        // in world axes because the prop lives in the world.
        if (cf::carried_ordnance(st) != 0) {
            const Vec3 facing = combatant_world_dir(st, Vec3{-sin_f(st.yaw), 0.0f, -cos_f(st.yaw)});
            drop_carried_ordnance(i, facing * kOrdnanceTossSpeed + Vec3{0.0f, kOrdnanceTossSpeed, 0.0f});
        }
        toggle_ship_helm(pid);
        return true;
    }
    // 7. The cabin chest.
    if (ship != nullptr && spec.has_cabin && (ship->net.owner_id == 0 || ship->net.owner_id == pid) &&
        length(st.pos - spec.cabin_chest_position) <= kChestReach_m) {
        // Only queued here, with the player's id and the kind of chest.
        chest_bind_interactions.emplace_back(pid, kShipChestBind);
        return true;
    }
    // 8. The water barrel.
    if (length(st.pos - spec.water_barrel_position) <= kBarrelReach_m) {
        refill_bucket_at_barrel_or_water(pid);
        return true;
    }
    // 9. A burning deck: the bucket, when it holds water.
    if (ship != nullptr && (shipf::fire_level(ship->net) != 0 || shipf::burning_cells(ship->net) != 0) &&
        douse_with_bucket(pid)) {
        return true;
    }
    // 10. Rigging, a loose ordnance prop, the winch.
    if (grab_rope_swing(pid, 0)) return true;
    if (cf::carried_ordnance(st) == 0 && pick_up_ordnance_prop(i)) return true;
    // The last resort. Its outcome is not looked at: aboard a ship the press is used up either
    // way.
    winch_nearest_flotsam(pid);
    return true;
}

// Takes the first prop in the list within reach, which need not be the nearest.
bool ArenaSim::pick_up_ordnance_prop(int i) {
    CombatantState& st = slots[static_cast<size_t>(i)].state;
    // Loose props are kept in world coordinates, so the warrior's deck position has to be
    // converted before measuring.
    const Vec3 at = combatant_world_pos(st);
    for (size_t k = 0; k < loose_props.size(); ++k) {
        const LooseProp& p = loose_props[k];
        if (p.net.kind != kPropKindOrdnance || length(p.net.pos - at) > kOrdnancePropReach_m) continue;
        // Forces the kind into 1 to 3: 0 becomes 1 and 7 becomes 3. It is copied out before the
        // prop is removed, after which the reference is no longer good.
        const uint8_t kind = static_cast<uint8_t>(std::clamp<int>(p.ordnance_kind == 0 ? 1 : p.ordnance_kind, 1, 3));
        cf::carried_ordnance(st) = kind;
        remove_prop_at(k);
        emit(CombatEventKind::EquipDone, st.entity_id, 0, at, kind, 1.0f, naval::ordnance_name(kind));
        return true;
    }
    return false;
}

}  // namespace tw
