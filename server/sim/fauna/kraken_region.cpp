// The region's side of the roaming kraken: each tick's report becomes roars,
// clamps, grabs, throws and sweep strikes; a cut arm falls as a piece on the
// deck or in the sea, frees what it held, spills crates and hurts the maw;
// the maw's death spills the kraken's crates and gives trophies to the
// warriors near it; severed pieces on decks ride their ships.
#include "server/sim/fauna/kraken_region.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Each tick step_kraken_in_region rebuilds the view lists, steps the kraken once and turns the
// returned report into events and changes to warriors, ships and crates. Cuts take another path:
// sever_kraken_tentacle_at_joint asks the kraken for a result, handle_kraken_sever_result applies
// it, and the cut then wounds the maw through handle_kraken_maw_damage, where the kill is settled.
// Reports use id 0 for nobody, and ids are looked up again before use. A warrior's pos is
// ship-local while parent_ship_id is set, so the two must change together.
constexpr PropKind kSeveredArmPropKind = 37;
constexpr uint8_t kSeveredArmBone = 12;
constexpr uint8_t kSeveredArmArmourKind = 2;
constexpr float kArmPieceTurn_rad = 0.7f;
constexpr float kPieceAboveDeck_m = 0.28f;
constexpr float kPieceInSeaMinY_m = 0.25f;
constexpr float kRescueAboveDeck_m = 0.08f;
constexpr float kCutMawDamage = 55.0f;
constexpr float kMawRaise_m = 1.8f;
constexpr float kTrophyReach_m = 140.0f;
constexpr uint16_t kKrakenBeakItemDef = 0xF037;
constexpr uint16_t kKrakenSinewItemDef = 0xF036;
constexpr float kSweepDamage = 18.0f;
constexpr float kSweepFlinch_s = 0.35f;
constexpr float kGrabCue = 4.0f;
constexpr uint8_t kThrowSplashCode = 1;
constexpr float kPieceRideBeamShare = 0.48f;
constexpr float kPieceRideLengthShare = 0.45f;
constexpr float kPieceRideBelowDeck_m = 1.2f;
constexpr float kPieceRideAboveDeck_m = 0.35f;

// Where a cut piece lands: on the gripped ship's deck, held inside its hull,
// or floating where it was cut.
Vec3 piece_position(const KrakenSeverResult& r, const ShipState* ship) {
    // With no ship the piece keeps its plan position and is lifted to at least 0.25 m.
    if (ship == nullptr) return Vec3{r.position.x, std::max(r.position.y, kPieceInSeaMinY_m), r.position.z};
    const ShipHullSpec& hull = ship_hull_spec(ship->hull_class);
    const Transform xf = ship_world_transform(*ship);
    Vec3 local = xf.inverse().transform_point(r.position);
    const float len = 2.0f * hull.half_length;
    const float beam = 2.0f * hull.half_width;
    // Clamped in the ship's own frame, so the limits turn with the hull. A half length of 20 m
    // allows 12.8 m fore and aft. These shares lie inside the ride limits of carry_severed_pieces,
    // so the piece lands where it can be carried.
    local.z = std::clamp(local.z, -0.32f * len, 0.32f * len);
    local.x = std::clamp(local.x, -0.34f * beam, 0.34f * beam);
    // This height must stay less than kPieceRideAboveDeck_m over the deck, or a new piece would
    // start above the band that carries it.
    local.y = hull.deck_height + kPieceAboveDeck_m;
    return xf.transform_point(local);
}

// Linear search over active slots; null when the id is 0 or its warrior has left. The pointer
// refers into sim.slots, so changes made through it are live.
ArenaSim::CombatantSlot* kr_slot_of_entity(ArenaSim& sim, uint64_t entity_id) {
    if (entity_id == 0) return nullptr;
    for (ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && s.state.entity_id == entity_id) return &s;
    }
    return nullptr;
}

// The kraken's views of this tick, in the scratch lists kept between ticks.
void gather_kraken_views(ArenaSim& sim) {
    // Cleared first, or last tick's pointers would stay in the list. Ships go in unfiltered, while
    // combatants must be active.
    sim.kraken_ship_scratch.clear();
    for (ArenaSim::ShipSlot& s : sim.ships) sim.kraken_ship_scratch.push_back(&s.net);
    sim.kraken_combatant_scratch.clear();
    for (ArenaSim::CombatantSlot& s : sim.slots) {
        // The kraken gets pointers to the live states, not copies.
        if (s.active == 1) sim.kraken_combatant_scratch.push_back(&s.state);
    }
    sim.kraken_flotsam_scratch.clear();
    for (const ArenaSim::FlotsamSlot& f : sim.flotsam) sim.kraken_flotsam_scratch.push_back(f.net);
}

void apply_kraken_throw(ArenaSim& sim, const KrakenStepEvents& ev) {
    ArenaSim::CombatantSlot* slot = kr_slot_of_entity(sim, ev.thrown_entity);
    if (slot == nullptr) return;
    CombatantState& st = slot->state;
    if (st.parent_ship_id != 0) {
        ArenaSim::ShipSlot* ship = sim.find_ship(st.parent_ship_id);
        // A thrown helmsman gives up the wheel, otherwise the ship would still name a warrior who
        // is no longer aboard.
        if (ship != nullptr && ship->net.helmsman_id == st.entity_id) ship->net.helmsman_id = 0;
        st.parent_ship_id = 0;
    }
    // throw_pos is in world space, which is how pos reads once the parent ship is cleared above.
    st.pos = ev.throw_pos;
    st.vel = ev.throw_vel;
    // Off the deck and in the air: the movers that run after the kraken this
    // tick give him gravity, not the footing of a warrior on the planks.
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) & ~cf::kStatusGrounded);
    sim.emit(CombatEventKind::WaterSplash, 0, ev.thrown_entity, ev.throw_pos, kThrowSplashCode, 1.0f, "");
}

void apply_kraken_sweep(ArenaSim& sim, const KrakenStepEvents& ev) {
    ArenaSim::CombatantSlot* slot = kr_slot_of_entity(sim, ev.swept_entity);
    // The negated test turns away the dead and also a NaN hp.
    if (slot == nullptr || !(slot->state.hp > 0.0f)) return;
    CombatantState& st = slot->state;
    // The floor of 1 means a sweep alone does not kill: 30 hp falls to 12, and the next sweep
    // leaves 1.
    st.hp = std::max(st.hp - kSweepDamage, 1.0f);
    // Added to the present velocity, so a warrior already moving keeps that motion.
    st.vel = st.vel + ev.sweep_impulse;
    st.phase = CombatPhase::Flinched;
    // Timer and duration are set along with the phase, so the flinch runs its full 0.35 s whatever
    // phase it interrupts.
    st.phase_timer = 0.0f;
    st.phase_duration = kSweepFlinch_s;
    sim.emit(CombatEventKind::Hit, 0, ev.swept_entity, sim.combatant_world_pos(st), 0, kSweepDamage, "");
}

// A severed piece lying on a deck moves with the first ship whose deck holds it.
void carry_severed_pieces(ArenaSim& sim) {
    for (ArenaSim::LooseProp& p : sim.loose_props) {
        // The body handle is checked before the transform is read from it.
        if (p.net.kind != kSeveredArmPropKind || !phys::body_is_valid(p.body)) continue;
        const Transform body = phys::body_get_transform(p.body);
        for (const ArenaSim::ShipSlot& s : sim.ships) {
            const ShipHullSpec& hull = ship_hull_spec(s.net.hull_class);
            const Transform xf = ship_world_transform(s.net);
            const Vec3 local = xf.inverse().transform_point(body.pos);
            // Doubling the half width gives the beam, so the piece rides out to 0.96 of the half
            // width, and likewise to 0.9 of the half length. Written as a negated test so that NaN
            // fails it.
            if (!(std::fabs(local.x) <= kPieceRideBeamShare * 2.0f * hull.half_width)) continue;
            if (!(std::fabs(local.z) <= kPieceRideLengthShare * 2.0f * hull.half_length)) continue;
            if (!(local.y >= hull.deck_height - kPieceRideBelowDeck_m &&
                  local.y <= hull.deck_height + kPieceRideAboveDeck_m))
                continue;
            // x and z are kept in the ship's frame while the height is reset, so the piece rests
            // its half height above the planks at the same spot on deck.
            const Vec3 placed = xf.transform_point(Vec3{local.x, hull.deck_height + p.net.half_extents.y, local.z});
            phys::body_set_transform(p.body, placed, body.rot);
            // Matching the ship's velocity keeps the physics step from leaving the piece behind
            // between two placements.
            phys::body_set_linear_velocity(p.body, s.net.vel);
            // One ship at most may carry a piece, even where two hulls overlap.
            break;
        }
    }
}

}  // namespace

void step_kraken_in_region(ArenaSim& sim) {
    if (sim.kraken.state != 1) return;
    gather_kraken_views(sim);
    const KrakenStepEvents ev =
        sim.kraken.step(kRegionDt, static_cast<float>(sim.tick) / 60.0f, sim.kraken_ship_scratch,
                        sim.kraken_flotsam_scratch, sim.kraken_combatant_scratch, kKrakenOceanSeed);
    if (ev.roared != 0) sim.emit(CombatEventKind::KrakenRetreats, 0, 0, ev.roar_pos, 0, 1.0f, "");
    if (ev.clamped_ship != 0) {
        // The ship may no longer be found under the reported id; then the cue is skipped, as is
        // the grab cue below for a missing warrior.
        if (const ArenaSim::ShipSlot* ship = sim.find_ship(ev.clamped_ship))
            sim.emit(CombatEventKind::SeaMonsterCue, 0, ev.clamped_ship, ship->net.pos, 0, 1.0f, "");
    }
    if (ev.grabbed_entity != 0) {
        if (const ArenaSim::CombatantSlot* held = kr_slot_of_entity(sim, ev.grabbed_entity))
            sim.emit(CombatEventKind::KrakenRescue, 0, ev.grabbed_entity, sim.combatant_world_pos(held->state), 0,
                     kGrabCue, "");
    }
    // The throw comes before the sweep because it overwrites the velocity, while the sweep adds to
    // it. In the other order a warrior hit by both would lose the sweep's impulse.
    if (ev.thrown_entity != 0) apply_kraken_throw(sim, ev);
    if (ev.swept_entity != 0) apply_kraken_sweep(sim, ev);
    for (uint8_t i = 0; i < ev.drop_count; ++i) sim.spawn_megafauna_flotsam_crate(ev.drops[i].pos, ev.drops[i].crate_kind, 1);
    carry_severed_pieces(sim);
}

void ArenaSim::handle_kraken_sever_result(const KrakenSeverResult& r, uint64_t attacker, const ShipState* ship,
                                          uint64_t player_id, uint64_t ship_id) {
    if (r.severed == 0) return;
    const Vec3 at = piece_position(r, ship);
    // The piece grows with the removed count within limits: 1 gives 0.32 m, 3 gives 0.72 m and 7
    // is held at 1.45 m. This is a half length.
    const float half_len = std::clamp(0.24f * static_cast<float>(r.removed), 0.32f, 1.45f);
    // Each arm index adds 0.7 rad of yaw, so pieces from neighbouring arms do not lie parallel.
    const Quat turn = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, kArmPieceTurn_rad * static_cast<float>(r.tentacle));
    spawn_prop(kSeveredArmPropKind, Transform{at, turn}, Vec3{0.22f, 0.18f, half_len}, Vec3{0.0f, 1.65f, 0.0f},
               Vec3{1.2f, 2.4f, 0.8f}, 0, 0, 0, kSeveredArmBone, kSeveredArmArmourKind, 0, 0);

    if (r.released_warrior != 0) {
        if (CombatantSlot* held = kr_slot_of_entity(*this, r.released_warrior)) {
            // Without a gripped ship the freed warrior keeps his position and motion, and just the
            // rescue event is sent.
            if (ship != nullptr) {
                CombatantState& st = held->state;
                st.parent_ship_id = ship->ship_id;
                // Ship-local, amidships and just above the deck; it has this meaning because
                // parent_ship_id was set first.
                st.pos = Vec3{0.0f, ship_hull_spec(ship->hull_class).deck_height + kRescueAboveDeck_m, 0.0f};
                st.vel = Vec3{};
                // Back on the planks, attached to the deck like any boarder.
                cf::status_flags(st) |= cf::kStatusGrounded;
            }
            emit(CombatEventKind::KrakenRescue, attacker, r.released_warrior, at, 1, 0.0f, "RESCUED");
        }
    }
    // Even arms spill crate kind 10 and odd arms kind 12, at sea level below the cut.
    if (r.crippled != 0)
        spawn_megafauna_flotsam_crate(Vec3{r.position.x, 0.0f, r.position.z}, (r.tentacle % 2) != 0 ? 12 : 10, 1);
    if (r.retreat_started != 0) {
        spawn_megafauna_flotsam_crate(kraken.pos + Vec3{3.0f, 0.0f, 0.0f}, 11, 1);
        spawn_megafauna_flotsam_crate(kraken.pos - Vec3{3.0f, 0.0f, 0.0f}, 12, 1);
        // The same event kind serves three moments, told apart by the code: 0 for a roar, 2 for
        // this retreat and 3 for the maw's death.
        emit(CombatEventKind::KrakenRetreats, attacker, 0, kraken.pos, 2, 1.0f, "KRAKEN RETREATS");
    }
    emit(CombatEventKind::KrakenSevered, attacker, r.released_ship, r.position, r.cut_joint,
         static_cast<float>(r.removed), "");
    // Runs last, so the events of the cut go out before any event of the death it may cause. Three
    // removed deal 165 damage, and a count of 0 still deals 55.
    handle_kraken_maw_damage(kCutMawDamage * static_cast<float>(std::max<int>(r.removed, 1)), attacker, player_id,
                             ship_id);
}

bool ArenaSim::sever_kraken_tentacle_at_joint(int tentacle, int joint, uint64_t entity_id, uint64_t player_id,
                                              uint64_t ship_id) {
    // Checked before the index is used on kraken.tentacles just below.
    if (tentacle < 0 || tentacle >= kKrakenTentacleCount) return false;
    // The grip is read before the cut, because the cut can release the ship and the result must
    // still be placed on its deck.
    const uint64_t gripped = kraken.tentacles[tentacle].ship_id;
    const ShipSlot* slot = gripped != 0 ? find_ship(gripped) : nullptr;
    const ShipState* ship = slot != nullptr ? &slot->net : nullptr;
    // The same tick / 60 clock that step_kraken_in_region passes, so both calls give the kraken
    // times on one scale.
    const float time = static_cast<float>(tick) / 60.0f;
    const KrakenSeverResult r = kraken.sever_tentacle_joint(tentacle, joint, time, ship, entity_id, player_id, ship_id);
    handle_kraken_sever_result(r, entity_id, ship, player_id, ship_id);
    return r.severed != 0;
}

void ArenaSim::handle_kraken_maw_damage(float damage, uint64_t attacker, uint64_t player_id, uint64_t ship_id) {
    if (!kraken.accepts_blows() || !(damage > 0.0f)) return;
    // Copied before the blow, so the hit, the trophy circle and the final event share the place
    // where the maw was struck.
    const Vec3 at = kraken.pos;
    KrakenStepEvents ev;
    // False means the maw survived, and a plain hit is reported. True is the killing blow, with
    // the crates to spill listed in ev.
    if (!kraken.damage_maw_body(damage, ship_id, player_id, &ev)) {
        emit(CombatEventKind::Hit, attacker, 0, at + Vec3{0.0f, kMawRaise_m, 0.0f}, 0, damage, "");
        return;
    }
    for (uint8_t k = 0; k < ev.drop_count; ++k) spawn_megafauna_flotsam_crate(ev.drops[k].pos, ev.drops[k].crate_kind, 1);
    for (CombatantSlot& s : slots) {
        const CombatantState& st = s.state;
        // Trophies go to living players; bots and warriors without a player id are passed over.
        if (s.active != 1 || !(st.hp > 0.0f) || sf::is_ai(st) || st.player_id == 0) continue;
        // World position is needed here, since a warrior aboard a ship stores a ship-local one.
        const Vec3 w = combatant_world_pos(st);
        const float dx = w.x - at.x;
        const float dz = w.z - at.z;
        // Measured in plan with squared distances: offsets of 100 and 90 m qualify, 100 and 100 m
        // do not.
        if (!(dx * dx + dz * dz <= kTrophyReach_m * kTrophyReach_m)) continue;
        push_player_intake_item(st.player_id, InventoryItem{4, 10, 0, 1, kKrakenBeakItemDef, 0});
        push_player_intake_item(st.player_id, InventoryItem{4, 9, 0, 2, kKrakenSinewItemDef, 0});
    }
    emit(CombatEventKind::KrakenRetreats, attacker, 0, at, 3, 1.0f, "CALM SEAS");
}

}  // namespace tw
