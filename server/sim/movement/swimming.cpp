// Water in the region: the environment sample, breath and drowning by
// lineage, the crushing pressure of the deep, and the whole movement step of
// the open ocean, which has no static world to collide with.
#include "server/sim/movement/swimming.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/locomotion.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {

// The sea-floor mantle clears these bits together, so a body lifted onto the lip does not carry
// its swimming or climbing stance onto dry ground.
constexpr uint16_t kWaterStanceBits = 0xF0;  // submerged level (bits 4-5), climbing, marrow warning

// The sea-floor mantle's probe distances; the last is shorter than on land.
constexpr float kSeaMantleProbes_m[4] = {0.65f, 0.95f, 1.25f, 1.52f};
// A ledge counts when it stands 0.18 to 1.65 m above the water surface and at least 0.32 m above
// the body's own position; the probe must pass both tests.
constexpr float kSeaMantleLipMin_m = 0.18f;
constexpr float kSeaMantleLipMax_m = 1.65f;
constexpr float kSeaMantleRise_m = 0.32f;
constexpr float kMantleSpeed = 2.95f;
constexpr float kMantleLift = 1.2f;

constexpr float kWhaleRadius_m = 0.45f;
constexpr float kSwimColumn_m = 1.18f;     // shallower columns are walked, not swum
// The time between pulses is base minus span times the crush level: 1.45 s at level 0, 0.5 s at
// level 1.
constexpr float kPressurePulseBase_s = 1.45f;
constexpr float kPressurePulseSpan_s = 0.95f;
constexpr float kPressureShatter = 3.5f;
constexpr float kDrowningShatter = 2.5f;
constexpr float kWaterAttackerForget_s = 6.0f;

bool grounded(const CombatantState& s) { return (cf::status_flags(s) & cf::kStatusGrounded) != 0; }
// A non-finite stick reads as centred; std::clamp would let a NaN through into velocity and
// position.
float stick_swimming(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
// In these phases breath stands still: it neither drains nor refills, and no drowning damage is
// returned.
bool frozen_phase(uint8_t p) { return p == 11 || p == 20 || p == 21; }

}  // namespace

// Builds a default state that carries only the point and the lineage, then hands it to the
// state-based overload, so both forms share one set of rules.
AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const ProcgenLayout* layout, const Vec3& point, float,
                                              uint8_t lineage, uint8_t flood) {
    CombatantState probe;
    probe.pos = point;
    sf::lineage(probe) = lineage;
    return evaluate_aquatic_environment(arena, biome, seed, probe, layout, flood);
}

// Every arena but BiomeIsland is sampled as HomeFjord, and the seed is always 0, so the answer
// does not depend on a region's own seed.
bool aquatic_water_surface_y(ArenaId arena, float x, float z, float y, float& surface, uint8_t flood) {
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
    const IslandWaterColumn col = sample_island_water_column(arena, biome, 0, Vec3{x, y, z}, flood);
    surface = col.in_water ? col.surface_y : kNoWaterY;
    return col.in_water;
}

// breath_s holds the precise time left and the o2 byte only its rounded share. A negative or
// non-finite breath_s means unset and is rebuilt from the byte: with a 60 s lineage and a byte of
// 51 it becomes 12 s.
float step_aquatic_lineage_o2(CombatantState& st, const AquaticEnvSample& env, float& breath_s, float dt) {
    const LineageTraits& row = lineage_traits(sf::lineage(st));
    const float B = row.breath_s;
    uint8_t& o2 = sf::o2_u8(st);
    // The negated test also catches a NaN breath time, and it keeps the divisions by B below from
    // dividing by zero.
    if (!row.needs_breath || !(B > 0.0f)) {
        breath_s = 0.0f;
        o2 = 255;
        return 0.0f;
    }
    // Unset (or unreadable): take the share the state carries.
    if (!(breath_s >= 0.0f) || !std::isfinite(breath_s)) breath_s = B * static_cast<float>(o2) / 255.0f;
    // Placed after the rebuild, so an unset breath_s is already valid when the frozen phase ends.
    if (frozen_phase(sf::phase(st))) return 0.0f;
    if (env.submerged != 0 && env.immersion >= kBreathHoldDepth_m) {
        // The tick that empties the breath already returns the drowning rate: with 0.01 s left and
        // a dt of 1/60 s the result is 0, and damage starts at once.
        breath_s = std::max(breath_s - dt, 0.0f);
        o2 = static_cast<uint8_t>(std::lround(std::min(breath_s / B, 1.0f) * 255.0f));
        return breath_s > 0.0f ? 0.0f : row.drowning_hp_per_s;
    }
    // At 14 seconds per second an empty 42 s breath is full again after 3 s; the cap at B stops it
    // from storing more.
    breath_s = std::min(breath_s + kBreathRefillRate * dt, B);
    o2 = static_cast<uint8_t>(std::lround(std::clamp(breath_s / B, 0.0f, 1.0f) * 255.0f));
    return 0.0f;
}

// ---------------------------------------------------------------- pressure and breath

bool ArenaSim::apply_marrow_pressure(int slot, float depth, bool open_ocean) {
    // Returns true only when the pressure has shattered the body; the caller must then end the
    // slot's tick.
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const MarrowPressure mp = evaluate_hydrostatic_marrow_pressure(st, depth, &S.backpack, &S.intake);
    uint16_t& stance = cf::stance_flags(st);
    if (mp.below_crush_depth == 0 || mp.warded != 0 ||
        (open_ocean && is_in_ocean_safe_zone(st.pos, kOpenOceanSeed))) {
        stance = static_cast<uint16_t>(stance & ~cf::kStanceMarrowCrush);
        // A cleared timer makes the next entry into the crushing depth pulse on its first tick
        // instead of resuming an old countdown.
        S.marrow_pulse_s = 0.0f;
        return false;
    }
    stance = static_cast<uint16_t>(stance | cf::kStanceMarrowCrush);
    S.marrow_pulse_s -= kRegionDt;
    if (S.marrow_pulse_s <= 0.0f) {
        S.marrow_pulse_s = kPressurePulseBase_s - kPressurePulseSpan_s * mp.crush_level;
        emit(CombatEventKind::HardLanding, 0, st.entity_id, st.pos + Vec3{0.0f, 1.0f, 0.0f}, kMarrowPulseDetail, mp.depth, "");
    }
    // The rate is per second, so it is scaled by the tick; damage runs on every crushed tick, not
    // just on those that pulse.
    st.hp -= mp.crush_damage_rate * kRegionDt;
    if (st.hp > 0.0f) return false;
    const int a = S.last_attacker_slot;
    // The deep finishes what the attacker began: keep its credit fresh.
    if (a >= 0 && a != slot && a < kCombatantSlotCount && slots[static_cast<size_t>(a)].active == 1)
        S.last_attacker_age_s = 0.0f;
    shatter_skeleton(slot, st.pos, Vec3{0.0f, -1.0f, 0.0f}, kPressureShatter);
    return true;
}

bool ArenaSim::apply_breath(int slot, const AquaticEnvSample& env, bool open_ocean) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // Breath advances before the safe-zone test below, so it still drains inside a safe zone; only
    // the damage is withheld there.
    const float d = step_aquatic_lineage_o2(st, env, S.breath_s, kRegionDt);
    if (!(d > 0.0f)) return false;
    if (open_ocean && is_in_ocean_safe_zone(st.pos, kOpenOceanSeed)) return false;
    st.hp -= d * kRegionDt;
    if (st.hp > 0.0f) return false;
    shatter_skeleton(slot, st.pos, Vec3{0.0f, -1.0f, 0.0f}, kDrowningShatter);
    return true;
}

void ArenaSim::collide_with_great_whales(int slot, ArenaId whale_arena, IslandBiome biome, uint64_t whale_seed) {
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    // The whale evaluation gets a null ship list, not an empty one, when no ships were gathered
    // for this mover.
    const std::vector<ShipState>* ship_list = mover_ships_.empty() ? nullptr : &mover_ships_;
    procgen::evaluate_great_whales(whale_arena, biome, whale_seed, static_cast<float>(tick) / 60.0f, st.pos,
                                   static_cast<GraphicsTier>(3), false, mover_whales_, nullptr, ship_list, false);
    if (!mover_whales_.empty()) procgen::collide_sphere_against_great_whales(st.pos, kWhaleRadius_m, mover_whales_, &st.vel);
    // The list is scratch shared between calls; emptying it keeps one slot's whales from reaching
    // the next slot's test.
    mover_whales_.clear();
}

// ---------------------------------------------------------------- the open ocean

bool ArenaSim::try_board_from_water(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    // Boarding needs a body off any rope, near or above sea level and falling faster than 0.25
    // m/s, so one that is rising or floating still is not pulled onto a deck.
    if (st.attached_rope_id != 0 || !(st.pos.y > -0.1f && st.vel.y < -0.25f)) return false;
    for (ShipSlot& ship : ships) {
        if ((ship.net.flags & kShipFlagSinking) != 0) continue;
        // Deck heights are in the ship's own frame, so the body is brought into it first; this
        // keeps the test right on a turned or heeling ship.
        const Vec3 l = ship_world_transform(ship.net).inverse().transform_point(st.pos);
        const float D = ship_deck_floor_height_for_ship(ship.net, l.x, l.y, l.z);
        // The first part rejects a spot with no deck under it. The body may then be 0.35 m below
        // to 0.65 m above the deck: for a deck at 1.2 m, from 0.85 to 1.85 m. The first matching
        // ship in slot order wins.
        if (D > -5.0f && D - 0.35f <= l.y && l.y <= D + 0.65f) {
            hand_over_cargo(S, ship);
            step_onto_deck(slot, ship, D);
            return true;
        }
    }
    return false;
}

bool ArenaSim::try_sea_floor_mantle(int slot, float move_x, float move_z, float surface_y) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const float sn = std::sin(st.yaw);
    const float cs = std::cos(st.yaw);
    // Turns the stick by the yaw into world axes. At yaw 0 full forward gives (0, -1) in x and z,
    // the same as the facing vector used below.
    const float ix = cs * move_x - sn * move_z;
    const float iz = -sn * move_x - cs * move_z;
    const float il = std::sqrt(ix * ix + iz * iz);
    // The stick's direction when it is pushed, then the facing.
    const Vec3 dirs[2] = {il > 0.12f ? Vec3{ix / il, 0.0f, iz / il} : Vec3{-sn, 0.0f, -cs}, Vec3{-sn, 0.0f, -cs}};
    for (const Vec3& u : dirs) {
        // Probes run from near to far and the first fitting ledge is taken, so the body moves no
        // further than it must.
        for (const float d : kSeaMantleProbes_m) {
            const float px = st.pos.x + u.x * d;
            const float pz = st.pos.z + u.z * d;
            const float f = ocean_floor_height(px, pz, kOpenOceanSeed);
            const float lip = f - surface_y;
            // With the surface at 0, the floor at 0.5 and the body at 0.1, the lip is 0.5 and the
            // rise 0.4, so the ledge passes. The negated form also refuses a NaN height.
            if (!(lip >= kSeaMantleLipMin_m && lip <= kSeaMantleLipMax_m && f - st.pos.y >= kSeaMantleRise_m)) continue;
            // The 2 cm gap matters: the floor test later in the same tick would otherwise snap the
            // body down, zero its upward speed and mark it grounded.
            st.pos = Vec3{px, f + 0.02f, pz};
            st.vel = Vec3{u.x * kMantleSpeed, kMantleLift, u.z * kMantleSpeed};
            cf::stance_flags(st) = static_cast<uint16_t>(cf::stance_flags(st) & ~kWaterStanceBits);
            S.fall_peak_y = st.pos.y + 0.08f;
            S.was_grounded = 0;
            return true;
        }
    }
    return false;
}

void ArenaSim::step_open_ocean(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const float mx = stick_swimming(S.last_input.move_right);
    const float mz = stick_swimming(S.last_input.move_forward);
    const uint16_t buttons = S.last_input.buttons;
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = procgen_desc.seed;
    const ProcgenLayout* lay = layout_active == 1 ? &layout : nullptr;
    const uint8_t lineage = sf::lineage(st);
    const float now = static_cast<float>(tick) / 60.0f;

    // 1-2. Ships, the sample (the first one without the flood), velocity.
    fill_mover_ships();
    AquaticEnvSample env = evaluate_aquatic_environment(arena, biome, seed, lay, st.pos, now, lineage, 0);
    bool climbable = false;
    if (!mover_ships_.empty()) climbable = is_near_ship_anchor_or_ladder_climb(st.pos, mover_ships_, 0.25f);
    if (!climbable) climbable = procgen::is_near_climbable_kelp_stalk(arena, biome, seed, st.pos, nullptr, nullptr);
    // Exactly one integrator sets the velocity each tick: the aquatic one reports whether it took
    // the body, and the walking one runs only when it did not. The result also steers the mantle
    // and floor stages below.
    const bool swam =
        integrate_aquatic_velocity(st, env, mx, mz, buttons, climbable, kRegionDt, tuning, &S.backpack, pure_tourney_law);
    if (!swam) integrate_character_velocity(st, mx, mz, buttons, kRegionDt, tuning, &S.backpack, pure_tourney_law);

    // 3-5. Cargo, slipstream, slowing barriers (only the snaring kind reaches the sea).
    drop_cargo_in_water(S, env);
    if ((buttons & kButtonSprint) != 0 && !swam && mz > 0.4f && st.stamina > 5.0f)
        apply_chase_slipstream(slot, buttons, mz);
    apply_slowing_barriers(st, st.pos, true);

    // 6-7. Move freely, then out of the hulls.
    const Vec3 moved = st.pos + st.vel * kRegionDt;
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z)) {
        st.pos = moved;
    } else {
        // A non-finite step is dropped whole: the body keeps its last position and loses its
        // speed, so the bad value does not return next tick.
        st.vel = Vec3{};
    }
    // Runs after the free move because that move ignores ships; each hull in turn corrects the
    // position the one before it left.
    for (const ShipState& sh : mover_ships_) resolve_capsule_vs_ship_hull(st.pos, sh, 0.34f, 1.75f, 0.38f);

    // 8. Boarding from the water.
    if (try_board_from_water(slot)) return;

    // 9. The sample at the new position; whales for a swimmer.
    env = evaluate_aquatic_environment(arena, biome, seed, lay, st.pos, now, lineage, colosseum.flood_level);
    if (env.submerged != 0 && st.parent_ship_id == 0) collide_with_great_whales(slot, ArenaId::OpenOcean, IslandBiome::HomeFjord, seed);

    // 10. Sea-floor mantle.
    bool on_floor = false;
    const uint8_t ph = sf::phase(st);
    if ((buttons & kButtonJump) != 0 && env.immersion >= 0.25f && (swam || env.submerged != 0) &&
        env.immersion <= 1.85f && (cf::status_flags(st) & cf::kStatusCrawling) == 0 && !is_out_of_fight_phase(ph) &&
            try_sea_floor_mantle(slot, mx, mz, env.surface_y)) {
        // The mantle has moved the body, so the old sample no longer fits; the floor,
        // attacker-age, pressure and breath stages all read env after this.
        env = evaluate_aquatic_environment(arena, biome, seed, lay, st.pos, now, lineage, colosseum.flood_level);
        on_floor = true;
    }
    // 11-12. Swimming bounds, or the sea floor (or a deck) underfoot.
    if (!on_floor && swam) {
        resolve_aquatic_vertical_bounds(st, env, buttons);
    } else if (env.submerged != 0 && env.depth >= kSwimColumn_m) {
        // A body the swim integrator did not take is still held by the water's bounds while the
        // column is at least 1.18 m deep; in shallower water it stands on the floor.
        resolve_aquatic_vertical_bounds(st, env, buttons);
    } else {
        float g = ocean_floor_height(st.pos.x, st.pos.z, kOpenOceanSeed);
        float deck = -100000.0f;
        if (!mover_ships_.empty() &&
            sample_ships_world_floor_and_ceiling(mover_ships_, st.pos.x, st.pos.z, st.pos.y, 0.72f, deck, nullptr,
                                                 nullptr))
            g = std::max(g, deck);
        uint8_t& status = cf::status_flags(st);
        // The higher of sea floor and deck carries the body. With the floor at -0.4 and the body
        // at -0.5 it is raised to -0.4 and grounded; at -0.3 it stays airborne.
        if (g >= st.pos.y) {
            st.pos.y = g;
            st.vel.y = 0.0f;
            status = static_cast<uint8_t>(status | cf::kStatusGrounded);
        } else {
            status = static_cast<uint8_t>(status & ~cf::kStatusGrounded);
        }
    }
    // 13. The ocean's edge.
    st.pos.x = std::clamp(st.pos.x, -kOpenOceanBound_m, kOpenOceanBound_m);
    // Only the position is held at the edge; the velocity is left as it was.
    st.pos.z = std::clamp(st.pos.z, -kOpenOceanBound_m, kOpenOceanBound_m);

    // 14. Physical boarding.
    if (try_physical_board(slot, mx, mz, buttons)) return;

    // 15. Attacker age: a blow is forgotten out of the water after 6 s.
    age_last_blow(S, kRegionDt, kWaterAttackerForget_s, env.submerged == 0);
    // 16-17. Pressure and breath, both spared in the ocean's safe zones.
    if (apply_marrow_pressure(slot, env.immersion, true)) return;
    // Reached only if pressure did not shatter the body, so a slot is shattered at most once in
    // this step.
    if (apply_breath(slot, env, true)) return;
    // 18.
    S.was_grounded = grounded(st) ? 1 : 0;
    // The peak follows the body on each tick that gets this far, so a long descent through the sea
    // does not build up as a fall.
    S.fall_peak_y = st.pos.y;
}

}  // namespace tw
