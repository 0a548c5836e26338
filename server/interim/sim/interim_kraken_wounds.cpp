// Interim form of the region's answer to the kraken's wounds (replaced with
// the sea-monster simulation): a cut arm falls as a piece on the deck or in
// the sea, frees what it held, spills crates and hurts the maw; the maw's
// death spills the kraken's crates and gives trophies to the warriors near it.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Turns a cut arm or a blow to the maw into props, crates, events and trophies. A cut first drops
// its piece, frees the held warrior and spills crates, then passes damage on to
// handle_kraken_maw_damage, which also serves as the path for direct maw blows. That method lets
// the kraken record apply the wound and report whether it was fatal; only a fatal one leads to the
// drops and trophies.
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
// Both ids match what resolve_intrinsic_item_def_id derives for category 4: 0xF02D + 10 is 0xF037
// and 0xF02D + 9 is 0xF036.
constexpr uint16_t kKrakenBeakItemDef = 0xF037;
constexpr uint16_t kKrakenSinewItemDef = 0xF036;

// Where a cut piece lands: on the gripped ship's deck, held inside its hull,
// or floating where it was cut.
Vec3 piece_position(const KrakenSeverResult& r, const ShipState* ship) {
    if (ship == nullptr) return Vec3{r.position.x, std::max(r.position.y, kPieceInSeaMinY_m), r.position.z};
    const ShipHullSpec& hull = ship_hull_spec(ship->hull_class);
    const Transform xf = ship_world_transform(*ship);
    Vec3 local = xf.inverse().transform_point(r.position);
    const float len = 2.0f * hull.half_length;
    const float beam = 2.0f * hull.half_width;
    // The factors apply to the full length and beam, so a half length of 10 m allows 6.4 m fore
    // and aft of the centre. Clamping in ship space keeps this right however the ship is turned or
    // tilted.
    local.z = std::clamp(local.z, -0.32f * len, 0.32f * len);
    local.x = std::clamp(local.x, -0.34f * beam, 0.34f * beam);
    local.y = hull.deck_height + kPieceAboveDeck_m;
    return xf.transform_point(local);
}

}  // namespace

void ArenaSim::handle_kraken_sever_result(const KrakenSeverResult& r, uint64_t attacker, const ShipState* ship,
                                          uint64_t player_id, uint64_t ship_id) {
    if (r.severed == 0) return;
    const Vec3 at = piece_position(r, ship);
    // One joint gives 0.24, raised to 0.32; four give 0.96; eight give 1.92, cut to 1.45.
    const float half_len = std::clamp(0.24f * static_cast<float>(r.removed), 0.32f, 1.45f);
    const Quat turn = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, kArmPieceTurn_rad * static_cast<float>(r.tentacle));
    spawn_prop(kSeveredArmPropKind, Transform{at, turn}, Vec3{0.22f, 0.18f, half_len}, Vec3{0.0f, 1.65f, 0.0f},
               Vec3{1.2f, 2.4f, 0.8f}, 0, 0, 0, kSeveredArmBone, kSeveredArmArmourKind, 0, 0);

    if (r.released_warrior != 0) {
        CombatantSlot* held = nullptr;
        for (CombatantSlot& s : slots) {
            if (s.active == 1 && s.state.entity_id == r.released_warrior) held = &s;
        }
        if (held != nullptr) {
            if (ship != nullptr) {
                CombatantState& st = held->state;
                // Position is relative to the parent ship, so both are set together, and the old
                // velocity is dropped. Without a ship the warrior stays where it was, but the
                // rescue is still announced.
                st.parent_ship_id = ship->ship_id;
                st.pos = Vec3{0.0f, ship_hull_spec(ship->hull_class).deck_height + kRescueAboveDeck_m, 0.0f};
                st.vel = Vec3{};
            }
            emit(CombatEventKind::KrakenRescue, attacker, r.released_warrior, at, 1, 0.0f, "RESCUED");
        }
    }
    // A crippled arm spills its crate at height 0 under the cut: kind 12 for odd arms, 10 for even
    // ones.
    if (r.crippled != 0)
        spawn_megafauna_flotsam_crate(Vec3{r.position.x, 0.0f, r.position.z}, (r.tentacle % 2) != 0 ? 12 : 10, 1);
    if (r.retreat_started != 0) {
        spawn_megafauna_flotsam_crate(kraken.pos + Vec3{3.0f, 0.0f, 0.0f}, 11, 1);
        spawn_megafauna_flotsam_crate(kraken.pos - Vec3{3.0f, 0.0f, 0.0f}, 12, 1);
        emit(CombatEventKind::KrakenRetreats, attacker, 0, kraken.pos, 2, 1.0f, "KRAKEN RETREATS");
    }
    emit(CombatEventKind::KrakenSevered, attacker, r.released_ship, r.position, r.cut_joint,
         static_cast<float>(r.removed), "");
    // Comes last, so the cut is announced before any death it causes. Three joints cost the maw
    // 165, and a removed count of 0 is charged as one joint.
    handle_kraken_maw_damage(kCutMawDamage * static_cast<float>(std::max<int>(r.removed, 1)), attacker, player_id,
                             ship_id);
}

void ArenaSim::handle_kraken_maw_damage(float damage, uint64_t attacker, uint64_t player_id, uint64_t ship_id) {
    if (!kraken.accepts_blows() || !(damage > 0.0f)) return;
    // Copied before the wound is applied, so the events and the trophy distance use the place
    // where the kraken was struck.
    const Vec3 at = kraken.pos;
    KrakenStepEvents ev;
    if (!kraken.damage_maw_body(damage, ship_id, player_id, &ev)) {
        emit(CombatEventKind::Hit, attacker, 0, at + Vec3{0.0f, kMawRaise_m, 0.0f}, 0, damage, "");
        return;
    }
    for (uint8_t k = 0; k < ev.drop_count; ++k) spawn_megafauna_flotsam_crate(ev.drops[k].pos, ev.drops[k].crate_kind, 1);
    for (CombatantSlot& s : slots) {
        const CombatantState& st = s.state;
        // Trophies go to living human players within reach, whoever struck the blow. Distance is
        // horizontal and taken from world positions, because a warrior aboard a ship stores a
        // ship-relative one.
        if (s.active != 1 || !(st.hp > 0.0f) || sf::is_ai(st) || st.player_id == 0) continue;
        const Vec3 w = combatant_world_pos(st);
        const float dx = w.x - at.x;
        const float dz = w.z - at.z;
        if (!(dx * dx + dz * dz <= kTrophyReach_m * kTrophyReach_m)) continue;
        push_player_intake_item(st.player_id, InventoryItem{4, 10, 0, 1, kKrakenBeakItemDef, 0});
        push_player_intake_item(st.player_id, InventoryItem{4, 9, 0, 2, kKrakenSinewItemDef, 0});
    }
    emit(CombatEventKind::KrakenRetreats, attacker, 0, at, 3, 1.0f, "CALM SEAS");
}

}  // namespace tw
