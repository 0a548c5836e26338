// The AI bot step: once per region tick every AI combatant gets a synthetic
// client input and its one-shot requests, which the per-slot tick then plays
// exactly as it plays a player's. Nothing here draws random numbers: every
// occasional action is a modular test on the region tick and the slot index,
// so a region replays bit for bit from the same state whatever the thread
// count. The step writes only its own slot (the island worker override's
// shared writes are held back, see island_workers.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/collision/arena_box.h"
#include "shared/martial/blazing_skull.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/session_messages.h"  // the input button bits
#include "shared/agents/utility_planner.h"

namespace tw {

namespace {

// The turn limits below cap how far one tick may swing the yaw through turn_towards. At 2 degrees
// a tick, a half turn is spread over 90 ticks.
constexpr float kTurnIdle_rad = 0.03490659f;      // 2 degrees a tick
constexpr float kTurnCircle_rad = 0.040724352f;
constexpr float kTurnPatrol_rad = 0.052359883f;   // 3 degrees
constexpr float kTurnEscort_rad = 0.07563094f;
constexpr float kTurnCombat_rad = 0.066904f;      // 3.83 degrees
constexpr float kPitchRizezir_rad = -0.13962634f;
constexpr float kPitchPatrol_rad = 0.27925268f;
constexpr float kPitchCrawler_rad = -0.733038f;
constexpr float kPitchCombat_rad = -0.10472f;
// Mercenary orders (the callout byte) and the planner's refresh.
constexpr uint8_t kCalloutHold = 2;
constexpr uint8_t kCalloutFocus = 3;
constexpr uint8_t kCalloutMend = 4;
constexpr float kMercPlannerPeriod_s = 5.0f;
constexpr uint8_t kMercClassVeteran = 2;
// Fixed caution for mercenaries of every class but the veteran, whose value comes from the planner
// instead.
constexpr float kConscriptCaution = 0.22f;
constexpr uint8_t kEliteBodyKind = 4;
constexpr uint64_t kAgentViewHubRegion = 1;  // the leading field of a hub snapshot
// A circler of the melee ring: the field takes over beyond this behind a flow
// wall, a steer this short is no move, sprint beyond this, and a shielded
// circler's guard comes up one stretch of this many ticks in three.
constexpr float kRingFlowCheck_m = 3.5f;
// Compared with a squared length, so the cutoff is a steer of about 0.003.
constexpr float kRingMinSteerSq = 1e-5f;
constexpr float kRingSprint_m = 11.0f;
// The full guard cycle is three stretches, 135 ticks, and the slot index decides which third a bot
// holds.
constexpr uint32_t kRingGuardTicks = 45;

// The compare is bounded by the array size, so a name that fills the whole field without a
// terminator is still read within bounds.
bool named(const CombatantState& s, const char* name) { return std::strncmp(s.name, name, sizeof s.name) == 0; }

// Height is left out, so a combatant straight overhead is at distance 0. Callers that care about
// floors test y themselves.
float planar_dist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
// Squared and in three dimensions: compare it with squared limits, and do not mix it with
// planar_dist.
float dist3sq(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
// Yaw 0 looks along -z, and +x lies at -pi/2, which is why both differences are negated. Two equal
// points still give a finite angle, as atan2 accepts two zeros.
float face(const Vec3& from, const Vec3& to) { return std::atan2(-(to.x - from.x), -(to.z - from.z)); }
float turn_towards(float yaw, float target, float limit) {
    return wrap_angle(yaw + std::clamp(wrap_angle(target - yaw), -limit, limit));
}
// Local move of a world direction under a yaw.
void local_move(ClientInputMsg& in, float dx, float dz, float yaw) {
    // The move is relative to `yaw`, so in.yaw must have its final value before this is called;
    // turning afterwards would swing the move with it. At yaw 0, a direction of (0, -1) becomes
    // forward 1 and (1, 0) becomes right 1. Length is preserved, and both move fields are
    // overwritten.
    const float s = std::sin(yaw), c = std::cos(yaw);
    in.move_forward = -dx * s - dz * c;
    in.move_right = dx * c - dz * s;
}
bool blazing(const CombatantState& s) { return martial::is_blazing_skull_active(s); }

// The standard AI input: every field at rest, facing `yaw`.
ClientInputMsg standard_input(float yaw) {
    // Value-initialising clears the moves, buttons and action bytes; the lines below then set the
    // fields whose resting value must be explicit, such as 255 and -1.
    ClientInputMsg in{};
    in.yaw = yaw;
    in.loadout_switch = 255;
    in.hotbar_slot = 255;
    in.hands_present = 0;
    in.hand_aux = -1.0f;
    return in;
}

// Slab test of a planar segment against a box grown by 0.35 m.
bool segment_hits_box(const Vec3& from, const Vec3& to, float min_x, float max_x, float min_z, float max_z) {
    // The margin makes a line that merely grazes a wall count as blocked.
    constexpr float kGrow_m = 0.35f;
    min_x -= kGrow_m;
    max_x += kGrow_m;
    min_z -= kGrow_m;
    max_z += kGrow_m;
    // The part of the segment still inside the slabs tested so far, as fractions of its length.
    // Both slab calls narrow the same pair. With x running from 0 to 10 and a grown box of 1.65 to
    // 4.35, it becomes 0.165 to 0.435.
    float t0 = 0.0f, t1 = 1.0f;
    auto slab = [&](float p, float d, float lo, float hi) {
        // A segment parallel to the slab would divide by nearly zero. It either lies between the
        // two faces, leaving the interval as it is, or misses the box altogether.
        if (std::fabs(d) < 1e-6f) return p >= lo && p <= hi;
        float a = (lo - p) / d, b = (hi - p) / d;
        // A segment running towards lower coordinates meets the high face first, so entry and exit
        // are put in order.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!slab(from.x, to.x - from.x, min_x, max_x)) return false;
    if (!slab(from.z, to.z - from.z, min_z, max_z)) return false;
    return t0 <= t1;
}

}  // namespace

// Only x and z are compared, so a wall counts whatever its height. The scan is linear over both
// lists and stops at the first hit; callers test the distance first to spare it.
bool ArenaSim::is_direct_line_obstructed_by_flow_walls(const Vec3& from, const Vec3& to) const {
    // The blocking custom flow boxes and the temporary barriers.
    for (const FlowObstacleBox& b : custom_flow_boxes) {
        // Boxes with any other cost leave the straight line open.
        if (b.cost != kFlowCostBlocked) continue;
        if (segment_hits_box(from, to, b.min_x, b.max_x, b.min_z, b.max_z)) return true;
    }
    for (const TempBarrierSlot& b : barriers) {
        if (b.removed != 0) continue;
        // Barriers are stored as a centre and half extents, so they are turned into the minimum
        // and maximum form the segment test takes, aligned with the axes.
        const Vec3& c = b.net.pos;
        const Vec3& h = b.net.half_extents;
        if (segment_hits_box(from, to, c.x - h.x, c.x + h.x, c.z - h.z, c.z + h.z)) return true;
    }
    return false;
}

// Asks whether any wall exists, without looking at where it is. It uses the same two conditions as
// the line test above, so a false here means that test is false for every segment; keep the two in
// step.
bool ArenaSim::flow_walls_stand() const {
    for (const FlowObstacleBox& b : custom_flow_boxes) {
        if (b.cost == kFlowCostBlocked) return true;
    }
    for (const TempBarrierSlot& b : barriers) {
        if (b.removed == 0) return true;
    }
    return false;
}

// Strolls round the fixed post. A combatant without one is left with the input as it came, which
// means standing still.
void ArenaSim::ai_tethered_wander(int slot, ClientInputMsg& in) const {
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.fixed_respawn != 1) return;
    // The angle comes from the tick alone, so no state has to be kept. Each slot is shifted by 1.9
    // radians so that neighbours do not walk in step: slot 2 at tick 100 is at 0.8 + 3.8 = 4.6.
    const float t = static_cast<float>(tick) * 0.008f + static_cast<float>(slot) * 1.9f;
    // The circle stays well inside the leash: a leash of 2 m gives 0.9 m, while 3 m would give
    // 1.35 and is capped at 1.1.
    const float r = std::min(s.leash_radius * 0.45f, 1.1f);
    const Vec3 p = s.fixed_respawn_pos + Vec3{r * std::cos(t), 0.0f, r * std::sin(t)};
    // Inside this margin the bot rests and keeps its yaw, instead of jittering round a point it
    // has already reached.
    if (planar_dist(p, s.state.pos) > 0.25f) {
        in.yaw = face(s.state.pos, p);
        in.move_forward = 0.28f;
    }
}

// Turns towards the nearest player in reach without moving, and strolls round its post when there
// is none.
void ArenaSim::ai_friendly_idle(int slot, ClientInputMsg& in) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    if (named(st, "Rizezir Bones")) {
        // The yaw is absolute rather than built on st.yaw, so the sway is centred on 0 and cannot
        // drift.
        in.yaw = wrap_angle(0.22f * std::sin(0.028f * static_cast<float>(tick)));
        in.pitch = kPitchRizezir_rad;
        return;
    }
    int best = -1;
    // A squared distance: 9.5 m. The compare is strict, so a player at exactly 9.5 m is ignored
    // and of two equally near the lower slot wins.
    float best_d = 90.25f;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == slot) continue;
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (o.active != 1 || sf::is_ai(o.state) || is_out_of_fight_phase(sf::phase(o.state))) continue;
        const float d = dist3sq(o.state.pos, st.pos);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    if (best >= 0) {
        in.yaw = turn_towards(st.yaw, face(st.pos, slots[static_cast<size_t>(best)].state.pos), kTurnIdle_rad);
        return;
    }
    ai_tethered_wander(slot, in);
}

// Needs a reflex_brain, which is dereferenced unchecked; step_ai_bot calls this only when there is
// one. The steps build on each other: the intent feeds the planner, and intent and region view
// feed the brain.
void ArenaSim::ai_mercenary_step(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint64_t owner = sf::owner_player_id(st);
    // 1. Intent from the employer; a missing or fallen employer leaves it be.
    for (const CombatantSlot& e : slots) {
        // The employer is the active human slot with the owner's player id. Bots are passed over
        // even when the id matches.
        if (e.active != 1 || e.state.player_id != owner || sf::is_ai(e.state)) continue;
        const uint8_t ph = sf::phase(e.state);
        // Leaving here keeps the intent of the last tick, so the mercenary carries on with its
        // standing order while the employer is down.
        if (ph == sf::kPhaseDead || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving) break;
        // Without a hold, the goal position follows the employer every tick.
        if (s.merc_hold == 0) {
            s.merc_intent.position = combatant_world_pos(e.state);
            s.merc_intent.has_position = true;
        }
        // The order is read from the mercenary's own state, not from the employer's.
        const uint8_t c = sf::merc_callout(st);
        // A hold callout without a held position matches none of the branches and ends up as an
        // escort.
        if (c == kCalloutHold && s.merc_hold == 1) {
            s.merc_intent.goal = agent::AgentGoal::HoldChoke;
            s.merc_intent.position = s.merc_hold_pos;
            s.merc_intent.has_position = true;
        } else if (c == kCalloutFocus) {
            s.merc_intent.goal = agent::AgentGoal::HuntNemesis;
            s.merc_intent.target_id = s.merc_focus_id;
        } else if (c == kCalloutMend) {
            s.merc_intent.goal = agent::AgentGoal::MendAndGraft;
            // The intent names targets by entity id, though the employer was found by player id.
            s.merc_intent.target_id = e.state.entity_id;
        } else {
            s.merc_intent.goal = agent::AgentGoal::EscortParty;
            s.merc_intent.target_id = 0;
        }
        break;
    }
    // 2. The planner, every 5 s.
    s.merc_planner_s -= kRegionDt;
    // A timer that starts at zero or below plans on its first tick. It is then set to the full
    // period, so any overshoot is dropped rather than carried over.
    if (s.merc_planner_s <= 0.0f) {
        s.merc_planner_s = kMercPlannerPeriod_s;
        if (sf::merc_class(st) == kMercClassVeteran) {
            // The context copies the intent's position, so this must follow step 1. Only the
            // rationing and the caution are taken from the plan; the goal stays the employer's
            // order.
            const agent::NpcAiPlanOutput plan = agent::evaluate_deterministic_utility(mercenary_planner_context(slot));
            s.merc_intent.ration_dust = plan.ration_dust;
            s.merc_intent.caution = plan.caution;
        } else {
            s.merc_intent.ration_dust = false;
            s.merc_intent.caution = kConscriptCaution;
        }
    }
    // 3. The brain's view of the region, in this worker's reused record.
    thread_local WorldSnapshotMsg snap;
    // The record is shared by every mercenary stepped on this thread, so it must be refilled
    // before each decision; otherwise the brain would see another bot's tick or region.
    fill_agent_view(snap);
    // 4. One decision, stored whole.
    s.last_input = s.reflex_brain->step(snap, st.entity_id, s.merc_intent, kRegionDt,
                                        layout_active == 1 ? &layout : nullptr, st.team, arena);
    // 5. Its action bytes latched as the intake latches a player's.
    const ClientInputMsg& m = s.last_input;
    if (m.attack != 0) {
        // During release or recovery the current blow is still being played, so the new one is
        // queued behind it; in any other phase it becomes the pending attack.
        const uint8_t ph = sf::phase(st);
        (ph == sf::kPhaseRelease || ph == sf::kPhaseRecovery ? s.queued_attack : s.pending_attack) = m.attack;
    }
    // These latches are only ever set here. A zero byte leaves a request from an earlier tick
    // standing instead of cancelling it.
    if (m.parry != 0) s.parry_request = 1;
    if (m.feint != 0) s.feint_request = 1;
    if (m.kick != 0) s.kick_request = 1;
    if (m.interact != 0) s.interact_pressed = 1;
    if (m.weapon_action != 0) s.special_action = m.weapon_action;
}

// Sums up the fight for the planner: the mercenary's own condition and intent, then a head count
// of both sides. The brain must exist, since its role is read through the pointer.
agent::NpcAiContext ArenaSim::mercenary_planner_context(int slot) const {
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    agent::NpcAiContext ctx{};
    // strnlen stops at the end of the array, so an unterminated name is copied safely within
    // bounds.
    ctx.name = std::string(st.name, strnlen(st.name, sizeof st.name));
    ctx.role = s.reflex_brain->config().role;
    ctx.arena = arena;
    ctx.hp = st.hp;
    ctx.dust = cf::mend_charges(st);
    ctx.position = s.merc_intent.position;
    ctx.has_position = s.merc_intent.has_position;
    ctx.memory.wipes = s.veteran_value;  // the wipes it survived, as its hire gave them
    // Takes the place of a random seed: it varies by tick and slot yet repeats on a replay. Tick
    // 1000 in slot 3 gives 1057.
    ctx.variety_seed = tick + 19u * static_cast<uint32_t>(slot);
    for (const CombatantSlot& o : slots) {
        // Only the dead are left out. Downed combatants still count towards their side.
        if (o.active != 1 || sf::phase(o.state) == sf::kPhaseDead) continue;
        if (is_allied_combatant(st, o.state)) {
            ++ctx.allies;
            // Wounded and crippled are counted separately, so one ally can raise both. For the
            // second, any of bits 4 to 11 is enough; the other bits do not count.
            if (o.state.hp < 70.0f) ++ctx.wounded;
            if ((o.state.missing_bones & 0x0FF0u) != 0) ++ctx.crippled;
        } else {
            ++ctx.enemies;
            if (sf::mob_archetype(o.state) == kEliteBodyKind) ctx.elite_enemy_present = true;
        }
    }
    return ctx;
}

// Overwrites a reused record. The lists are cleared rather than rebuilt, which lets vectors keep
// their storage from one call to the next.
void ArenaSim::fill_agent_view(WorldSnapshotMsg& snap) const {
    snap.region_id = arena == ArenaId::GraveyardHub ? kAgentViewHubRegion : 0;
    snap.tick = tick;
    snap.region_flags = procgen_flag;  // bit 0 as the viewer snapshot has it
    snap.procgen = layout_active == 1 ? layout.desc : ProcgenDesc{};
    snap.combatants.clear();
    for (const CombatantSlot& o : slots) {
        // The dead and downed go in too as long as their slot is active, so the reader must look
        // at the phase.
        if (o.active == 1) snap.combatants.push_back(o.state);
    }
    // Props, ships and projectiles are copied without any filter; of the lists, only the
    // combatants are sifted.
    snap.loose_props.clear();
    for (const LooseProp& p : loose_props) snap.loose_props.push_back(p.net);
    snap.ships.clear();
    for (const ShipSlot& sh : ships) snap.ships.push_back(sh.net);
    snap.projectiles.clear();
    for (const ProjectileSlot& p : projectiles) snap.projectiles.push_back(p.net);
    snap.traps.assign(trap_nets.begin(), trap_nets.end());
}

// The checks run from the most to the least specific, and the first that applies ends the step, so
// their order is the priority. Apart from the fallen, every path leaves a fresh last_input;
// one-shot requests are written straight to the slot.
void ArenaSim::step_ai_bot(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    // 1. The fallen keep their last input.
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving) return;
    // 2. Island workers under orders; a worker at its work swings.
    ClientInputMsg in = standard_input(st.yaw);
    // The override fills `in` by reference. When it declines, the input is built anew below, so
    // nothing it may have written leaks into the ordinary behaviour.
    if (step_rts_worker_bot_override(slot, in)) {
        s.last_input = in;
        // Only an idle worker starts a swing, so the attack byte, which may be set on many ticks,
        // does not overwrite the pending blow in the middle of a motion.
        if (in.attack != 0 && ph == sf::kPhaseIdle) s.pending_attack = in.attack;
        return;
    }
    in = standard_input(st.yaw);
    // 3. Personal island workers busy with their own errand stand.
    if (personal_island.active == 1) {
        for (const IslandWorkerNet& w : personal_island.workers) {
            // Workers are matched by entity id, and the first match settles it: a worker in any
            // other state leaves the loop and behaves like an ordinary bot.
            if (w.entity_id != st.entity_id) continue;
            if (w.role == 5 || w.state == 1 || w.state == 2 || w.state == 9) {
                s.last_input = in;
                return;
            }
            break;
        }
    }
    // 4-8. The behaviour.
    const uint64_t owner = sf::owner_player_id(st);
    if (s.reclaim_any == 1) {
        ai_friendly_idle(slot, in);
        s.last_input = in;
        return;
    }
    // An unowned bot of disposition 0 never fights, whoever is near. The ferryman is exempt and
    // goes on to the combat step.
    if (owner == 0 && s.disposition == 0 && !sf::is_risen_ferryman(st)) {
        ai_friendly_idle(slot, in);
        s.last_input = in;
        return;
    }
    // Disposition 1 stays peaceful until it has recorded hits and the timer is still running. Once
    // either is gone it wanders again. While it fights, target choice is limited to those in
    // swing_hits.
    if (owner == 0 && s.disposition == 1 && (s.swing_hits.empty() || s.swing_hit_timer <= 0.0f)) {
        ai_tethered_wander(slot, in);
        s.last_input = in;
        return;
    }
    // An owned bot without a brain falls through to the ordinary combat step.
    if (owner != 0 && s.reflex_brain) {
        ai_mercenary_step(slot);
        return;
    }
    ai_combat_step(slot);
}

namespace {

// The free fraction of a capsule of this body swept along a planar translation.
struct ApproachProbe {
    const ArenaSim& sim;
    const CombatantState& st;
    float a;        // body scale
    float probe_r;  // capsule radius
    bool on_ship;
    float operator()(float dx, float dz) const {
        // Aboard a ship every direction reads as free, so the checks built on this probe never
        // find a move blocked there.
        if (on_ship) return 1.0f;
        phys::Capsule cap{};
        // The capsule is relative to the feet and grows with the body. At scale 1 with a radius of
        // 0.34 it spans 0.18 to 1.84 m above the feet.
        cap.center1 = Vec3{0.0f, 0.52f * a, 0.0f};
        cap.center2 = Vec3{0.0f, 1.5f * a, 0.0f};
        cap.radius = probe_r;
        phys::QueryFilter f{};
        f.category = kCategoryQuery;
        f.mask = kMaskQuery;
        // Low obstacles a walker steps over do not stop the probe either.
        MoverCastContext low{st.pos.y, 1};
        // The result is a fraction of the translation given, not a distance: 0.82 of a 1.15 m
        // probe is about 0.94 m. Callers must therefore choose length and threshold together.
        return phys::world_cast_mover(sim.world, cap, f, mover_cast_filter, &low, st.pos, Vec3{dx, 0.0f, dz});
    }
};

// One AI combatant's tick as its behaviours see it.
struct AiView {
    ArenaSim& sim;
    int slot;
    // The behaviours are const, yet they write requests through this reference: const protects the
    // view's own members, not the slot behind it.
    ArenaSim::CombatantSlot& s;
    uint8_t ph;       // its phase
    float S;          // slot as a float, to offset its timing
    uint32_t Su;      // slot, for the tick arithmetic
    float tk;         // tick as a float
    bool hub;         // the graveyard hub
    bool hub_beat;    // it keeps to the hub's pits and patrol ring (a woken wandering monster roams instead)
    bool ferryman;    // it is the Risen Ferryman
    bool tethered;    // it keeps to a fixed post
    bool neutral;     // it fights only what struck it
    Vec3 anchor;      // its post
    const CombatantState& st;

    // The behaviours, in the order of the tick's steps.
    int choose_ai_target() const;
    void ai_patrol_without_target(ClientInputMsg& in, const Vec3& C0, float R0, float dC, float dA) const;
    bool ai_hold_the_ring(ClientInputMsg& in, const CombatantState& T, float D) const;
    bool ai_approach(ClientInputMsg& in, const CombatantState& T, float D, float cs, bool hug, bool corridor,
                     const ApproachProbe& probe) const;
    void ai_obstacle_fan(ClientInputMsg& in, bool steered, const ApproachProbe& probe) const;
    void ai_weapon_rules(ClientInputMsg& in, const CombatantState& T, float D, float cs, uint8_t arche) const;
    void ai_look_for_weapon(ClientInputMsg& in) const;
};

// Step 2: the nearest foe this combatant may fight (players count double); -1 when none.
int AiView::choose_ai_target() const {
    // Every rule below can only rule a candidate out; whoever is left competes on score, and the
    // lowest wins.
    int target = -1;
    float best = 1e9f;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == slot) continue;
        const ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(i)];
        if (c.active != 1 || is_out_of_fight_phase(sf::phase(c.state))) continue;
        const CombatantState& cs = c.state;
        if (sim.is_allied_combatant(st, cs)) continue;
        if (neutral && s.swing_hits.count(cs.entity_id) == 0) continue;
        const bool c_ai = sf::is_ai(cs);
        // A recent striker gets past the hub's spawn protection and sanctuary rule below.
        const bool struck_me = s.last_attacker_slot == i && s.last_attacker_age_s <= 8.0f;
        if (hub && !neutral) {
            // Bots, a recent striker and anyone the ferryman looks at skip the protection test.
            // Other players cannot be picked while newly spawned or inside the sanctuary.
            const bool pass = ferryman || struck_me || c_ai;
            if (!pass && (c.spawn_protection_s > 0.0f || is_in_graveyard_wake_sanctuary(ArenaId::GraveyardHub, cs.pos, 0.5f)))
                continue;
            if (tethered) {
                const uint8_t rise = sf::first_rise_stage(cs);
                // H marks a duelist on its ring with the candidate near the height of its post,
                // which keeps combatants on other levels out of the duel.
                const bool H = s.ring_duelist != 0 && s.duel_ring != 0 && std::fabs(cs.pos.y - anchor.y) <= 3.6f;
                const bool W = (ferryman && !c_ai && rise >= 1 && rise <= 3) || H;
                // Apart from duels and the ferryman's rising players, a tethered hub bot takes
                // only foes inside this corner of the map.
                if (!W && !(cs.pos.z < -42.0f && cs.pos.x > -36.0f)) continue;
                // After the line above this can only turn away the ferryman's rising player: the
                // others already lie beyond z -42, and duels are exempt.
                if (anchor.z < -22.0f && !H && cs.pos.z > -20.5f) continue;
            } else if (hub_beat && !(s.ring_duelist != 0 && s.duel_ring == 0) && !is_in_graveyard_pit(cs.pos)) {
                continue;
            }
        }
        if (tethered) {
            // Extra range past the leash; the first matching case wins. With a leash of 4 m a
            // blazing foe is taken up to 11.5 m and an ordinary one up to 5.85 m. The distance
            // runs from the post, not the body, so a retreating foe cannot lure the bot ever
            // farther out.
            const float X = blazing(cs) ? 7.5f
                            : (s.ring_duelist != 0 && s.duel_ring != 0) ? 6.5f
                            : sf::mob_archetype(st) == 9 ? 4.8f
                                                          : 1.85f;
            if (planar_dist(cs.pos, anchor) > s.leash_radius + X) continue;
        }
        // The weights act on squared distance, so halving makes a player seem nearer by a factor
        // of about 0.71. A player at 10 m scores 50 and beats a bot at 8 m with 64, but loses to
        // one at 7 m with 49.
        float score = (c_ai ? 1.0f : 0.5f) * dist3sq(cs.pos, st.pos);
        if (blazing(cs)) score *= 0.35f;
        // The strict compare gives ties to the lower slot, which keeps the choice repeatable.
        if (score < best) {
            best = score;
            target = i;
        }
    }
    return target;
}

// No foe in reach: back to the tether, or the hub's patrol ring and its drills.
void AiView::ai_patrol_without_target(ClientInputMsg& in, const Vec3& C0, float R0, float dC, float dA) const {
    // dA is the distance to the post, dC the distance to the ring's centre C0 and R0 the ring's
    // radius. A bot that is neither tethered nor on the hub's beat just stands.
    if (tethered && dA > 0.35f) {
        in.yaw = face(st.pos, anchor);
        in.move_forward = 0.85f;
    } else if (hub_beat && !tethered) {
        // k is the nearest combatant to drill with on the ring. There is no test for friend or
        // foe, as no target was found anyway; those with a fixed post are left out.
        int k = -1;
        float kbest = 1e30f;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            if (i == slot) continue;
            const ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(i)];
            if (c.active != 1 || c.fixed_respawn == 1 || is_out_of_fight_phase(sf::phase(c.state))) continue;
            if (planar_dist(c.state.pos, C0) >= 12.2f) continue;
            const float sc = (sf::is_ai(c.state) ? 1.0f : 0.5f) * dist3sq(c.state.pos, st.pos);
            if (sc < kbest) {
                kbest = sc;
                k = i;
            }
        }
        // Getting back inside comes before any drill. With a radius of 8.5 m it starts beyond 7.3
        // m, the same limit as the pull-back in ai_combat_step.
        if (dC > R0 - 1.2f) {
            in.yaw = face(st.pos, C0);
            in.move_forward = 1.0f;
        } else if (k < 0) {
            // Alone, the bot follows a point moving on a 4.2 m circle. The offset is a third of a
            // turn per slot, so slots 0, 1 and 2 are evenly spread and slot 3 shares the place of
            // slot 0.
            const float th = tk * 0.012f + S * 2.0943952f;
            const Vec3 p = C0 + Vec3{4.2f * std::cos(th), 0.0f, 4.2f * std::sin(th)};
            const float d = planar_dist(p, st.pos);
            // Besides stopping the jitter, this keeps the divisions by d below away from zero.
            if (d > 0.15f) {
                in.yaw = turn_towards(st.yaw, face(st.pos, p), kTurnCircle_rad);
                // The pace eases off near the point: 0.5 at half a metre, and the cap of 0.65 from
                // about 0.88 m on.
                const float m = std::min(d * 0.4f + 0.3f, 0.65f);
                local_move(in, (p.x - st.pos.x) / d * m, (p.z - st.pos.z) / d * m, in.yaw);
            }
            // One tick in 360 per slot: slot 0 cries at remainder 60, slot 1 at 349. If the bot is
            // not idle on that tick, the cry is skipped until the next round.
            if (ph == sf::kPhaseIdle && (sim.tick + 71u * Su) % 360u == 60u) s.war_cry_request = 1;
        } else {
            const Vec3& K = sim.slots[static_cast<size_t>(k)].state.pos;
            in.yaw = turn_towards(st.yaw, face(st.pos, K), kTurnPatrol_rad);
            // The drill point lies on the partner's side of the ring and sways by up to 0.36
            // radians, about 1.9 m at a radius of 5.2, while the bot keeps facing the partner.
            const float phi = std::atan2(K.z - C0.z, K.x - C0.x);
            const float sg = std::sin(tk * 0.024f + S * 1.7f);
            const float rho = 5.2f + 0.35f * std::cos(tk * 0.019f + S);
            const Vec3 p = C0 + Vec3{rho * std::cos(phi + 0.36f * sg), 0.0f, rho * std::sin(phi + 0.36f * sg)};
            const float d = planar_dist(p, st.pos);
            if (d > 0.15f) {
                const float m = std::min(d * 0.45f + 0.35f, 0.75f);
                local_move(in, (p.x - st.pos.x) / d * m, (p.z - st.pos.z) / d * m, in.yaw);
            }
            in.pitch = kPitchPatrol_rad;
            if (ph == sf::kPhaseIdle) {
                // Guards for one stretch of 90 ticks in four: slot 0 from tick 90 to 179, slot 3
                // from 180 to 269.
                if (((sim.tick / 90u) + Su) % 4u == 1u) in.buttons = kButtonGuard;
                if ((sim.tick + 53u * Su) % 240u == 30u) {
                    s.war_cry_request = 1;
                } else if ((sim.tick + 37u * Su) % 240u == 140u) {
                    s.pending_attack = 1;
                    // Marks the drill blow as a feint. ai_combat_step asks for the feint on a
                    // later tick, once the windup is past 55 %.
                    s.planned_feint = 1;
                }
            }
        }
    }
}

// Step 4: the melee ring's circling directive: the move is the ring's steer (or,
// with a flow wall between, the players' cluster field), shielded bots raise
// their guard now and then, the circler's cue is a war cry, and no swing is
// started or queued. True when the ring holds this bot.
bool AiView::ai_hold_the_ring(ClientInputMsg& in, const CombatantState& T, float D) const {
    // Sets the moves only; the yaw was already turned to the target, and local_move depends on
    // that. On true the caller stores the input at once, so approach, obstacle fan, tether and
    // weapon rules are all skipped.
    if (sim.melee_ring.enabled == 0) return false;
    // A lookup with find leaves the shared map untouched; a slot without a directive simply
    // attacks as usual.
    const auto it = sim.melee_directives.find(static_cast<int32_t>(slot));
    if (it == sim.melee_directives.end() || it->second.circling == 0) return false;
    const MeleeRingDirective& d = it->second;
    Vec3 v = d.steer;
    // Near the target the ring's steer is kept even behind a wall, and it is also kept when the
    // field has no sample for this position.
    if (D > kRingFlowCheck_m && sim.is_direct_line_obstructed_by_flow_walls(st.pos, T.pos)) {
        Vec3 sv{};
        if (sim.flow_clusters.sample_steering_for_pos(st.pos, sv)) v = sv;
    }
    // With almost no steer, the bot stands and watches its target. Otherwise the steer's length
    // passes through unscaled as the strength of the move.
    if (v.x * v.x + v.z * v.z > kRingMinSteerSq) {
        local_move(in, v.x, v.z, in.yaw);
        if (D > kRingSprint_m) in.buttons |= kButtonSprint;
    }
    // The slot shifts the stretch so that guards go up in turn: slot 0 for ticks 0 to 44, slot 2
    // for 45 to 89 and slot 1 for 90 to 134.
    if (ph == sf::kPhaseIdle && combatant_has_live_shield(st) && (Su + sim.tick / kRingGuardTicks) % 3u == 0u)
        in.buttons |= kButtonGuard;
    if (d.pulse == 1 && ph == sf::kPhaseIdle) s.war_cry_request = 1;
    // Clears attacks latched on earlier ticks too; without this a bot just told to hold would
    // still strike.
    s.pending_attack = 0;
    s.queued_attack = 0;
    return true;
}

// Step 5: the approach: the level's waypoints, the flow field's steering or straight
// in, with strafing; true when a path steers the combatant.
bool AiView::ai_approach(ClientInputMsg& in, const CombatantState& T, float D, float cs, bool hug,
                 bool corridor,
                 const ApproachProbe& probe) const {
    const float px = st.pos.x;
    const float pz = st.pos.z;
    // `steered` goes back to the caller, while `moved` only bars the direct approach below. Both
    // are set together whenever a path takes over.
    bool steered = false;
    bool moved = false;
    if (sim.layout_active == 1) {
        Vec3 wp{};
        bool drop = false;
        const bool have = sim.layout.find_next_nav_waypoint(st.pos, T.pos, sim.procgen_flag != 0, wp, drop);
        const float dy = std::fabs(T.pos.y - st.pos.y);
        bool blocked = false;
        // Only a near target on about the same level is probed for something in between; farther
        // off or on another level the waypoint is followed anyway. The lower bound also keeps the
        // division by D safe.
        if (D > 0.65f && D <= 3.2f && dy <= 1.3f) {
            // The probe ends 0.45 m short of the target's position, but is never shorter than 0.45
            // m: 2.55 m at D = 3.
            const float len = std::max(D - 0.45f, 0.45f);
            blocked = probe((T.pos.x - px) / D * len, (T.pos.z - pz) / D * len) < 0.88f;
        }
        if (have && (blocked || D > 3.2f || dy > 1.3f)) {
            // Set even when the waypoint is already reached, so the bot waits a tick there rather
            // than pushing straight at a target it has no clear way to.
            steered = moved = true;
            const float w = planar_dist(wp, st.pos);
            if (w > 0.12f) {
                // Starts from st.yaw again and so replaces the turn towards the target: on a path
                // the bot looks where it walks.
                in.yaw = turn_towards(st.yaw, face(st.pos, wp), kTurnCombat_rad);
                local_move(in, (wp.x - px) / w, (wp.z - pz) / w, in.yaw);
                if (w > 2.5f) in.buttons |= kButtonSprint;
                // Jumps only close to a waypoint marked as a drop and with its feet on the ground.
                // Sprinting starts at 2.5 m, so the two never go together.
                if (w < 1.9f && drop && (cf::status_flags(st) & cf::kStatusGrounded) != 0) in.buttons |= kButtonJump;
            }
        }
    } else if (D > 2.0f && sim.is_direct_line_obstructed_by_flow_walls(st.pos, T.pos)) {
        Vec3 sv{};
        // Without a sample nothing is marked as moved, and the bot falls back to walking straight
        // in.
        if (sim.flow_clusters.sample_steering_for_pos(st.pos, sv)) {
            steered = moved = true;
            in.yaw = turn_towards(st.yaw, std::atan2(-sv.x, -sv.z), kTurnCombat_rad);
            local_move(in, sv.x, sv.z, in.yaw);
            if (D > 3.5f) in.buttons |= kButtonSprint;
        }
    }
    if (!moved) {
        // Keeps a band around the preferred distance cs. With cs at 2.0 it closes in beyond 2.55
        // m, backs off below 1.45 m and in between only strafes.
        if (D > cs + 0.55f) {
            in.move_forward = 1.0f;
            if (D > 4.5f) in.buttons |= kButtonSprint;
        } else if (D < cs - 0.55f && !hug) {
            in.move_forward = -0.65f;
        }
        if (corridor) {
            // Replaces the forward or backward move just chosen: here the bot goes purely sideways
            // towards x = 0, as local_move writes both fields.
            local_move(in, px > 0.0f ? -1.0f : (px < 0.0f ? 1.0f : 0.0f), 0.0f, in.yaw);
        } else if (hug) {
            in.move_right = px < 0.0f ? -0.9f : 0.9f;
        } else {
            in.move_right = 0.55f * s.strafe_sign;
        }
        // Keeps strafing and retreating from going over an edge of the layout: if no floor lies
        // 1.15 m ahead, the sideways and backward parts are dropped and only a forward move
        // remains.
        if (sim.layout_active == 1) {
            // The reverse of local_move, back from the local move to a world direction; the two
            // must use the same signs.
            const float sn = std::sin(in.yaw), c = std::cos(in.yaw);
            // World direction of the local move, 1.15 m ahead.
            const float wx = -sn * in.move_forward + c * in.move_right;
            const float wz = -c * in.move_forward - sn * in.move_right;
            const float wl = std::sqrt(wx * wx + wz * wz);
            if (wl > 1e-6f &&
                !sim.layout.is_point_over_walkable(px + wx / wl * 1.15f, st.pos.y, pz + wz / wl * 1.15f, 0.1f)) {
                in.move_right = 0.0f;
                in.move_forward = std::max(in.move_forward, 0.0f);
            }
        }
    }
    return steered;
}

// Step 9: the obstacle fan: a move that runs into something turns to the freest of four
// directions.
void AiView::ai_obstacle_fan(ClientInputMsg& in, bool steered, const ApproachProbe& probe) const {
    const float px = st.pos.x;
    const float pz = st.pos.z;
    if (sim.arena != ArenaId::OpenOcean && !probe.on_ship) {
        const float sn = std::sin(in.yaw), c = std::cos(in.yaw);
        float ux = -sn * in.move_forward + c * in.move_right;
        float uz = -c * in.move_forward - sn * in.move_right;
        const float ul = std::sqrt(ux * ux + uz * uz);
        // Weak moves are left alone, and the division by ul below is kept safe.
        if (ul > 0.18f) {
            // Larger bodies look farther ahead, up to a scale of 1.5: 1.15 m at scale 1, at most
            // 1.725 m.
            const float L = std::min(probe.a, 1.5f) * 1.15f;
            const float f0 = probe(ux / ul * L, uz / ul * L);
            if (f0 < 0.82f) {
                // Cosine and sine of each turn: about 41 degrees to either side, then about 81.
                // The last field is the strafe sign that goes with it.
                struct Turn { float c, s; bool wide; float sign; };
                constexpr Turn kTurns[4] = {{0.7518057f, 0.65938467f, false, -1.0f},
                                            {0.7518057f, -0.65938467f, false, 1.0f},
                                            {0.1502255f, 0.98865175f, true, -1.0f},
                                            {0.1502255f, -0.98865175f, true, 1.0f}};
                float bestf = f0;
                int taken = -1;
                float tx = 0.0f, tz = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    const Turn& tr = kTurns[k];
                    const float dx = (ux * tr.c - uz * tr.s) / ul;
                    const float dz = (ux * tr.s + uz * tr.c) / ul;
                    // A direction that is clear of obstacles but leads off the floor is no way
                    // out.
                    if (sim.layout_active == 1 &&
                        !sim.layout.is_point_over_walkable(px + dx * 1.05f, st.pos.y, pz + dz * 1.05f, 0.12f))
                        continue;
                    const float f = probe(dx * 1.18f * L, dz * 1.18f * L);
                    // Slight turns are favoured. With f0 at 0.40, a slight turn that is 0.60 free
                    // is taken and stored as 0.66; a wide one must then exceed 0.74. The margin of
                    // 0.08 stops near ties from changing the choice.
                    if (!tr.wide && f + 0.06f > bestf + 0.08f) {
                        bestf = f + 0.06f;
                        taken = k;
                        tx = dx;
                        tz = dz;
                    } else if (tr.wide && f > bestf + 0.08f) {
                        bestf = f;
                        taken = k;
                        tx = dx;
                        tz = dz;
                    }
                }
                if (taken >= 0) {
                    // The sign outlives this tick, and the next direct approach strafes by it.
                    s.strafe_sign = kTurns[taken].sign;
                    const float len = std::min(ul, 1.0f);
                    // Only a bot on a path turns its body as well, on top of the turn already made
                    // this tick. Otherwise it sidesteps with its eyes on the target.
                    if (steered) in.yaw = turn_towards(in.yaw, std::atan2(-tx, -tz), kTurnCombat_rad);
                    local_move(in, tx * len, tz * len, in.yaw);
                }
            }
        }
    }
}

// Step 6: the weapon's rules: brace a polearm, parry, kick a guard, or pick the next blow.
void AiView::ai_weapon_rules(ClientInputMsg& in, const CombatantState& T, float D, float cs, uint8_t arche) const {
    // Runs after all movement steps, so the forward value set here for polearms replaces theirs.
    // Requests go to the slot, while guard and crouch go into the input.
    const uint8_t E = static_cast<uint8_t>(effective_weapon(st));
    const uint8_t tph = sf::phase(T);
    bool bracing = false;
    if (E == kWeaponWarSpear || E == kWeaponHalberd) {
        if (D < 1.25f) in.move_forward = -0.95f;
        const float tv = std::sqrt(T.vel.x * T.vel.x + T.vel.z * T.vel.z);
        // Braces against a fast target in the spear's range. Only its speed counts, not whether it
        // is running this way. Bracing rules out both the parry and a new attack this tick.
        if (ph == sf::kPhaseIdle && tv > 4.2f && D >= 1.6f && D <= 4.8f && st.stamina > 25.0f) {
            in.buttons |= kButtonCrouch | kButtonGuard;
            bracing = true;
        }
    }
    // The tick test passes on five ticks in nine, shifted by slot, so bots do not answer every
    // blow at once.
    if (D < 2.6f && tph == sf::kPhaseRelease && ph == sf::kPhaseIdle && !bracing && (sim.tick + 7u * Su) % 9u <= 4u) {
        s.parry_request = 1;
        in.buttons |= kButtonGuard;
    }
    bool acted = false;
    if (D <= cs + 0.45f && ph == sf::kPhaseIdle && !bracing) {
        const bool axe = E == kWeaponBoardingAxe || E == kWeaponDaneAxe;
        // A raised guard is kicked instead of struck. Axes also kick a foe who is parrying, and
        // from slightly farther away.
        if ((tph == combat_phase::kShieldGuard || (axe && tph == combat_phase::kParryActive)) &&
            D < (axe ? 1.85f : 1.65f)) {
            s.kick_request = 1;
        } else {
            // Stands in for a die roll. As 31 leaves 1 modulo 10, j goes up by one each tick: slot
            // 2 at tick 5 gives 181 and so 1, and 2 a tick later. Which blow falls depends on the
            // tick the bot becomes free.
            const uint32_t j = (13u * Su + 31u * sim.tick) % 10u;
            bool feint = false;
            if (arche == 2) {
                // Over the ten values, archetype 2 picks attack 1 five times, attack 2 three times
                // and attack 5 twice; the branches below weight them differently.
                s.pending_attack = j <= 4 ? 1 : j <= 7 ? 2 : 5;
                feint = (sim.tick + Su) % 3u == 0u;
            } else if (arche >= 4 && arche <= 7) {
                s.pending_attack = j <= 2 ? 3 : j <= 5 ? 1 : j <= 7 ? 4 : 5;
            } else {
                s.pending_attack = j <= 3 ? 1 : j <= 5 ? 2 : j <= 7 ? 3 : 5;
                feint = (sim.tick + Su) % 6u == 0u;
            }
            // Written for every new blow, so a feint left over from an earlier one is cleared. The
            // flail never feints.
            s.planned_feint = feint && E != kWeaponMorningStarFlail ? 1 : 0;
        }
        acted = true;
    } else if (arche == 3 && ph == sf::kPhaseRelease && s.queued_attack == 0 && D <= cs + 0.7f &&
               ((sim.tick + Su) & 1u) == 0u) {
        // Archetype 3 chains blows while one is still in release: attack 1 is followed by 3,
        // anything else by 1. The test for an empty queue keeps a chosen follow-up from being
        // replaced.
        s.queued_attack = cf::attack_u8(st) == 1 ? 3 : 1;
        acted = true;
    }
    if (!acted && D > 5.0f && (sim.tick + 23u * Su) % 240u == 0u) s.war_cry_request = 1;
}

// Step 7: disarmed, it looks for a weapon on the ground unless a foe is near.
void AiView::ai_look_for_weapon(ClientInputMsg& in) const {
    if ((cf::status_flags(st) & cf::kStatusEmptyHanded) != 0) {
        in.buttons |= kButtonLoot;
        bool hold_back = false;
        // Only a bot with all its bones can be held back; one that is missing bones itself reaches
        // for the ground in any case.
        if (st.missing_bones == 0) {
            for (int i = 0; i < kCombatantSlotCount && !hold_back; ++i) {
                if (i == slot) continue;
                const ArenaSim::CombatantSlot& o = sim.slots[static_cast<size_t>(i)];
                if (o.active != 1 || sf::phase(o.state) == sf::kPhaseDead || o.state.missing_bones == 0) continue;
                // Combatants it can fight are passed over. What holds it back is one it cannot
                // engage, with bones missing, within 3.2 m.
                if (sim.can_combatants_engage(st, o.state)) continue;
                hold_back = dist3sq(o.state.pos, st.pos) <= 3.2f * 3.2f;
            }
        }
        if (!hold_back) s.interact_pressed = 1;
    }
}

}  // namespace

// The steps build one input, and each may overwrite the one before: facing, approach, obstacle
// fan, pull-back, then weapon rules. The early returns store the input themselves and skip all
// that follows.
void ArenaSim::ai_combat_step(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    const float S = static_cast<float>(slot);
    const uint32_t Su = static_cast<uint32_t>(slot);
    const float tk = static_cast<float>(tick);
    const bool hub = arena == ArenaId::GraveyardHub;
    const bool ferryman = sf::is_risen_ferryman(st);
    const bool tethered = s.fixed_respawn == 1;
    const bool neutral = s.disposition == 1;
    const Vec3 anchor = s.fixed_respawn_pos;

    // 1. Death throes.
    if ((cf::status_flags(st) & (1u << 5)) != 0) {
        // Edits the stored input in place, so buttons and other fields stay as they were last
        // tick. Spinning and flailing come before the peaceful check and go on in peaceful regions
        // too.
        s.last_input.yaw = wrap_angle(st.yaw + 0.14f);
        s.last_input.pitch = 0.35f * std::sin(0.2f * tk);
        s.last_input.move_right = 0.0f;
        s.last_input.move_forward = 0.8f;
        if (ph == sf::kPhaseIdle) s.pending_attack = (tick & 1u) != 0 ? 2 : 1;
        return;
    }
    // 2. Target choice.
    const bool hub_beat = hub && s.alife_monster == 0;
    // The braces fill the fields in the order they are declared. Five bools stand side by side, so
    // a swapped pair would still compile; change both places together.
    const AiView v{*this, slot, s, ph, S, Su, tk, hub, hub_beat, ferryman, tethered, neutral, anchor, st};
    const int target = v.choose_ai_target();
    ClientInputMsg in = standard_input(st.yaw);
    // 3. Peaceful regions: bots stand facing their yaw.
    if ((bots_aggressive & 1u) == 0) {
        s.last_input = in;
        return;
    }
    // 4. Places.
    const bool torch = is_in_pirates_cove_torch_ring(st.pos);
    const Vec3 C0 = torch ? Vec3{-59.0f, 0.0f, 31.5f} : Vec3{16.0f, 0.0f, 4.0f};
    const float R0 = torch ? 7.5f : 8.5f;
    // Outside the hub this value plays no part: both places that test it also require hub_beat.
    const float dC = hub ? planar_dist(st.pos, C0) : planar_dist(st.pos, Vec3{});
    const float dA = tethered ? planar_dist(st.pos, anchor) : 0.0f;
    // 5. The planned feint, 55 % into the windup.
    if (s.planned_feint == 1 && ph == sf::kPhaseWindup && st.phase_timer > 0.55f * st.phase_duration) {
        s.feint_request = 1;
        s.planned_feint = 0;
    }

    if (target < 0) {
        v.ai_patrol_without_target(in, C0, R0, dC, dA);
        s.last_input = in;
        return;
    }

    const CombatantSlot& ts = slots[static_cast<size_t>(target)];
    const CombatantState& T = ts.state;
    const float D = planar_dist(T.pos, st.pos);
    const bool struck_by_t = s.last_attacker_slot == target && s.last_attacker_age_s <= 8.0f;
    const uint8_t t_rise = sf::first_rise_stage(T);
    // Step 1: the ferryman escorts a rising human.
    if (tethered && ferryman && !sf::is_ai(T) && t_rise >= 1 && t_rise <= 3) {
        in.yaw = turn_towards(st.yaw, face(st.pos, T.pos), kTurnEscort_rad);
        // Follows only when provoked or struck, within 1.25 to 3.6 m; closer than 0.85 m it steps
        // back to give room.
        if ((s.ferryman_provoked != 0 || struck_by_t) && D > 1.25f && D <= 3.6f) {
            in.move_forward = 0.75f;
        } else if (D < 0.85f) {
            in.move_forward = -0.45f;
        }
        if (t_rise == 1 && D <= 1.85f && ph == sf::kPhaseIdle && tick % 90u == 15u) s.pending_attack = 1;
        s.last_input = in;
        return;
    }
    // Step 2: bots leave the wake sanctuary unless struck from it.
    if (hub && s.reclaim_any == 0 && !ferryman && !struck_by_t &&
        is_in_graveyard_wake_sanctuary(ArenaId::GraveyardHub, st.pos, 1.0f)) {
        // The vector from (-72, -24) to the bot; the yaw points along it, straight away from that
        // spot. Standing exactly on it there is no direction, so a fixed yaw is used.
        const float ax = st.pos.x + 72.0f, az = st.pos.z + 24.0f;
        in.yaw = ax * ax + az * az <= 0.0001f ? 3.14159265f : std::atan2(-ax, -az);
        in.move_forward = 0.9f;
        s.last_input = in;
        return;
    }
    // Step 3: facing.
    in.yaw = turn_towards(st.yaw, face(st.pos, T.pos), kTurnCombat_rad);
    in.pitch = (cf::status_flags(T) & cf::kStatusCrawling) != 0 ? kPitchCrawler_rad : kPitchCombat_rad;
    // Step 4: a bot the melee ring holds back circles its target instead of closing in.
    if (v.ai_hold_the_ring(in, T, D)) {
        s.last_input = in;
        return;
    }

    // Step 5: the approach.
    const float px = st.pos.x, pz = st.pos.z;
    // True beyond 15.4 m from the centre in the forest, or in this strip of the courtyard. Hugging
    // bots do not back away, and they strafe by their side of x = 0.
    const bool hug = (arena == ArenaId::ForestVoid && px * px + pz * pz > 237.16f) ||
                     (arena == ArenaId::TempleCourtyard && pz > 8.0f && std::fabs(px) < 5.4f);
    s.strafe_timer_s -= kRegionDt;
    if (s.strafe_timer_s <= 0.0f) {
        // The next interval runs from 0.45 to 0.90 s by tick and slot. Slot 3 at tick 100 gets
        // (100 + 51) % 10 = 1 and so 0.50 s. The side flips only when the second test passes, so
        // many intervals keep it.
        s.strafe_timer_s = 0.45f + 0.05f * static_cast<float>((tick + 17u * Su) % 10u);
        if ((tick + Su) % 5u == 0u) s.strafe_sign = -s.strafe_sign;
    }
    // A scale of 0.1 or less is taken as unset and read as 1; the clamp then bounds everything
    // derived from it.
    const float a = std::clamp(pose_fields::body_scale(st) > 0.1f ? pose_fields::body_scale(st) : 1.0f, 0.5f, 3.0f);
    const uint8_t arche = sf::mob_archetype(st);
    const float probe_r = (arche == 8 || arche == 9 ? 0.48f : 0.34f) * a;
    const float reach = effective_weapon_stats(st).reach;
    // Preferred distance: the scaled reach plus room for the body, which stops growing at scale
    // 1.35. A reach of 1.5 gives 2.22 m at scale 1 and about 3.97 m at scale 2.
    const float cs = reach * a + std::min(a, 1.35f) * 0.72f;
    const bool corridor = arena == ArenaId::DungeonWind && layout_active == 0 && std::fabs(pz) <= 5.1f &&
                          std::fabs(px) > 1.7f;
    const bool on_ship = st.parent_ship_id != 0;
    const ApproachProbe probe{*this, st, a, probe_r, on_ship};
    const bool steered = v.ai_approach(in, T, D, cs, hug, corridor, probe);
    // Step 9: the obstacle fan.
    v.ai_obstacle_fan(in, steered, probe);
    // Step 10: pull-back to the patrol ring or the tether.
    if (hub_beat && !tethered && dC > R0 - 1.2f && arena != ArenaId::OpenOcean) {
        const float d = planar_dist(C0, st.pos);
        local_move(in, (C0.x - px) / d, (C0.z - pz) / d, in.yaw);
    } else if (tethered && dA > 0.72f * s.leash_radius && dA > 0.0f) {
        local_move(in, (anchor.x - px) / dA, (anchor.z - pz) / dA, in.yaw);
    }

    // 6. Weapon rules.
    v.ai_weapon_rules(in, T, D, cs, arche);

    // 7. Disarmed: look for a weapon on the ground.
    v.ai_look_for_weapon(in);
    // 8. Store.
    s.last_input = in;
}

}  // namespace tw
