/*
 * Turns a world snapshot and an intent into one tick of player input by trying a ladder of
 * behaviours, where the first that claims the tick returns. Timers and the strafe direction
 * advance first, then come the states that suspend normal play, support work, target choice,
 * threat reaction, movement and attack. A StepView carries the per-step inputs down through
 * support_steps, engage and fight, while timers, the watched threat, the generator and the cached
 * level persist between steps. The order of random draws is part of the result, so adding,
 * removing or moving a draw changes later behaviour for the same seed.
 */
#include "shared/agents/reflex_brain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::agent {

namespace {

// Combatant flag bits the brain reads.
constexpr uint8_t kRbFlagGrounded = cf::kStatusGrounded;
constexpr uint8_t kRbFlagHandsEmpty = cf::kStatusEmptyHanded;
constexpr uint8_t kRbFlagCrawling = cf::kStatusCrawling;
constexpr uint8_t kRbFlagDoomed = 1u << 5;
constexpr uint8_t kRbFlagBot = cf::kStatusBot;
// Input buttons it writes.
constexpr uint16_t kRbSprint = kButtonSprint;
constexpr uint16_t kRbCrouch = kButtonCrouch;
constexpr uint16_t kRbJump = kButtonJump;
constexpr uint16_t kRbBlock = kButtonGuard;
constexpr uint16_t kRbPickUp = kButtonLoot;
// Turn rates, rad/s.
constexpr float kRbTurnMove = 4.101524f;
constexpr float kRbTurnReact = 4.1887903f;
constexpr float kRbTurnHold = 3.8397243f;
constexpr float kRbTurnEngage = 3.9269907f;
constexpr uint8_t kRbTrapLowBlade = 2;  // ducked under, not walked around
constexpr uint8_t kRbLooseBoneProp = 0;
// Bits 4 to 11 of missing_bones; an ally missing other bones only is not a graft candidate.
constexpr uint16_t kRbMaimedBones = 0x0FF0;
constexpr uint8_t kRbMenderOffhand = 4;

bool rb_phase_is(const CombatantState& c, CombatPhase p) { return c.phase == p; }
// Fighters in these two phases are passed over both as enemies and as allies to tend.
bool rb_out_of_fight(const CombatantState& c) {
    return c.phase == CombatPhase::Shattered || c.phase == CombatPhase::RisingFromGrave;
}
bool rb_is_bot(const CombatantState& c) { return (c.flags & kRbFlagBot) != 0; }

float rb_hdist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

uint32_t rb_xorshift(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    // Zero maps to itself under xorshift and would stick there, so a nonzero constant replaces it.
    const uint32_t y = x ^ (x << 5);
    return y == 0 ? 0x9E3779B9u : y;
}

// Turn the output's aim from the combatant's own yaw toward `to` at `rate`.
void rb_turn(ClientInputMsg& out, float y0, const Vec3& from, const Vec3& to, float rate, float dt) {
    // Yaw 0 faces -z and positive yaw turns toward -x, hence both negations. A target straight
    // along -x gives atan2(1, 0), a quarter turn.
    const float desired = atan2_f(-(to.x - from.x), -(to.z - from.z));
    const float lim = rate * dt;
    // Wrapping the difference picks the shorter way round, and the clamp limits the turn, for
    // example to 0.4 rad at 4 rad/s over 0.1 s. Starting from y0 and not from out.yaw means a
    // second turn in the same step replaces the first instead of adding to it.
    out.yaw = wrap_angle(y0 + std::clamp(wrap_angle(desired - y0), -lim, lim));
}

float rb_clamped_scale(const CombatantState& c) {
    // A rate of 0.1 or less, zero included, counts as unset and becomes 1, while 0.2 is taken as
    // real and raised to 0.5.
    const float s = c.pose_rate > 0.1f ? c.pose_rate : 1.0f;
    return std::clamp(s, 0.5f, 3.0f);
}

// Relies on the dungeon arenas being consecutive enumerators between these two.
bool rb_in_dungeon(ArenaId a) { return a >= ArenaId::DungeonEarth && a <= ArenaId::DungeonAether; }

}  // namespace

Vec3 combatant_world_approx(const WorldSnapshotMsg& snap, const CombatantState& c) {
    if (c.parent_ship_id != 0) {
        for (const ShipState& s : snap.ships) {
            if (s.ship_id != c.parent_ship_id) continue;
            const Quat q = Quat::from_yaw_pitch_roll(s.yaw, s.pitch, s.roll);
            return s.pos + q.rotate(c.pos);
        }
    }
    // Reached off ship, and also when the named ship is not in the snapshot; the deck position is
    // then returned unconverted.
    return c.pos;
}

bool is_ally(const CombatantState& a, const CombatantState& b, ArenaId arena, uint8_t team_override) {
    // A fighter is its own ally, which lets the support steps heal and aid the fighter itself.
    if (a.entity_id == b.entity_id) return true;
    // Covers two servants of one owner, and a servant with the player who owns it; the next line
    // is the mirror case, where a is the owner.
    if (a.owner_id != 0 && (b.owner_id == a.owner_id || (!rb_is_bot(b) && b.player_id == a.owner_id))) return true;
    if (!rb_is_bot(a) && a.player_id != 0 && b.owner_id == a.player_id) return true;
    // The override replaces a's team only; b is judged by the team in the snapshot. Team 0 means
    // no team and matches nobody.
    const uint8_t t = team_override != 0 ? team_override : a.team;
    if (t != 0 && t == b.team) return true;
    if (a.guild_id != 0 && a.guild_id == b.guild_id) return true;
    // Past this point the arena alone can make allies, and outside dungeons and the raid it does
    // not.
    if (!rb_in_dungeon(arena) && arena != ArenaId::RaidSanctum) return false;
    // Bots without an owner stay out of the arena alliance, so in a dungeon they remain enemies of
    // the players and of owned bots.
    if (rb_is_bot(a) && a.owner_id == 0) return false;
    if (rb_is_bot(b) && b.owner_id == 0) return false;
    // Equal guilds were accepted above, so in the raid this joins guildless fighters with each
    // other; a guild member and a guildless fighter stay opposed.
    if (arena == ArenaId::RaidSanctum) return a.guild_id == 0 && b.guild_id == 0;
    return true;
}

// Everything one step reads, and its two closures.
struct AgentReflexBrain::StepView {
    // Holds references into the arguments of step, so a view must not outlive that call.
    AgentReflexBrain& brain;
    const WorldSnapshotMsg& snap;
    const CombatantState& self;
    const AgentIntent& intent;
    float dt;
    const ProcgenLayout* level;
    uint8_t team_override;
    ArenaId arena;
    Vec3 P;
    // Set by fight once a waypoint steers the move, so that later distance keeping does not
    // overwrite it.
    bool navigated = false;

    // Target choice passes zone_test as true and threat watching passes false. In the graveyard
    // hub a fighter outside the listed areas is therefore not hunted, yet its blows can still be
    // parried.
    bool enemy(const CombatantState& c, bool zone_test) const {
        if (c.entity_id == self.entity_id || rb_out_of_fight(c)) return false;
        if (is_ally(self, c, arena, team_override)) return false;
        if (zone_test && arena == ArenaId::GraveyardHub)
            return is_in_graveyard_pit(c.pos) || (c.pos.x > -36.0f && c.pos.z < -42.0f);
        return true;
    }
    void turn(ClientInputMsg& out, const Vec3& to, float rate) const { rb_turn(out, self.yaw, P, to, rate, dt); }

    // Move toward a point: along the level's navigation graph when it is far.
    void move_toward(ClientInputMsg& out, const Vec3& point, bool sprint) const {
        Vec3 target = point;
        bool needs_jump = false;
        // Points within 2.8 on the ground and 1.25 in height are approached in a straight line, as
        // they are when the graph offers no waypoint.
        if (level != nullptr && (rb_hdist(point, P) > 2.8f || std::fabs(point.y - P.y) > 1.25f)) {
            Vec3 wp{};
            bool jump = false;
            if (level->find_next_nav_waypoint(P, point, (snap.region_flags & 1u) != 0, wp, jump)) {
                // Height is left alone because the steering below uses x and z only.
                target.x = wp.x;
                target.z = wp.z;
                needs_jump = jump;
            }
        }
        const float dx = target.x - P.x, dz = target.z - P.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Close enough counts as arrived, which also keeps the division by d away from zero.
        if (d <= 0.18f) return;
        turn(out, target, kRbTurnMove);
        float s = 0.0f, c = 0.0f;
        sincos_f(out.yaw, s, c);
        const float ux = dx / d, uz = dz / d;
        // Projects the world direction on the right axis (c, -s) and forward axis (-s, -c) of the
        // yaw just set, so the turn must come first. At yaw 0 a target along -z gives right 0 and
        // forward 1. The body can still be turning while the move already points at the target.
        out.move_right = ux * c - uz * s;
        out.move_forward = -ux * s - uz * c;
        // The distance here is to the waypoint when there is one, so sprinting stops near each
        // corner and not just at the goal.
        if (d > 3.2f && sprint) out.buttons |= kRbSprint;
        if (d < 1.9f && needs_jump && (self.flags & kRbFlagGrounded) != 0) out.buttons |= kRbJump;
    }

    // Duck low blades and sidestep other live traps at hand.
    void avoid_traps(ClientInputMsg& out) const {
        for (const TrapNet& t : snap.traps) {
            if (t.state != 0 || std::fabs(t.pos.y - P.y) > 1.8f) continue;
            const float dh = rb_hdist(t.pos, P);
            if (t.kind == kRbTrapLowBlade) {
                if (dh <= 2.4f) {
                    out.buttons |= kRbCrouch;
                    // Positive pitch looks up; this raises it to at least 42 degrees and keeps a
                    // higher aim.
                    out.pitch = std::max(out.pitch, 0.7330383f);
                }
                continue;
            }
            if (dh > 2.2f) continue;
            float s = 0.0f, c = 0.0f;
            sincos_f(out.yaw, s, c);
            // The position one unit along the planned move at full input, found by undoing the
            // projection in move_toward.
            const Vec3 next{P.x + c * out.move_right - s * out.move_forward, P.y,
                            P.z - s * out.move_right - c * out.move_forward};
            // A move that leads away from the trap, or standing still, does not shorten the
            // distance and is left unchanged.
            if (rb_hdist(next, t.pos) < dh) {
                out.move_right = brain.strafe_sign_ * 0.9f;
                // Backing away is kept; only the forward part is dropped.
                if (out.move_forward > 0.0f) out.move_forward = 0.0f;
            }
        }
    }
};

AgentReflexBrain::AgentReflexBrain(const AgentReflexConfig& config) : config_(config) {
    // Unsigned arithmetic wraps, so any nonzero seed is valid; it is scrambled before its first
    // use as state.
    const uint32_t s = config_.seed != 0 ? config_.seed * 747796405u - 1403630843u : 0xCAFE1234u;
    rng_state_ = rb_xorshift(s);
    // Uses the fresh state without advancing it, so the first next_rng call still starts from this
    // value.
    reaction_delay_s_ = reaction_window_from(rng_state_);
}

uint32_t AgentReflexBrain::next_rng() {
    rng_state_ = rb_xorshift(rng_state_);
    return rng_state_;
}

float AgentReflexBrain::reaction_window_from(uint32_t r) const {
    const float lo = std::clamp(config_.reaction_min_s, 0.1f, 0.4f);
    const float hi = std::clamp(config_.reaction_max_s, 0.1f, 0.45f);
    const float u = static_cast<float>(r & 0xFFFFu) / 65535.0f;
    // The low 16 bits pick a point in the window: with the default 0.18 to 0.26, 0 gives 0.18 and
    // 0xFFFF gives 0.26. If the maximum lies below the minimum, the window shrinks to the minimum.
    return lo + u * (std::max(hi, lo) - lo);
}

float AgentReflexBrain::next_reaction_window() { return reaction_window_from(next_rng()); }

const ProcgenLayout* AgentReflexBrain::level_for(const WorldSnapshotMsg& snap, const ProcgenLayout* layout) {
    // A layout from the caller wins and leaves the cache untouched.
    if (layout != nullptr) return layout;
    const ProcgenDesc& d = snap.procgen;
    if (d.kind == 0 || d.seed == 0) return nullptr;
    // Generation runs only when the description differs from the cached one. The returned pointer
    // refers to the member, so a later regeneration changes what it points to.
    if (!layout_cached_ || !(d == layout_desc_)) {
        layout_desc_ = d;
        layout_ = generate_procgen_layout(d);
        layout_cached_ = true;
    }
    return &layout_;
}

ClientInputMsg AgentReflexBrain::step(const WorldSnapshotMsg& snap, uint64_t self_id, const AgentIntent& intent,
                                      float dt, const ProcgenLayout* layout, uint8_t team_override, ArenaId arena) {
    // 1. Count, clamp the time step, cool down.
    ++step_count_;
    // Bounds both ends: a step of 0 still advances the timers by 1/120 s, and a one second stall
    // counts as 0.1 s.
    dt = std::clamp(dt, 1.0f / 120.0f, 0.1f);
    attack_cooldown_s_ = std::max(attack_cooldown_s_ - dt, 0.0f);
    aid_cooldown_s_ = std::max(aid_cooldown_s_ - dt, 0.0f);
    block_hold_s_ = std::max(block_hold_s_ - dt, 0.0f);
    // 2. The strafe direction.
    strafe_timer_s_ -= dt;
    if (strafe_timer_s_ <= 0.0f) {
        // The next decision falls 0.45 to 0.87 s away, and one decision in four flips the side.
        // These draws happen before the fighter is looked up, so the generator moves on even when
        // it is absent.
        strafe_timer_s_ = static_cast<float>(next_rng() & 7u) * 0.06f + 0.45f;
        if ((next_rng() & 3u) == 0) strafe_sign_ = -strafe_sign_;
    }
    // 3. The output and the combatant.
    ClientInputMsg out{};
    out.region_id = snap.region_id;
    const CombatantState* me = nullptr;
    for (const CombatantState& c : snap.combatants) {
        if (c.entity_id == self_id) {
            me = &c;
            break;
        }
    }
    // An absent fighter yields a neutral input that carries just the region.
    if (me == nullptr) return out;
    const CombatantState& self = *me;
    // Starting from the current facing makes "no decision" mean "do not turn".
    out.yaw = self.yaw;
    out.pitch = self.pitch;
    // 4. The fallen forget their threat.
    if (rb_phase_is(self, CombatPhase::Shattered)) {
        threat_id_ = 0;
        threat_time_s_ = 0.0f;
        return out;
    }
    // 5-7. Level, arena, position.
    const ProcgenLayout* level = level_for(snap, layout);
    if (arena == kAgentArenaFromSnapshot) {
        constexpr ArenaId kByKind[5] = {ArenaId::DungeonEarth, ArenaId::DungeonEarth, ArenaId::BiomeIsland,
                                        ArenaId::RaidSanctum, ArenaId::GuildFortress};
        const uint8_t k = snap.procgen.kind;
        // Kinds 1 to 5 index the table at k - 1, so kind 3 gives BiomeIsland; any other kind falls
        // back on the region.
        arena = k >= 1 && k <= 5 ? kByKind[k - 1] : snap.region_id == 1 ? ArenaId::GraveyardHub : ArenaId::TempleCourtyard;
    }
    StepView v{*this, snap, self, intent, dt, level, team_override, arena, combatant_world_approx(snap, self)};
    // 8. Rising from the grave: walk out once clear of it.
    if (rb_phase_is(self, CombatPhase::RisingFromGrave)) {
        // The phase is read as signed, so stored values of 128 and above are negative and keep the
        // fighter still.
        if (self.phase_timer >= 0.85f && static_cast<int8_t>(self.boss_phase) >= 0) out.move_forward = 1.0f;
        return out;
    }
    // 9. Doomed: stagger round and flail.
    if ((self.flags & kRbFlagDoomed) != 0) {
        // A fixed angle per step, independent of dt; a full circle takes about 45 steps.
        out.yaw = wrap_angle(self.yaw + 0.14f);
        out.move_forward = 0.85f;
        if (rb_phase_is(self, CombatPhase::Ready))
            out.attack = (step_count_ & 1u) != 0 ? kAgentAttackAltSlash : kAgentAttackSlash;
        return out;
    }
    // 10. Empty hands: pick something up.
    if ((self.flags & kRbFlagHandsEmpty) != 0) out.buttons |= kRbPickUp;
    // 11-12. Support fighters first tend their allies.
    const WeaponStats& row = effective_weapon_stats(self);
    const bool support = config_.role == AgentRole::BoneMender || effective_offhand(self) == kRbMenderOffhand ||
                         row.ward_focus != 0;
    // A true result means the tick is used up. On false the output is unchanged and the fighter
    // goes on to combat.
    if (support && support_steps(v, out)) return out;
    // 13. The enemy to fight.
    int enemy = -1;
    float best = 0.0f;
    for (size_t i = 0; i < snap.combatants.size(); ++i) {
        const CombatantState& c = snap.combatants[i];
        if (!v.enemy(c, true)) continue;
        float score = length_sq(combatant_world_approx(snap, c) - v.P);
        if (intent.target_id != 0 && c.entity_id == intent.target_id) {
            // Scores are squared distances, so the wanted target seems about 4.5 times nearer. At
            // 20 units it scores 400 * 0.05 = 20, beating a stranger at 5 units (25) but not one
            // at 4 (16).
            score *= 0.05f;
        } else if (!intent.target_name.empty() &&
                   std::string_view(c.name, strnlen(c.name, sizeof c.name)) == intent.target_name) {
            score *= 0.15f;
        }
        // The strict comparison keeps the earlier combatant on a tie; enemy stays -1 when nobody
        // qualifies.
        if (enemy < 0 || score < best) {
            enemy = static_cast<int>(i);
            best = score;
        }
    }
    engage(v, out, enemy);
    return out;
}

bool AgentReflexBrain::support_steps(StepView& v, ClientInputMsg& out) {
    const CombatantState& self = v.self;
    const AgentIntent& intent = v.intent;
    // The mending goal heals anyone below 99.5 and overrides rationing; otherwise the limit is 52
    // when rationing dust and 74 when not.
    const bool mend_goal = intent.goal == AgentGoal::MendAndGraft;
    // 1-2. The maimed ally to graft and the ally to heal.
    const float threshold = mend_goal ? 99.5f : intent.ration_dust ? 52.0f : 74.0f;
    const CombatantState* maimed = nullptr;
    const CombatantState* heal = nullptr;
    // Under the mending goal the ally named by the intent wins outright and ends that search.
    // Without it, the nearest maimed ally and the most hurt ally are chosen.
    bool maimed_locked = false, heal_locked = false;
    float maimed_d = 0.0f;
    Vec3 maimed_pos{}, heal_pos{};
    for (const CombatantState& c : v.snap.combatants) {
        if (rb_out_of_fight(c) || !is_ally(self, c, v.arena, v.team_override)) continue;
        const Vec3 q = combatant_world_approx(v.snap, c);
        const float d = length_sq(q - v.P);
        const bool graft_target = mend_goal && intent.target_id != 0 && c.entity_id == intent.target_id;
        if ((c.missing_bones & kRbMaimedBones) != 0 && !maimed_locked) {
            if (graft_target) {
                maimed = &c;
                maimed_pos = q;
                maimed_locked = true;
            } else if (maimed == nullptr || d < maimed_d) {
                maimed = &c;
                maimed_pos = q;
                maimed_d = d;
            }
        }
        if (heal_locked) continue;
        if (graft_target && c.hp < 100.0f) {
            heal = &c;
            heal_pos = q;
            heal_locked = true;
        } else if (c.hp < threshold && d <= 324.0f && (heal == nullptr || c.hp < heal->hp)) {
            heal = &c;
            heal_pos = q;
        }
    }
    // 3. A maimed ally with a loose bone near it: fetch the bone and graft it.
    if (maimed != nullptr) {
        const LoosePropNet* bone = nullptr;
        float bone_d = 0.0f;
        for (const LoosePropNet& p : v.snap.loose_props) {
            if (p.kind != kRbLooseBoneProp) continue;
            const float d = length_sq(p.pos - maimed_pos);
            // The range is measured from the maimed ally, not from the fighter: the nearest bone
            // within 18 units of the ally.
            if (d <= 324.0f && (bone == nullptr || d < bone_d)) {
                bone = &p;
                bone_d = d;
            }
        }
        if (bone != nullptr) {
            const float b = length(bone->pos - v.P), m = length(maimed_pos - v.P);
            // Grafting needs the bone and the ally in reach at the same moment.
            if (b <= 2.45f && m <= 2.65f) {
                out.interact = 1;
            } else {
                // The bone comes first, until it is within 2.2; that is tighter than the 2.45
                // needed to graft, leaving some slack while closing on the ally.
                v.move_toward(out, b > 2.2f ? bone->pos : maimed_pos, true);
            }
            return true;
        }
    }
    // 4. An ally to heal.
    const bool idle = rb_phase_is(self, CombatPhase::Ready);
    bool aid_check = idle && self.stamina >= 22.0f;
    if (heal != nullptr) {
        const float h = length(heal_pos - v.P);
        // Mending is already under way, so just stay close; returning true keeps combat from
        // taking over the tick.
        if (rb_phase_is(self, CombatPhase::RibWiring)) {
            if (h > 2.0f) v.move_toward(out, heal_pos, false);
            return true;
        }
        const uint8_t dust = cf::mend_charges(self);
        // Rationing holds back the last charge unless the ally is below 40 hp: with one charge
        // left, 35 hp is healed and 50 hp is not.
        if (dust > (intent.ration_dust ? 1 : 0) || (dust != 0 && heal->hp < 40.0f)) {
            if (!idle) return false;
            if (h <= 2.9f) {
                out.weapon_action = kAgentSpecialSecond;
                return true;
            }
            // Without the mending goal an ally more than 10 units off is not chased. Being idle
            // was established above, so stamina alone decides whether aid is tried.
            if (h > 10.0f && !mend_goal) {
                aid_check = self.stamina >= 22.0f;
            } else {
                v.move_toward(out, heal_pos, true);
                return true;
            }
        }
    }
    // 5. The aid of a near ally.
    if (!aid_check || aid_cooldown_s_ > 0.0f) return false;
    for (const CombatantState& c : v.snap.combatants) {
        if (rb_out_of_fight(c) || !is_ally(self, c, v.arena, v.team_override)) continue;
        // The square of 4.2 units. The fighter itself passes too, at distance 0, and the first
        // match in snapshot order triggers the aid.
        if (length_sq(combatant_world_approx(v.snap, c) - v.P) > 17.639997f) continue;
        if (c.hp < 85.0f || c.ward_points < 8.0f) {
            out.weapon_action = kAgentSpecialFirst;
            aid_cooldown_s_ = 4.5f;
            return true;
        }
    }
    return false;
}

void AgentReflexBrain::engage(StepView& v, ClientInputMsg& out, int enemy) {
    const CombatantState& self = v.self;
    const AgentIntent& intent = v.intent;
    const WorldSnapshotMsg& snap = v.snap;
    const bool idle = rb_phase_is(self, CombatPhase::Ready);
    // 14-16. The threat being watched: a near wind-up, else an incoming missile.
    const CombatantState* melee = nullptr;
    float melee_d = 0.0f;
    for (const CombatantState& c : snap.combatants) {
        if (!v.enemy(c, false)) continue;
        // Channelling is watched as well but does not by itself make a parry due. Its reaction
        // delay can thus have run out by the time the release comes.
        if (!rb_phase_is(c, CombatPhase::Windup) && !rb_phase_is(c, CombatPhase::Release) &&
            !rb_phase_is(c, CombatPhase::ChannellingAether))
            continue;
        const float d = length(combatant_world_approx(snap, c) - v.P);
        if (d < 3.2f && (melee == nullptr || d < melee_d)) {
            melee = &c;
            melee_d = d;
        }
    }
    const ProjectileNet* missile = nullptr;
    for (const ProjectileNet& p : snap.projectiles) {
        // Missiles are told apart by owner id alone, so those fired by anyone else count.
        if (p.owner_id == self.entity_id) continue;
        // From the missile to a point 1.15 above the fighter's position.
        const Vec3 w = v.P + Vec3{0.0f, 1.15f, 0.0f} - p.pos;
        const float L = length(w);
        if (!(L > 0.1f && L <= 5.2f)) continue;
        const float vl = length(p.vel);
        // A missile at rest gets 0 and is ignored. The 0.65 limit accepts headings within about 49
        // degrees of the body, and the first such missile is taken, not the nearest.
        const float cosine = vl < 1e-6f ? 0.0f : dot(w, p.vel) / (L * vl);
        if (cosine >= 0.65f) {
            missile = &p;
            break;
        }
    }
    // A melee threat takes precedence over a missile as the one being timed.
    const uint64_t tid = melee != nullptr ? melee->entity_id : missile != nullptr ? missile->id : 0;
    if (melee == nullptr && missile == nullptr) {
        threat_id_ = 0;
        threat_time_s_ = 0.0f;
    } else if (tid == threat_id_) {
        // With a delay of 0.22 s and 60 steps a second, the reaction is ready 14 steps after the
        // threat is first seen; a change of threat starts the wait again.
        threat_time_s_ += v.dt;
    } else {
        threat_id_ = tid;
        threat_time_s_ = 0.0f;
        reaction_delay_s_ = next_reaction_window();
    }
    // 17. React: face the threat, then parry and raise the guard.
    if ((melee != nullptr || missile != nullptr) && threat_time_s_ >= reaction_delay_s_) {
        // A wind-up becomes due at 55 percent of its length, so an early reaction waits until the
        // blow is close.
        const bool melee_due = melee != nullptr && (rb_phase_is(*melee, CombatPhase::Release) ||
                                                    (rb_phase_is(*melee, CombatPhase::Windup) &&
                                                     melee->phase_timer >= 0.55f * melee->phase_duration));
        if (missile != nullptr || melee_due) {
            v.turn(out, melee != nullptr ? combatant_world_approx(snap, *melee) : missile->pos, kRbTurnReact);
            // A cautious fighter with stamina to spare also parries out of its own wind-up. In
            // other phases the code falls through, and a later turn may replace the one made here.
            if (idle || (rb_phase_is(self, CombatPhase::Windup) && intent.caution >= 0.3f && self.stamina > 20.0f)) {
                out.parry = 1;
                out.buttons |= kRbBlock;
                block_hold_s_ = 0.25f;
                // Restarting the timer with a new delay stops the same threat from being parried
                // on every step.
                threat_time_s_ = 0.0f;
                reaction_delay_s_ = next_reaction_window();
                return;
            }
        }
    }
    // 18. Keep the shield up a moment after a parry.
    const bool live_shield = combatant_has_live_shield(self);
    if (block_hold_s_ > 0.0f && live_shield) out.buttons |= kRbBlock;
    const WeaponStats& row = effective_weapon_stats(self);
    const float scale = rb_clamped_scale(self);
    // Without an enemy, Q and h are zero placeholders, so test the index before relying on them.
    const Vec3 Q = enemy >= 0 ? combatant_world_approx(snap, snap.combatants[static_cast<size_t>(enemy)]) : Vec3{};
    const float h = enemy >= 0 ? rb_hdist(Q, v.P) : 0.0f;
    // 19. Hold a point: shield up, strike what comes within reach.
    if (intent.goal == AgentGoal::HoldChoke && intent.has_position) {
        if (rb_hdist(intent.position, v.P) > 1.35f) {
            v.move_toward(out, intent.position, true);
            return;
        }
        if (live_shield && idle) out.buttons |= kRbBlock;
        if (enemy < 0) return;
        v.turn(out, Q, kRbTurnHold);
        const float reach = row.reach * scale + 0.65f;
        // The step counter, not the generator, picks the blow: a stab on every third count, an
        // overhead otherwise.
        if (h <= reach && idle) out.attack = step_count_ % 3u == 0 ? kAgentAttackStab : kAgentAttackOverhead;
        return;
    }
    // 20. Nothing to fight (or an escort drifting too far): go to the point.
    const bool far_escort = intent.goal == AgentGoal::EscortParty && intent.has_position &&
                            rb_hdist(intent.position, v.P) > 6.5f && h > 4.5f;
    // An escort breaks off only when it is more than 6.5 from its point and the enemy is more than
    // 4.5 away, so a close enemy is still fought.
    if (enemy < 0 || far_escort) {
        if (intent.has_position && rb_hdist(intent.position, v.P) > 2.2f) {
            v.move_toward(out, intent.position, true);
        } else if (v.arena == ArenaId::GraveyardHub && !is_in_graveyard_pit(v.P) &&
                   intent.goal != AgentGoal::BuyGraveyardMats) {
            v.move_toward(out, Vec3{0.0f, -2.0f, 0.0f}, false);
        }
        v.avoid_traps(out);
        return;
    }
    fight(v, out, snap.combatants[static_cast<size_t>(enemy)], Q, h);
}

void AgentReflexBrain::fight(StepView& v, ClientInputMsg& out, const CombatantState& E, const Vec3& Q, float h) {
    const CombatantState& self = v.self;
    const bool idle = rb_phase_is(self, CombatPhase::Ready);
    // 21. Face and aim at the enemy.
    v.turn(out, Q, kRbTurnEngage);
    // Crawlers get a fixed aim 38 degrees down. For others the distance is floored at 0.5 to keep
    // the angle from jumping at close quarters, and the result stays within 55 degrees.
    out.pitch = (E.flags & kRbFlagCrawling) != 0
                    ? -0.66322512f
                    : std::clamp(atan2_f(Q.y - v.P.y, std::max(h, 0.5f)) - 0.04f, -0.9599311f, 0.9599311f);
    // 22. The planned feint.
    if (combo_pending_ && rb_phase_is(self, CombatPhase::Windup) && self.phase_timer >= 0.52f * self.phase_duration) {
        out.feint = 1;
        combo_pending_ = false;
        return;
    }
    // 23. Far or on another level: follow the navigation graph.
    if (v.level != nullptr && (h > 3.2f || std::fabs(Q.y - v.P.y) > 1.25f)) {
        Vec3 wp{};
        bool jump = false;
        if (v.level->find_next_nav_waypoint(v.P, Q, (v.snap.region_flags & 1u) != 0, wp, jump)) {
            // This turns toward the waypoint and so replaces the facing set above, while the pitch
            // stays on the enemy.
            v.move_toward(out, wp, h > 3.5f);
            v.navigated = true;
        }
    }
    // 24. Casters keep range and cast.
    const WeaponStats& row = effective_weapon_stats(self);
    const bool caster = config_.role == AgentRole::Battlemage || row.spell_focus != 0;
    if (caster) {
        // Tried on every 180th step only, which spaces the attempts while the wanted element is
        // not yet active.
        if ((v.intent.element & 3u) != self.spell_element && idle && step_count_ % 180u == 0) {
            out.weapon_action = kAgentSpecialCycleElement;
            return;
        }
        if (!v.navigated) {
            // Between 4.2 and 7.8 units a caster neither advances nor retreats and just strafes.
            if (h > 7.8f) {
                out.move_forward = 1.0f;
                if (h > 10.5f) out.buttons |= kRbSprint;
            } else if (h < 4.2f) {
                out.move_forward = -0.75f;
            }
            out.move_right = strafe_sign_ * 0.6f;
        }
        if (idle && attack_cooldown_s_ <= 0.0f && self.stamina >= 26.0f && h <= 13.5f) {
            // At close range elements 0 and 3 use the second special, with the longer cooldown;
            // other cases use the first. A caster that cannot cast goes on and may strike with its
            // weapon.
            if (h < 3.6f && (self.spell_element == 0 || self.spell_element == 3)) {
                out.weapon_action = kAgentSpecialSecond;
                attack_cooldown_s_ = 2.6f;
            } else {
                out.weapon_action = kAgentSpecialFirst;
                attack_cooldown_s_ = 1.45f;
            }
            return;
        }
    }
    // 25-26. The preferred distance, kept with a sideways drift.
    const float s = rb_clamped_scale(self);
    // With reach 2, scale 1, haft fraction 0.5 and no caution this is 2 * 0.82 + 0.62 = 2.26; full
    // caution adds 0.25. The body share stops growing at scale 1.3.
    const float D = row.reach * s * (0.68f + 0.28f * row.haft_fraction) + std::min(s, 1.3f) * 0.62f +
                    v.intent.caution * 0.25f;
    if (!caster && !v.navigated) {
        // For a distance of 2.26 the fighter advances beyond 2.68, retreats inside 1.86 and only
        // drifts between. The advance ends within the D + 0.48 strike range below, so it does not
        // stop short of a blow.
        if (h > D + 0.42f) {
            out.move_forward = 1.0f;
            if (h > 4.2f) out.buttons |= kRbSprint;
        } else if (h < D - 0.4f) {
            out.move_forward = -0.68f;
        }
        out.move_right = strafe_sign_ * 0.55f;
    }
    // 27-28. Traps, and no step off the floor.
    v.avoid_traps(out);
    if (!v.navigated && v.level != nullptr) {
        float sn = 0.0f, c = 0.0f;
        sincos_f(out.yaw, sn, c);
        // Probes the floor 1.15 units along the move, after trap avoidance because that may have
        // changed it.
        const float px = v.P.x + 1.15f * (c * out.move_right - sn * out.move_forward);
        const float pz = v.P.z + 1.15f * (-sn * out.move_right - c * out.move_forward);
        if (!v.level->is_point_over_walkable(px, v.P.y, pz, 0.12f)) {
            out.move_right = 0.0f;
            // Sideways and backward motion is cancelled, but an advance toward the enemy is kept.
            out.move_forward = std::max(out.move_forward, 0.0f);
        }
    }
    // 29. In reach: kick a raised shield, else pick a blow (and maybe a feint).
    if (idle && h <= D + 0.48f) {
        if (h < 1.65f && rb_phase_is(E, CombatPhase::ShieldGuard)) {
            out.kick = 1;
            return;
        }
        // Out of ten: slash 3, alternate slash 2, overhead 3, stab 2.
        const uint32_t r = next_rng() % 10u;
        out.attack = r <= 2   ? kAgentAttackSlash
                     : r <= 4 ? kAgentAttackAltSlash
                     : r <= 7 ? kAgentAttackOverhead
                              : kAgentAttackStab;
        // The draw is made whatever the stamina, so each blow picked here uses exactly two draws.
        // One in six plans a feint, given more than 35 stamina.
        combo_pending_ = next_rng() % 6u == 0 ? self.stamina > 35.0f : false;
        return;
    }
    // 30. Chain a blow onto a release.
    if (rb_phase_is(self, CombatPhase::Release) && h <= D + 0.65f && self.stamina > 24.0f) {
        // Drawn again on each step of the release that meets the condition, so a longer release
        // gives more chances to chain. A slash leads to an overhead and anything else to a slash.
        if (next_rng() % 3u == 0)
            out.attack = self.attack_kind == AttackKind::Slash ? kAgentAttackOverhead : kAgentAttackSlash;
    }
}

}  // namespace tw::agent
