/*
 * Carries combatants between world space and a ship's deck frame and resolves them against the
 * hull's triangle grid. Boarding converts position, velocity and yaw into ship space and stores
 * the ship's id; after that the deck step works on local coordinates and needs only the hull
 * class, not the ship's pose. The predicting step moves the combatant and the stabilising step
 * corrects it again without moving it. World-space queries go through the ship's transform and its
 * inverse instead. Sinking ships are skipped by boarding, floors, push-outs and the climb aid;
 * ships in the harbour basin by all of these but the climb aid.
 */
#include "shared/scene/ship_decks.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ocean_floor.h"
#include "shared/collision/ship_structural.h"

namespace tw {
namespace {

// Handed to the floor queries and the wall pushes alike, so both work with one slope limit. A unit
// normal with y = 0.52 leans about 59 degrees from upright.
constexpr float kFloorMinNormalY = 0.52f;
constexpr float kNoFloor = -20.0f;          // a missing hull floor
constexpr float kFloorCountsAbove = -5.0f;  // lower hits are not decks
constexpr float kBodyRadius = 0.34f;
constexpr float kBodyHeight = 1.75f;
constexpr float kHullStepHeight = 0.38f;
constexpr int kWallPasses = 2;

// Phases in which nobody boards or is pushed by deck walls.

const procgen::TriColliderGrid& hull_grid(uint8_t hull_class) {
    return procgen::ship_structural_asset(hull_class).grid;
}

// Hull floor at a ship-space point; found only above -5.
bool hull_floor(const procgen::TriColliderGrid& g, float x, float y, float z, float reach, float& f, float* c) {
    // f is written even when the result is false: -20 on a miss, or the hit itself when it lies at
    // -5 or lower. Callers therefore go by the result, or compare f with a floor that is known to
    // be above -5.
    f = kNoFloor;
    float hit = kNoFloor;
    if (g.sample_floor_and_ceiling(x, z, y, reach, hit, c, kFloorMinNormalY)) f = hit;
    return f > kFloorCountsAbove;
}

void set_grounded(CombatantState& s, bool on) {
    uint8_t& fl = cf::status_flags(s);
    fl = on ? static_cast<uint8_t>(fl | cf::kStatusGrounded) : static_cast<uint8_t>(fl & ~cf::kStatusGrounded);
}

// Upper deck overhead: a rising head stops 1.8 m under the deck's underside.
void upper_deck_overhead(CombatantState& s, const ShipDeckSpec& spec, float c) {
    // A ceiling of 100 or more means none was found, as callers start c at 1000. With c = 3.8,
    // feet rising through 2.1 are set back to 2.0 and stop. A combatant who is not rising is left
    // alone, so the overhead does not press anyone down through the floor.
    if (spec.has_upper_deck && c < 100.0f && c < s.pos.y + 1.8f && s.vel.y > 0.0f) {
        s.pos.y = c - 1.8f;
        s.vel.y = 0.0f;
    }
}

// Wall push when inside the galley's lower deck, or near a floor while not
// flinched and not rising fast. Returns whether the push ran.
bool deck_walls(CombatantState& s, const ShipDeckSpec& spec, const procgen::TriColliderGrid& g, bool has_floor,
                float f) {
    // For the galley this means feet below 4.0 - 0.85 = 3.15, where the walls hold at any height
    // or speed.
    const bool lower_deck = spec.has_upper_deck && s.pos.y < spec.deck_y_m - 0.85f;
    // On an open deck the walls act only within 0.36 m of the floor and at 1.4 m/s upwards or
    // less, so a jump that clears this height is not stopped by them.
    const bool near_floor =
        has_floor && cf::phase_u8(s) != combat_phase::kFlinched && s.pos.y - f < 0.36f && s.vel.y <= 1.4f;
    if (!lower_deck && !near_floor) return false;
    g.resolve_capsule_walls(s.pos, kBodyRadius, kBodyHeight, kHullStepHeight, kWallPasses, kFloorMinNormalY);
    return true;
}

bool ship_near_column(const ShipState& ship, float x, float z) {
    // The half length serves for both axes because the ship may point any way. A galley gives a
    // square reaching 17 + 3 = 20 m from its centre, a cheap test made before any transform is
    // built.
    const float reach = ship_deck_spec(ship.hull_class).half_length_m + 3.0f;
    return !(std::fabs(x - ship.pos.x) > reach || std::fabs(z - ship.pos.z) > reach);
}

}  // namespace

const ShipDeckSpec& ship_deck_spec(uint8_t hull_class) { return kShipDeckSpecs[hull_class < 4 ? hull_class : 0]; }

bool is_ship_in_harbour_basin(const ShipState& ship) {
    // Only the ship's centre is tested, against an ellipse around (68, 24). A ship at (90, 24)
    // gives 0.8 squared = 0.64 and is inside; at (90, 36) the sum is about 1.11 and it is outside.
    const float ex = (ship.pos.x - 68.0f) / 27.5f;
    const float ez = (ship.pos.z - 24.0f) / 17.5f;
    return ex * ex + ez * ez <= 1.0f && ship.pos.y < 2.1f;
}

// Two routes that exclude each other by height: landing needs feet above ship height - 0.25,
// climbing needs them below ship height - 0.32. The checks before each success write nothing to
// the state, which is why a refusal leaves it untouched.
bool try_physical_ship_board(CombatantState& state, const ShipState& ship, bool force, float climb_effort,
                             float& fall_tracker) {
    // With a ship id set, state.pos is already in a deck frame and the world-space tests below
    // would misread it.
    if (cf::ship_id(state) != 0 || cf::swing_rope(state) != 0) return false;
    if ((ship.flags & kShipFlagSinking) != 0 || is_ship_in_harbour_basin(ship)) return false;
    const uint8_t phase = cf::phase_u8(state);
    if (phase == combat_phase::kFlinched || phase == combat_phase::kShattered || phase == combat_phase::kRisingFromGrave) return false;

    const ShipDeckSpec& spec = ship_deck_spec(ship.hull_class);
    const procgen::TriColliderGrid& g = hull_grid(ship.hull_class);
    const Transform to_world = ship_world_transform(ship);
    const Transform to_local = to_world.inverse();
    Vec3 p = to_local.transform_point(state.pos);
    // Taken relative to the ship and turned into its frame, because a boarded combatant's velocity
    // is measured against the deck.
    const Vec3 rel_vel = to_local.transform_vector(state.vel - ship.vel);
    const float hb = spec.half_beam_m;
    const float hl = spec.half_length_m;

    // Stepping onto the deck from above.
    if (state.pos.y > ship.pos.y - 0.25f && std::fabs(p.x) <= hb + 0.06f && std::fabs(p.z) <= hl + 0.06f) {
        float f = kNoFloor;
        bool found = hull_floor(g, p.x, p.y, p.z, 0.65f, f, nullptr);
        // At the very edge the column can miss the deck, so the query alone is moved inboard; the
        // combatant keeps its own x. On a cutter, feet at x = 2.40 ask for the floor at 2.27.
        if (!found && std::fabs(p.x) >= hb - 0.12f) {
            const float edge = hb - 0.08f;
            found = hull_floor(g, std::clamp(p.x, -edge, edge), p.y, p.z, 0.65f, f, nullptr);
        }
        // Over a floor at 0 the feet may be from 0.55 below to 0.85 above it. The limit on upward
        // speed keeps a jumper on the way up from being caught.
        if (found && p.y >= f - 0.55f && p.y <= f + 0.85f && state.vel.y <= 0.45f) {
            cf::ship_id(state) = ship.ship_id;
            // Feet under the floor are lifted onto it, but feet above it are not pulled down. More
            // than 0.25 m up, the combatant keeps its fall and lands later in the deck frame.
            state.pos = Vec3{p.x, std::max(p.y, f), p.z};
            state.vel = rel_vel;
            if (state.pos.y <= f + 0.25f) {
                state.vel.y = 0.0f;
                set_grounded(state, true);
            }
            state.yaw = wrap_angle(state.yaw - ship.yaw);
            fall_tracker = 0.0f;
            return true;
        }
    }

    // Climbing up the hull side out of the water.
    if (state.pos.y < ship.pos.y - 0.32f) {
        if (ocean_floor_height(state.pos.x, state.pos.z, kDefaultOceanSeed) >= -0.1f) {
            // Over walkable ground only the colosseum's flooded bowl counts as water.
            const float ex = (state.pos.x - 68.0f) / 24.0f;
            const float ez = (state.pos.z - 24.0f) / 14.0f;
            if (!(ex * ex + ez * ez <= 1.0f)) return false;
        }
        // Height and distance are measured in ship space and hold for forced climbs too; force
        // skips only the tests on place along the hull, approach and effort.
        if (!(p.y > -2.2f && p.y < -0.28f) || state.vel.y > 0.5f || std::fabs(p.x) > hb + 1.35f ||
            std::fabs(p.z) > hl + 0.95f) {
            return false;
        }
        if (!force) {
            const float mid_reach = ship.hull_class == 2 ? 5.5f : 2.6f;
            // The product is negative when the swimmer moves towards the centreline, relative to
            // the ship. At p.x = 2.5 a speed of -0.5 gives -1.25 and passes, while -0.05 gives
            // -0.125 and is refused.
            if (std::fabs(p.x) < hb - 0.4f || std::fabs(p.z) > mid_reach || !(p.x * rel_vel.x < -0.15f) ||
                !(climb_effort > 0.2f)) {
                return false;
            }
        }
        // The climber is set down inside the rail: on a cutter within 5.62 along and 2.01 across.
        const float zl = hl - 0.38f;
        const float xl = hb - 0.34f;
        p.z = std::clamp(p.z, -zl, zl);
        p.x = std::clamp(p.x, -xl, xl);
        // A missing floor comes back as -20 and loses to deck_y_m in the max, so the climber never
        // starts below the deck. The galley skips the query and uses its main deck at 1.45, since
        // deck_y_m there is the upper deck.
        const float y = ship.hull_class == 2
                            ? spec.main_deck_y_m
                            : std::max(spec.deck_y_m, ship_deck_floor_height_for_ship(ship, p.x, 0.2f, p.z));
        cf::ship_id(state) = ship.ship_id;
        state.pos = Vec3{p.x, y, p.z};
        state.vel = Vec3{};
        state.yaw = wrap_angle(state.yaw - ship.yaw);
        set_grounded(state, true);
        fall_tracker = 0.0f;
        return true;
    }
    return false;
}

void sync_raw_yaw_across_ship_change(float& raw_yaw, uint64_t old_ship_id, uint64_t new_ship_id,
                                     const std::vector<ShipState>* old_ships,
                                     const std::vector<ShipState>* new_ships) {
    // Going from ship to ship takes both steps, through world yaw: 0.5 on a ship with yaw 1.0 is
    // 1.5 in the world and 1.3 on a ship with yaw 0.2. If a ship is not found, its step is left
    // out.
    if (old_ship_id == new_ship_id) return;
    if (old_ship_id != 0) {
        if (const ShipState* s = find_ship(old_ships, old_ship_id)) raw_yaw = wrap_angle(raw_yaw + s->yaw);
    }
    if (new_ship_id != 0) {
        if (const ShipState* s = find_ship(new_ships, new_ship_id)) raw_yaw = wrap_angle(raw_yaw - s->yaw);
    }
}

// The order matters: the floor snap settles the height first, because the mast's height range and
// the near-floor test of the walls both read it. The walls come last and so also correct a push
// from the mast.
void predict_ship_deck_collision(CombatantState& state, float dt, uint8_t hull_class, float terrain_floor) {
    const ShipDeckSpec& spec = ship_deck_spec(hull_class);
    const procgen::TriColliderGrid& g = hull_grid(hull_class);
    state.pos += state.vel * dt;

    float f = kNoFloor;
    float c = 1000.0f;
    bool has_floor = hull_floor(g, state.pos.x, state.pos.y, state.pos.z, 0.48f, f, &c);
    // Ground replaces the hull floor only where it is higher and within the same 0.48 m reach
    // above the feet. The -1000 for no ground fails the first comparison.
    if (terrain_floor > kFloorCountsAbove && terrain_floor > f && terrain_floor <= state.pos.y + 0.48f) {
        f = terrain_floor;
        has_floor = true;
    }

    // Feet up to 0.85 m under the floor are lifted unless rising. Between the floor and 0.05 m
    // above it neither branch runs, so the grounded bit keeps its value and does not flicker over
    // tiny height changes.
    if (has_floor && f - 0.85f < state.pos.y && state.pos.y <= f && state.vel.y <= 0.0f) {
        state.pos.y = f;
        state.vel.y = 0.0f;
        set_grounded(state, true);
    } else if (!has_floor || state.pos.y > f + 0.05f) {
        set_grounded(state, false);
    }

    upper_deck_overhead(state, spec, c);

    // The mast: a round post from just under its base to its top.
    const float r = hull_class == 1 ? 0.36f : 0.64f;
    const float dx = state.pos.x - spec.mast_x_m;
    const float dz = state.pos.z - spec.mast_z_m;
    const float d2 = dx * dx + dz * dz;
    // The galley's post ends at 18.15, so someone standing on its top is not pushed off. Its lower
    // limit of 3.5 leaves the space round the mast free on the lower deck at 1.45.
    const float mast_hi = spec.mast_has_top ? spec.mast_top_y_m - 0.35f : spec.mast_base_y_m + 4.5f;
    // At the axis itself there is no direction to push in, and the lower bound on d2 avoids
    // dividing by zero. With r = 0.64, an offset of (0.3, 0.4) becomes (0.384, 0.512).
    if (d2 >= 1e-6f && d2 < r * r && state.pos.y >= spec.mast_base_y_m - 0.5f && state.pos.y < mast_hi) {
        const float d = std::sqrt(d2);
        state.pos.x = spec.mast_x_m + dx / d * r;
        state.pos.z = spec.mast_z_m + dz / d * r;
    }

    deck_walls(state, spec, g, has_floor, f);
}

// Sets the grounded bit but never clears it; clearing is left to the predicting step.
void stabilize_ship_deck_support(CombatantState& state, uint8_t hull_class, bool was_grounded) {
    const ShipDeckSpec& spec = ship_deck_spec(hull_class);
    const procgen::TriColliderGrid& g = hull_grid(hull_class);
    float f = kNoFloor;
    float c = 1000.0f;
    const bool has_floor = hull_floor(g, state.pos.x, state.pos.y, state.pos.z, 0.48f, f, &c);
    if (has_floor && state.vel.y <= 0.0f) {
        const float y = state.pos.y;
        // A combatant who was grounded is also drawn down by up to 0.28 m, so walking down a small
        // step does not turn into a fall. With the floor at 0 and feet at 0.2, was_grounded gives
        // 0; without it the feet stay at 0.2.
        if ((f - 1.15f < y && y <= f) || (was_grounded && f < y && y <= f + 0.28f)) {
            state.pos.y = f;
            state.vel.y = 0.0f;
            set_grounded(state, true);
        }
    }
    upper_deck_overhead(state, spec, c);
    if (deck_walls(state, spec, g, has_floor, f)) {
        // The wall push may have moved the feet over another floor, so the floor is asked for
        // again. This pass only lifts, by less than or equal to 0.55 m, and a combatant who is
        // rising keeps that speed.
        float t = kNoFloor;
        if (hull_floor(g, state.pos.x, state.pos.y, state.pos.z, 0.48f, t, nullptr) && t - 0.55f <= state.pos.y &&
            state.pos.y < t) {
            state.pos.y = t;
            if (state.vel.y < 0.0f) state.vel.y = 0.0f;
            set_grounded(state, true);
        }
    }
}

bool is_overboard_from_ship(const Vec3& position, uint8_t hull_class) {
    const ShipDeckSpec& spec = ship_deck_spec(hull_class);
    if (std::fabs(position.x) > spec.half_beam_m + 0.28f || std::fabs(position.z) > spec.half_length_m + 0.28f) {
        return true;
    }
    // 0.2 on the galley, -1.1 on the others; below this a floor under the feet no longer counts.
    const float low = spec.has_upper_deck ? spec.main_deck_y_m - 1.25f : -1.1f;
    if (position.y < low) return true;
    float f = kNoFloor;
    if (hull_grid(hull_class).sample_floor_and_ceiling(position.x, position.z, position.y, 0.76f, f, nullptr,
                                                        kFloorMinNormalY) &&
        f >= -10.0f) {
        return false;
    }
    // With no floor in reach, someone in mid-jump over the hull is still aboard while the feet are
    // no more than 0.45 m below standing height: 1.0 on the galley, -0.45 on a cutter.
    const float standing = spec.has_upper_deck ? spec.main_deck_y_m : spec.deck_y_m;
    return !(position.y >= standing - 0.45f);
}

float ship_deck_floor_height_for_ship(const ShipState& ship, float x, float y, float z) {
    float f = kNoFloor;
    if (hull_grid(ship.hull_class).sample_floor_and_ceiling(x, z, y, 0.76f, f, nullptr, kFloorMinNormalY)) return f;
    return kNoFloor;
}

bool sample_ships_world_floor_and_ceiling(const std::vector<ShipState>& ships, float x, float z, float y,
                                          float reach, float& floor, float* ceiling, uint64_t* ship_id) {
    // Starting from the caller's ceiling is what lets this function lower it but never raise it.
    float run_ceiling = ceiling != nullptr ? *ceiling : 1000.0f;
    bool found = false;
    float best = 0.0f;
    uint64_t best_id = 0;
    for (const ShipState& ship : ships) {
        if ((ship.flags & kShipFlagSinking) != 0 || is_ship_in_harbour_basin(ship)) continue;
        if (!ship_near_column(ship, x, z)) continue;
        const Transform to_world = ship_world_transform(ship);
        const Transform to_local = to_world.inverse();
        float lf = 0.0f;
        float lc = 1000.0f;
        const bool hit = hull_grid(ship.hull_class)
                             .sample_world_vertical_transformed(to_world, to_local, x, z, y, reach + 0.08f, lf,
                                                                ceiling != nullptr ? &lc : nullptr,
                                                                kFloorMinNormalY);
        // On equal floors the ship listed first keeps the place, so the reported id depends on
        // list order.
        if (hit && (!found || lf > best)) {
            best = lf;
            best_id = ship.ship_id;
            found = true;
        }
        // Runs even when this ship gave no floor, so a hull overhead still limits headroom. The
        // 500 limit drops the 1000 that stands for no ceiling.
        if (ceiling != nullptr && lc < run_ceiling && lc > y + 0.3f && lc < 500.0f) run_ceiling = lc;
    }
    if (ceiling != nullptr && run_ceiling < *ceiling) *ceiling = run_ceiling;
    if (found) {
        floor = best;
        if (ship_id != nullptr) *ship_id = best_id;
    }
    return found;
}

void resolve_capsule_vs_ship_hull(Vec3& position, const ShipState& ship, float radius, float height, float step) {
    if ((ship.flags & kShipFlagSinking) != 0 || is_ship_in_harbour_basin(ship)) return;
    if (!ship_near_column(ship, position.x, position.z)) return;
    const Transform to_world = ship_world_transform(ship);
    // The capsule is resolved upright in ship space, so it leans with a rolling or pitching hull.
    Vec3 local = to_world.inverse().transform_point(position);
    hull_grid(ship.hull_class).resolve_capsule_walls(local, radius, height, step, kWallPasses, kFloorMinNormalY);
    position = to_world.transform_point(local);
}

bool is_near_ship_anchor_or_ladder_climb(const CombatantState& state, const std::vector<ShipState>& ships,
                                         float surface_y) {
    if (!(state.pos.y <= surface_y - 0.15f)) return false;
    for (const ShipState& ship : ships) {
        if ((ship.flags & kShipFlagSinking) != 0) continue;
        const ShipDeckSpec& spec = ship_deck_spec(ship.hull_class);
        const Transform to_world = ship_world_transform(ship);
        if ((ship.flags & kShipFlagAnchored) != 0) {
            // A point just ahead of the bow, at z = -6.35 for a cutter. The distance to it is
            // measured in plan, and depth below it is not limited.
            const Vec3 chain = to_world.transform_point(Vec3{0.0f, -0.25f, -(spec.half_length_m + 0.35f)});
            const float dx = state.pos.x - chain.x;
            const float dz = state.pos.z - chain.z;
            if (dx * dx + dz * dz <= 1.85f * 1.85f && state.pos.y <= chain.y + 0.5f) return true;
        }
        const Vec3 p = to_world.inverse().transform_point(state.pos);
        // No minimum distance from the centreline is asked for, so a swimmer under the hull counts
        // as well, down to 6.5 m below the ship's position.
        if (std::fabs(p.x) <= spec.half_beam_m + 1.55f && std::fabs(p.z) <= spec.half_length_m + 0.95f &&
            state.pos.y >= ship.pos.y - 6.5f) {
            return true;
        }
    }
    return false;
}

bool is_near_ship_anchor_or_ladder_climb(const Vec3& point, const std::vector<ShipState>& ships, float surface_y) {
    CombatantState probe;
    probe.pos = point;
    return is_near_ship_anchor_or_ladder_climb(probe, ships, surface_y);
}

}  // namespace tw
