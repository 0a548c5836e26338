// One tick of the roaming kraken: its hiding time, memory and noises, the
// choice of what to hunt (or where to patrol or flee), its mood, its
// movement within the sea limits, sightings and roars, and its arms.
#include <algorithm>
#include <cmath>

#include "server/sim/fauna/kraken_sea_limits.h"
#include "server/sim/fauna/roaming_kraken.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr float kKsSightingForget_s = 1080.0f;
// A noise scores in proportion to the life it has left, so at 24 s its pull has reached zero and
// step drops it from the list.
constexpr float kKsNoiseLife_s = 24.0f;
constexpr float kKsRecoilDecay = 0.75f;
constexpr float kKsPatrolRate = 0.018f;
constexpr float kKsPatrolRadius_m = 520.0f;
constexpr float kKsPatrolSwell_m = 140.0f;
// The retreat goal lies beyond the 760 m ring where joints regrow, so a fleeing kraken has to
// cross that ring before it can reach the goal.
constexpr float kKsRetreatGoal_m = 1150.0f;
constexpr float kKsRetreatDive = 4.5f;
constexpr float kKsRetreatFloor_m = -14.0f;
constexpr float kKsRegrowBeyond_m = 760.0f;
constexpr float kKsRegrowEvery_s = 12.0f;
constexpr float kKsSurfaceRate = 5.0f;
// This and the other rates passed through clamp01(rate * dt) give the share of the gap closed in a
// tick. At dt 0.05 the depth closes 19 percent of it, and a very long tick lands on the target
// instead of overshooting.
constexpr float kKsDepthRate = 3.8f;
constexpr float kKsArrive_m = 8.5f;
constexpr float kKsChaseWithin_m = 160.0f;
constexpr float kKsChaseSpeed = 14.5f;
constexpr float kKsLetGoRecoil = 0.65f;
constexpr float kKsSteerRate = 2.2f;
constexpr float kKsWorldEdge_m = 11920.0f;
constexpr float kKsTurnAbove = 0.35f;
constexpr float kKsTurnRate = 2.8f;
constexpr float kKsSightRange_m = 290.0f;
constexpr float kKsSightDepth_m = -6.0f;
constexpr float kKsRoarDepth_m = -8.0f;
constexpr float kKsRoarNear_m = 65.0f;
constexpr float kKsRoarNear_s = 6.5f;
constexpr float kKsRoarFar_s = 11.5f;
// An arm already busy keeps its ship out to this plan distance, while a new attack needs the ship
// within kKrakenReach_m.
constexpr float kKsArmLetGo_m = 38.5f;
constexpr uint8_t kKsArmMinJoints = 4;
// The sweep can strike only between these shares of its duration. At 1.85 s that is from about
// 0.65 s to 1.33 s after it starts.
constexpr float kKsSweepFrom = 0.35f;
constexpr float kKsSweepTo = 0.72f;
constexpr float kKsSweepSpan = 0.52f;
constexpr float kKsSweepAboveDeck_m = 0.52f;
constexpr float kKsSweepMinPitch = -0.55f;
constexpr float kKsSweepHalfBand_m = 1.65f;
constexpr float kKsSweepBeamShare = 0.48f;
constexpr float kKsSweepLift = 2.8f;
constexpr float kKsSweepPush = 5.5f;
constexpr float kKsSweepCooldown_s = 3.8f;
constexpr float kKsClampBrake = 9.5f;
constexpr float kKsClampRollRate = 3.0f;
constexpr float kKsClampRoll = 0.14f;
constexpr float kKsHoldOutboard_m = 0.65f;
constexpr float kKsHoldAboveDeck_m = 2.35f;
constexpr float kKsHoldThrow_s = 4.0f;
constexpr float kKsThrowSpeed = 11.5f;
constexpr float kKsThrowLift = 6.2f;
constexpr float kKsThrowCooldown_s = 6.0f;
constexpr float kKsClampDuration_s = 30.0f;
constexpr float kKsSweepDuration_s = 1.85f;
constexpr float kKsHoldDuration_s = 4.0f;
// A stricter limit than kKsArmMinJoints: an arm cut down to 4 or 5 joints may finish what it is
// doing but cannot start anything new.
constexpr uint8_t kKsAttackMinJoints = 5;     // an arm attacks with more than this
constexpr float kKsGrudgeBonus = 140.0f;
constexpr uint8_t kKsFirstKrakenCrate = 10;
constexpr uint8_t kKsLastKrakenCrate = 13;

float ks_plan_dist(const Vec3& a, const Vec3& b) { return hypot_f(a.x - b.x, a.z - b.z); }

bool ks_sinking(const ShipState& s) { return (s.flags & shipf::kFlagSinking) != 0; }

bool ks_shattered(const CombatantState& c) { return c.phase == CombatPhase::Shattered; }

// Key 0 means no subject and scores 0, as does a subject the bank does not hold. The first
// matching entry decides.
float ks_grudge_of(const FaunaMemoryBank16& m, uint64_t key) {
    if (key == 0) return 0.0f;
    for (const FaunaMemoryEntry& e : m.entries) {
        if (e.subject_id == key) return e.grudge;
    }
    return 0.0f;
}

bool ks_listed(const std::vector<uint64_t>& list, uint64_t id) {
    return id != 0 && std::find(list.begin(), list.end(), id) != list.end();
}

// Sinking ships count as not found, which is how ks_arms comes to release a ship once it starts to
// go down.
ShipState* ks_find_ship(std::vector<ShipState*>& ships, uint64_t id) {
    if (id == 0) return nullptr;
    for (ShipState* s : ships) {
        if (s->ship_id == id && !ks_sinking(*s)) return s;
    }
    return nullptr;
}

CombatantState* ks_find_warrior(std::vector<CombatantState*>& combatants, uint64_t entity_id) {
    if (entity_id == 0) return nullptr;
    for (CombatantState* c : combatants) {
        if (c->entity_id == entity_id) return c;
    }
    return nullptr;
}

// 1.0 when the kraken lies on the ship's +x side, else -1.
float ks_kraken_side(const ShipState& ship, const Vec3& kraken_pos) {
    // The inverse transform puts the kraken into the ship's own frame, so the sign of x follows
    // the ship's heading. Exactly zero counts as the +x side.
    const Vec3 local = ship_world_transform(ship).inverse().transform_point(kraken_pos);
    return local.x >= 0.0f ? 1.0f : -1.0f;
}

// With the limits off for a staged kraken, no point is in a zone, so ships, noises and crates near
// a lighthouse remain valid goals for it.
bool ks_in_zone(const Vec3& p, uint64_t seed, bool staged) {
    bool inside = false;
    evaluate_kraken_lighthouse_repulsion(p, seed, &inside, staged);
    return inside && !staged;
}

// What the hunt (or the patrol, or the flight) chose this tick.
struct KsChoice {
    bool has_goal = false;
    Vec3 goal{};
    bool has_ship_target = false;
    uint64_t target_key = 0;
    float target_distance = 0.0f;
    // The closest eligible ship, which need not be the one the goal points at. Arm attacks, the
    // chase speed and the roar interval go by this one, and it stays null during a retreat.
    const ShipState* nearest = nullptr;
    float nearest_distance = 0.0f;
};

// Clears both ids along with the state but leaves the cooldown alone, so a caller that wants a
// pause before the next attack sets it afterwards, as the throw does.
void ks_let_go(KrakenTentacle& t) {
    t.state = kKrakenArmIdle;
    t.timer = 0.0f;
    t.ship_id = 0;
    t.held_id = 0;
}

}  // namespace

// Step 2's return: whole again where it died.
static void ks_regrow_whole(RoamingKrakenSim& k) {
    // Run once, on the tick the grace runs out. Position is untouched and depth goes back to 0, so
    // the kraken surfaces at the spot where the maw fell.
    k.maw_hp = k.maw_hp_max;
    k.depth = 0.0f;
    k.retreating = 0;
    for (KrakenTentacle& t : k.tentacles) {
        t.joints = kKrakenWholeJoints;
        std::fill(std::begin(t.joint_hp), std::end(t.joint_hp), kKrakenWholeJointHp);
    }
}

// Step 7, hunting: ships by speed, cargo and grudge, then noises, then
// drifting crates, all on one score; the patrol loop when nothing calls.
static KsChoice ks_hunt(RoamingKrakenSim& k, float dt, std::vector<ShipState*>& ships,
                        const std::vector<FlotsamCrateNet>& flotsam, uint64_t seed) {
    KsChoice c;
    const bool staged = k.staged != 0;
    // Goals must beat this strictly, so a score of 0 never wins and the earlier candidate keeps a
    // tie: ships before noises, noises before crates.
    float best = 0.0f;
    for (const ShipState* s : ships) {
        // A ship skipped here can become neither goal nor nearest, so no new arm attack can start
        // on it this tick.
        if (ks_sinking(*s) || ks_in_zone(s->pos, seed, staged)) continue;
        const float d = ks_plan_dist(k.pos, s->pos);
        if (c.nearest == nullptr || d < c.nearest_distance) {
            c.nearest = s;
            c.nearest_distance = d;
        }
        const uint64_t ship_key = kraken_ship_key(s->ship_id);
        const uint64_t owner_key = kraken_player_key(s->owner_id);
        const float ship_g = ks_grudge_of(k.memory, ship_key);
        const float owner_g = ks_grudge_of(k.memory, owner_key);
        const float g = std::max(ship_g, owner_g);
        // The bonus is flat and depends on the id lists, apart from the fading memory bank read
        // above. It applies once even if both the ship and its owner are listed.
        const float b =
            ks_listed(k.ship_grudges, s->ship_id) || ks_listed(k.player_grudges, s->owner_id) ? kKsGrudgeBonus : 0.0f;
        const float carried = (s->flags & shipf::kFlagCarriedCargo) != 0 ? 85.0f : 0.0f;
        const float speed = hypot_f(s->vel.x, s->vel.z);
        // Appeal is divided by distance. A ship at 5 m/s with 2 crates, no carried cargo and no
        // grudge totals 22.5 + 44 + 55 = 121.5, and at 100 m that is divided by 1.6 to give about
        // 76. The listed bonus would raise it to 261.5 / 1.6, about 163.
        const float score = (4.5f * speed + 22.0f * static_cast<float>(s->cargo_crates) + carried + 55.0f +
                             460.0f * g + b) /
                            (1.0f + 0.006f * d);
        if (score > best) {
            best = score;
            c.has_goal = true;
            c.goal = s->pos;
            c.has_ship_target = true;
            c.target_distance = d;
            // The mood is told whose grudge weighs more, the ship's or the owner's. On a tie,
            // including no grudge at all, it is the ship's key.
            c.target_key = ship_g >= owner_g ? ship_key : owner_key;
        }
    }
    // A noise or a crate that wins is a goal without a target ship.
    const auto take_place = [&c, &best](float score, const Vec3& at) {
        // Written as a negation so that a NaN score is refused as well.
        if (!(score > best)) return;
        best = score;
        c.has_goal = true;
        c.goal = at;
        c.has_ship_target = false;
        c.target_key = 0;
        c.target_distance = 0.0f;
    };
    for (const KrakenNoiseImpulse& n : k.noises) {
        if (ks_in_zone(n.pos, seed, staged)) continue;
        const float d = ks_plan_dist(k.pos, n.pos);
        // Loudness 4 at half its life, heard from 200 m, scores 300 * 0.5 / 2 = 75, about equal to
        // a modest ship nearby.
        const float score = n.loudness * 75.0f * (1.0f - n.age / kKsNoiseLife_s) / (1.0f + 0.005f * d);
        take_place(score, n.pos);
    }
    for (const FlotsamCrateNet& f : flotsam) {
        // Variants 10 to 13, both ends included, never draw the kraken; other crates do unless
        // they float inside a zone.
        if ((f.variant >= kKsFirstKrakenCrate && f.variant <= kKsLastKrakenCrate) || ks_in_zone(f.pos, seed, staged))
            continue;
        const float d = ks_plan_dist(k.pos, f.pos);
        // Three crates at 125 m give (24 + 28) / 2 = 26, so drifting cargo usually loses to a ship
        // at the same distance, whose base alone is 55.
        const float score = (8.0f * static_cast<float>(f.crates) + 28.0f) / (1.0f + 0.008f * d);
        take_place(score, f.pos);
    }
    // The phase advances only on ticks when nothing else called, so the patrol resumes where it
    // was interrupted. A staged kraken gets no patrol goal.
    if (!c.has_goal && !staged) {
        k.wander_phase = wrap_angle(k.wander_phase + kKsPatrolRate * dt);
        float s = 0.0f;
        float co = 0.0f;
        sincos_f(k.wander_phase, s, co);
        // Doubling the phase makes the radius swell twice a lap, between 380 m and 660 m. At 0.018
        // rad/s one uninterrupted lap takes about 349 s.
        const float r = kKsPatrolRadius_m + kKsPatrolSwell_m * sin_f(2.0f * k.wander_phase);
        c.has_goal = true;
        c.goal = Vec3{co * r, 0.0f, s * r};
    }
    return c;
}

// Step 7, retreating: away from the origin, deeper, regrowing far out.
static KsChoice ks_retreat(RoamingKrakenSim& k, float dt) {
    KsChoice c;
    const float r = hypot_f(k.pos.x, k.pos.z);
    // A unit diagonal stands in when the kraken is at the origin, where there is no outward
    // direction and dividing by r would fail.
    Vec3 dir{-0.70710677f, 0.0f, -0.70710677f};
    if (r > 1e-3f) dir = Vec3{k.pos.x / r, 0.0f, k.pos.z / r};
    c.has_goal = true;
    c.goal = dir * kKsRetreatGoal_m;
    // The retreat drives the depth itself, down to -14 and no further; from the surface that takes
    // about 3.1 s.
    k.depth = std::max(k.depth - kKsRetreatDive * dt, kKsRetreatFloor_m);
    if (r > kKsRegrowBeyond_m) {
        // The timer runs only beyond the ring and is not cleared on coming back inside, so time
        // already gathered there still counts.
        k.regrow_timer += dt;
        if (k.regrow_timer >= kKsRegrowEvery_s) {
            k.regrow_timer = 0.0f;
            for (KrakenTentacle& t : k.tentacles) {
                if (t.joints >= kKrakenWholeJoints) continue;
                // The joint count is also the index of the first missing joint, so its health is
                // filled before the count goes up. An arm with 6 joints gets slot 6 and then
                // counts 7. Each short arm regains one joint per 12 s.
                t.joint_hp[t.joints] = kKrakenWholeJointHp;
                t.joints += 1;
            }
        }
    }
    // Starting a retreat takes kKrakenMaimedToRetreat shortened arms, but ending it needs every
    // arm whole. The gap keeps the kraken from turning back after the first regrown joint.
    if (k.wounded_tentacles() == 0) k.retreating = 0;
    return c;
}

// Step 9: toward the goal within the sea limits, turning with the motion.
static void ks_move(RoamingKrakenSim& k, float dt, const KsChoice& c, const KrakenMoodDecision& d, bool inside_zone,
                    uint64_t seed) {
    if (k.staged != 0) {
        // A staged kraken only rises to the surface; its position, velocity and heading are left
        // as they are.
        k.depth = std::min(k.depth + kKsSurfaceRate * dt, 0.0f);
        return;
    }
    // Skipped in a retreat, because ks_retreat has already set this tick's depth and the mood's
    // depth would pull against it.
    if (k.retreating == 0) k.depth += clamp01(kKsDepthRate * dt) * (d.depth - k.depth);
    Vec3 desired{};
    if (c.has_goal) {
        const float gd = ks_plan_dist(k.pos, c.goal);
        // Inside the arrival radius the desired velocity stays zero, so the kraken glides to a
        // stop instead of circling the goal. The same test keeps the division by gd away from
        // zero.
        if (gd > kKsArrive_m) {
            float speed = d.speed;
            // Closeness is measured to the goal, whatever kind it is, but some eligible ship must
            // exist. The mood may ask for more speed than 14.5, never less in this case.
            if (gd <= kKsChaseWithin_m && c.nearest != nullptr) speed = std::max(speed, kKsChaseSpeed);
            desired = Vec3{(c.goal.x - k.pos.x) / gd * speed, 0.0f, (c.goal.z - k.pos.z) / gd * speed};
        }
    }
    // The flag was taken from the position before this tick's move. Every arm with a ship lets go
    // here, ahead of ks_arms, and shows at least 0.65 recoil.
    if (inside_zone) {
        for (KrakenTentacle& t : k.tentacles) {
            if (t.ship_id == 0) continue;
            t.state = kKrakenArmIdle;
            t.ship_id = 0;
            t.held_id = 0;
            t.recoil = std::max(t.recoil, kKsLetGoRecoil);
        }
    }
    const Vec3 push = evaluate_kraken_lighthouse_repulsion(k.pos, seed, nullptr, false);
    const float blend = clamp01(kKsSteerRate * dt);
    // The steering closes part of the gap to the desired velocity, while the push is an
    // acceleration added on top. Near a zone it can therefore turn the kraken even when the goal
    // pulls inward.
    k.vel.x += blend * (desired.x - k.vel.x) + push.x * dt;
    k.vel.z += blend * (desired.z - k.vel.z) + push.z * dt;
    k.vel.y = 0.0f;
    k.pos.x = clampf(k.pos.x + k.vel.x * dt, -kKsWorldEdge_m, kKsWorldEdge_m);
    k.pos.z = clampf(k.pos.z + k.vel.z * dt, -kKsWorldEdge_m, kKsWorldEdge_m);
    k.pos.y = 0.0f;
    // The order matters: the hard limits correct the position after the integration, and the depth
    // check has the last word on where the kraken ends up. Both may alter the velocity that the
    // turn below reads.
    enforce_kraken_lighthouse_hard_boundary(k.pos, k.vel, seed, false);
    enforce_kraken_bathymetry_clearance(k.pos, k.vel, seed, false);
    // At a crawl the direction of motion is mostly noise, so the heading is held until the speed
    // passes 0.35 m/s.
    if (hypot_f(k.vel.x, k.vel.z) > kKsTurnAbove) {
        // Both components are negated because heading 0 looks along -z; moving toward +x asks for
        // a heading of -pi/2. The sighting's fallback uses the same convention.
        const float want = atan2_f(-k.vel.x, -k.vel.z);
        k.heading = wrap_angle(k.heading + clamp01(kKsTurnRate * dt) * wrap_angle(want - k.heading));
    }
}

// Step 10: a ship, or failing that a living warrior who is not a bot, near a
// surfaced kraken reports a sighting and the drift's octant.
static void ks_sighting(RoamingKrakenSim& k, std::vector<ShipState*>& ships,
                        std::vector<CombatantState*>& combatants) {
    if (!(k.depth > kKsSightDepth_m)) return;
    bool seen = false;
    for (const ShipState* s : ships) {
        if (ks_plan_dist(k.pos, s->pos) <= kKsSightRange_m) seen = true;
    }
    if (!seen) {
        for (const CombatantState* w : combatants) {
            if ((cf::status_flags(*w) & cf::kStatusBot) != 0 || ks_shattered(*w) || !(w->hp > 0.0f)) continue;
            Vec3 at = w->pos;
            // Aboard a ship a warrior's position is in the ship's frame, so it goes through the
            // ship's transform before being compared with the kraken's world position.
            if (w->parent_ship_id != 0) {
                for (const ShipState* s : ships) {
                    if (s->ship_id == w->parent_ship_id) at = ship_world_transform(*s).transform_point(w->pos);
                }
            }
            if (ks_plan_dist(k.pos, at) <= kKsSightRange_m) {
                seen = true;
                break;
            }
        }
    }
    if (!seen) return;
    k.sighted = 1;
    k.sighting_x = k.pos.x;
    k.sighting_z = k.pos.z;
    k.seconds_since_sighting = 0.0f;
    float dx = 0.0f;
    float dz = 0.0f;
    const float speed_sq = k.vel.x * k.vel.x + k.vel.z * k.vel.z;
    // Below about 0.32 m/s the drift is taken from the heading, so the report still has a
    // direction and nothing is divided by a speed near zero.
    if (speed_sq > 0.1f) {
        const float sp = std::sqrt(speed_sq);
        dx = k.vel.x / sp;
        dz = k.vel.z / sp;
    } else {
        dx = -sin_f(k.heading);
        dz = -cos_f(k.heading);
    }
    // Octant 0 is -z and the count runs toward +x, which is octant 2. An angle just short of a
    // full turn, such as 350 degrees, rounds to 8, and the mask folds it back to 0.
    float a = atan2_f(dx, -dz);
    if (a < 0.0f) a += kTwoPi;
    k.drift_octant = static_cast<uint8_t>(static_cast<int>(std::lround(a / (kPi / 4.0f))) & 7);
}

// The sweep across the deck: the first warrior the line meets is struck, once.
static void ks_sweep(KrakenTentacle& t, const ShipState& ship, std::vector<CombatantState*>& combatants,
                     KrakenStepEvents& ev) {
    const ShipHullSpec& hull = ship_hull_spec(ship.hull_class);
    const float len = 2.0f * hull.half_length;
    const float beam = 2.0f * hull.half_width;
    const float u = clamp01(t.timer / std::max(t.duration, 0.1f));
    if (t.hit_done == 0 && u >= kKsSweepFrom && u <= kKsSweepTo) {
        // The line travels along the ship's z axis, centred on u = 0.5. On a hull 20 m long it is
        // at -1.56 m when the strike window opens and at about 2.29 m when it closes.
        const float sweep_z = -0.5f * kKsSweepSpan * len + u * kKsSweepSpan * len;
        for (CombatantState* w : combatants) {
            if (w->parent_ship_id != ship.ship_id || ks_shattered(*w)) continue;
            if ((cf::status_flags(*w) & cf::kStatusCrouched) != 0) continue;   // a landing slide ducks under
            // Someone high above the deck, or pitched below -0.55, escapes the line. The negated
            // comparisons also make a NaN height or pitch a miss.
            if (!(w->pos.y - hull.deck_height <= kKsSweepAboveDeck_m) || !(w->pitch >= kKsSweepMinPitch)) continue;
            if (!(std::fabs(w->pos.z - sweep_z) <= kKsSweepHalfBand_m)) continue;
            if (!(std::fabs(w->pos.x) <= kKsSweepBeamShare * beam)) continue;
            t.hit_done = 1;
            ev.swept_entity = w->entity_id;
            // The push is along z, away from amidships on whichever end the line has reached. It
            // goes out in the event; the warrior's own velocity is not changed here.
            ev.sweep_impulse = Vec3{0.0f, kKsSweepLift, sweep_z >= 0.0f ? kKsSweepPush : -kKsSweepPush};
            break;
        }
    }
    // The sweep runs its full time whether or not it struck someone, and only then does the 3.8 s
    // cooldown begin.
    if (t.timer >= t.duration) {
        t.state = kKrakenArmIdle;
        t.ship_id = 0;
        t.timer = 0.0f;
        t.cooldown = kKsSweepCooldown_s;
    }
}

// Acts afresh on every tick the clamp lasts, scaling down whatever speed the ship has regained
// since the last one. Dragged at dt 0.05, it keeps 52.5 percent of its horizontal speed per tick.
static void ks_clamp(ShipState& ship, const Vec3& kraken_pos, float dt) {
    // The floor at zero matters for ticks longer than about 0.105 s, where the factor would turn
    // negative and throw the ship into reverse.
    const float brake = std::max(1.0f - kKsClampBrake * dt, 0.0f);
    ship.vel.x *= brake;
    ship.vel.z *= brake;
    ship.flags |= shipf::kFlagHeavyLoad;
    if (ship.sail_state == shipf::kSailWindWarp) ship.sail_state = shipf::kSailFull;
    // The roll eases toward 0.14, signed by the side the kraken is on, so the ship leans the other
    // way if the kraken crosses over.
    const float target = kKsClampRoll * ks_kraken_side(ship, kraken_pos);
    ship.roll += clamp01(kKsClampRollRate * dt) * (target - ship.roll);
}

// The hold: the warrior dangles over the kraken's side, then is hurled.
static void ks_hold(KrakenTentacle& t, const ShipState& ship, const Vec3& kraken_pos,
                    std::vector<CombatantState*>& combatants, KrakenStepEvents& ev) {
    // Looked up by id on each tick, so a warrior who has left the list or shattered frees the arm
    // without a throw or a cooldown.
    CombatantState* w = ks_find_warrior(combatants, t.held_id);
    if (w == nullptr || ks_shattered(*w)) {
        ks_let_go(t);
        return;
    }
    const ShipHullSpec& hull = ship_hull_spec(ship.hull_class);
    const float side = ks_kraken_side(ship, kraken_pos);
    const Vec3 local{side * (hull.half_width + kKsHoldOutboard_m), hull.deck_height + kKsHoldAboveDeck_m, 0.0f};
    // Position and velocity are overwritten every tick, which cancels any movement the warrior
    // made. The point is in the ship's frame, amidships and outboard of the hull, so the victim
    // moves with the ship.
    w->parent_ship_id = ship.ship_id;
    w->pos = local;
    w->vel = Vec3{};
    if (t.timer < kKsHoldThrow_s) return;
    const Vec3 d = kraken_pos - ship.pos;
    const float dl = length(d);
    ev.thrown_entity = w->entity_id;
    ev.throw_pos = ship_world_transform(ship).transform_point(local);
    // The throw goes toward the kraken. With the kraken 30 m off along +x at the ship's height,
    // the velocity is (11.5, 6.2, 0); if the two coincide, it is straight up.
    ev.throw_vel = dl > 1e-6f ? Vec3{kKsThrowSpeed * d.x / dl, kKsThrowLift, kKsThrowSpeed * d.z / dl}
                              : Vec3{0.0f, kKsThrowLift, 0.0f};
    ks_let_go(t);
    t.cooldown = kKsThrowCooldown_s;
}

// Step 12: each busy arm lets go, or sweeps, clamps or holds.
static void ks_arms(RoamingKrakenSim& k, float dt, std::vector<ShipState*>& ships,
                    std::vector<CombatantState*>& combatants, KrakenStepEvents& ev) {
    for (KrakenTentacle& t : k.tentacles) {
        if (t.state == kKrakenArmIdle) continue;
        ShipState* ship = ks_find_ship(ships, t.ship_id);
        // A lost or sinking ship, an arm of fewer than 4 joints, or too much distance ends the
        // grip before the arm's timer advances, so no strike or throw happens on that tick.
        if (ship == nullptr || t.joints < kKsArmMinJoints || ks_plan_dist(k.pos, ship->pos) > kKsArmLetGo_m) {
            ks_let_go(t);
            continue;
        }
        t.timer += dt;
        if (t.state == kKrakenArmSweep) ks_sweep(t, *ship, combatants, ev);
        else if (t.state == kKrakenArmClamp) ks_clamp(*ship, k.pos, dt);
        else if (t.state == kKrakenArmHold) ks_hold(t, *ship, k.pos, combatants, ev);
    }
}

// Step 13: at most one new attack on the nearest ship in reach.
static void ks_attack(RoamingKrakenSim& k, const KsChoice& c, std::vector<CombatantState*>& combatants,
                      KrakenStepEvents& ev) {
    // The distance is the one measured in ks_hunt, before this tick's move. In a retreat nearest
    // is null as well, so a fleeing kraken starts no attacks.
    if (k.staged != 0 || k.retreating != 0 || c.nearest == nullptr || c.nearest_distance > kKrakenReach_m) return;
    const ShipState& s = *c.nearest;
    const bool clamped = k.is_ship_clamped(s.ship_id);
    // Counts arms on any ship, so there is one sweep and one hold at a time for the whole kraken,
    // whereas the clamp test above concerns this ship alone.
    const auto busy = [&k](uint8_t state) {
        return std::any_of(std::begin(k.tentacles), std::end(k.tentacles),
                           [state](const KrakenTentacle& t) { return t.state == state; });
    };
    for (KrakenTentacle& t : k.tentacles) {
        if (t.state != kKrakenArmIdle || t.cooldown > 0.0f || t.joints <= kKsAttackMinJoints) continue;
        // Clamp comes first, then sweep, then hold, and each choice returns at once. Three ready
        // arms beside a free ship therefore join in over three ticks: one clamps, the next sweeps,
        // the third grabs.
        if (!clamped && k.clamp_cooldown <= 0.0f) {
            t.state = kKrakenArmClamp;
            t.ship_id = s.ship_id;
            t.timer = 0.0f;
            t.duration = kKsClampDuration_s;
            ev.clamped_ship = s.ship_id;
            return;
        }
        if (!busy(kKrakenArmSweep)) {
            t.state = kKrakenArmSweep;
            t.ship_id = s.ship_id;
            t.timer = 0.0f;
            t.duration = kKsSweepDuration_s;
            t.hit_done = 0;
            return;
        }
        if (!busy(kKrakenArmHold)) {
            // Takes the first eligible warrior aboard in list order, not the closest one. With no
            // one to take, the arm stays idle and keeps its readiness.
            for (const CombatantState* w : combatants) {
                if (w->parent_ship_id != s.ship_id || ks_shattered(*w)) continue;
                // The helm is held by a combatant entity; a player id never names it.
                if (s.helmsman_id != 0 && w->entity_id == s.helmsman_id) continue;
                t.state = kKrakenArmHold;
                t.ship_id = s.ship_id;
                t.held_id = w->entity_id;
                t.timer = 0.0f;
                t.duration = kKsHoldDuration_s;
                ev.grabbed_entity = w->entity_id;
                return;
            }
        }
    }
}

// The steps depend on their order: the choice feeds the mood, the mood feeds the movement, and the
// arms act on the position after the move. Strikes, throws and roars are handed back in the events
// for the caller to apply. Ships and combatants are changed in place only by the clamp and the
// hold.
KrakenStepEvents RoamingKrakenSim::step(float dt, float, std::vector<ShipState*>& ships,
                                        const std::vector<FlotsamCrateNet>& flotsam,
                                        std::vector<CombatantState*>& combatants, uint64_t seed) {
    KrakenStepEvents ev;
    if (state != 1) return ev;
    // 1. The sighting report ages.
    if (sighted != 0) {
        seconds_since_sighting += dt;
        // While the kraken is slain the report keeps ageing but is not withdrawn; it can lapse on
        // the tick after the grace ends.
        if (seconds_since_sighting >= kKsSightingForget_s && !(hidden_s > 0.0f)) sighted = 0;
    }
    // 2. The calm-seas grace.
    if (hidden_s > 0.0f) {
        hidden_s = std::max(hidden_s - dt, 0.0f);
        hidden_flag = hidden_s > 0.0f ? 1 : 0;
        hidden_seconds = hidden_s;
        // During the grace nothing below runs, so grudges, noises and cooldowns stand still. The
        // tick that brings the time to zero goes on with a whole kraken.
        if (hidden_s > 0.0f) return ev;
        ks_regrow_whole(*this);
    }
    // 3-5. Forgetting, noises fading, timers.
    memory.fade(dt);
    for (KrakenNoiseImpulse& n : noises) n.age += dt;
    noises.erase(std::remove_if(noises.begin(), noises.end(),
                                [](const KrakenNoiseImpulse& n) { return n.age > kKsNoiseLife_s; }),
                 noises.end());
    clamp_cooldown = std::max(clamp_cooldown - dt, 0.0f);
    for (KrakenTentacle& t : tentacles) {
        t.cooldown = std::max(t.cooldown - dt, 0.0f);
        t.recoil = std::max(t.recoil - kKsRecoilDecay * dt, 0.0f);
    }
    // 6. Four maimed arms start the retreat.
    if (retreating == 0 && staged == 0 && wounded_tentacles() >= kKrakenMaimedToRetreat) retreating = 1;
    // 7. Where to go.
    const KsChoice choice = retreating == 0 || staged != 0 ? ks_hunt(*this, dt, ships, flotsam, seed)
                                                           : ks_retreat(*this, dt);
    // 8. The mood.
    KrakenMoodContext ctx;
    // Read after the choice but before the move; the mood and the letting go in ks_move share this
    // one answer.
    const bool inside_zone = ks_in_zone(pos, seed, staged != 0);
    ctx.inside_zone = inside_zone ? 1 : 0;
    ctx.wounded_tentacles = wounded_tentacles();
    ctx.retreating = retreating != 0 && staged == 0 ? 1 : 0;
    ctx.has_ship_target = choice.has_ship_target ? 1 : 0;
    ctx.target_key = choice.target_key;
    ctx.target_distance = choice.target_distance;
    const KrakenMoodDecision decision = evaluate_kraken_mood(memory, ctx);
    mood = decision.mood;
    // 9-11. Movement, sightings, roars.
    ks_move(*this, dt, choice, decision, inside_zone, seed);
    ks_sighting(*this, ships, combatants);
    // The timer keeps falling below zero while the kraken is too deep to roar, so an overdue roar
    // comes on the first tick it is above -8.
    roar_timer -= dt;
    if (roar_timer <= 0.0f && depth > kKsRoarDepth_m) {
        roar_timer = choice.nearest != nullptr && choice.nearest_distance <= kKsRoarNear_m ? kKsRoarNear_s : kKsRoarFar_s;
        ev.roared = 1;
        ev.roar_pos = pos;
    }
    // 12-13. The arms.
    ks_arms(*this, dt, ships, combatants, ev);
    // Runs after ks_arms, so a fresh attack keeps timer 0 until the next tick, and an arm freed
    // there without a cooldown can be used again at once.
    ks_attack(*this, choice, combatants, ev);
    return ev;
}

}  // namespace tw
