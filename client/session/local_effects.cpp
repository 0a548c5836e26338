/*
 * Turns input-tick events into immediate local feedback: predicted shots, sound cues, haptic
 * pulses and a ring of recorded inputs. A discharge becomes a launch line, and a predicted shot
 * then lives in a caller-owned list that is stepped at a fixed tick until it expires or a matching
 * server projectile replaces it. Local sounds run on countdown timers that push cues into a
 * bounded queue, which is emptied on draining. The state lives in structs and lists the caller
 * passes in or calls methods on, so results depend on calling the steps once per tick and in
 * order.
 */
#include "client/session/local_effects.h"

#include <algorithm>
#include <cmath>

#include "client/session/net_telemetry_json.h"
#include "shared/character/locomotion_prediction.h"
#include "shared/martial/bow_driver.h"

namespace tw {

namespace {


// Sling whirl: a cue every 2.5/7 s while the sling spins.
constexpr float kWhirlPeriodS = 2.5f / 7.0f;
constexpr float kWhirlVolume = 0.38f, kWhirlPitch = 1.32f, kWhirlGain = 0.58f;
// Grapple line: the creak from 1.8 m/s of line speed, fuller up to 18.5 m/s.
constexpr float kCreakFromMps = 1.8f, kCreakSpanMps = 16.7f;
// At full line speed the creak repeats every 0.44 - 0.29 = 0.15 s, with volume 0.64 and pitch
// 1.44.
constexpr float kCreakPeriodS = 0.44f, kCreakPeriodFallS = 0.29f;
constexpr float kCreakVolume = 0.16f, kCreakVolumeRise = 0.48f;
constexpr float kCreakPitch = 0.82f, kCreakPitchRise = 0.62f, kCreakGain = 0.65f;
constexpr float kHissFromFriction = 0.05f, kHissPeriodS = 0.11f, kHissGain = 0.6f;
constexpr float kLowpassHz = 14000.0f;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// A bow that ran without firing does not block the sling branch. When neither fired, the defaults
// remain (speed is still 34), so test fired before using the other fields.
ShotDischarge shot_from_ranged_step(const martial::RangedStepResult& r) {
    ShotDischarge d;
    if (r.bow_ran != 0 && r.bow.fired != 0) {
        const martial::BowShotDischarge& b = r.bow;
        d.fired = true;
        d.element = b.projectile_kind;
        d.flags = b.arrow_flags;
        d.speed = b.speed;
        d.wind_coupling = b.drag;
        d.spin = b.radius;
        d.yaw_offset = b.sway_yaw;
        d.pitch_offset = b.sway_pitch;
        d.explicit_launch = b.hand_aimed != 0;
        d.launch_dir = b.hand_dir;
        d.launch_point = b.hand_origin;
    } else if (r.sling_ran != 0 && r.sling.fired != 0) {
        const martial::SlingThrowDischarge& s = r.sling;
        d.fired = true;
        d.element = s.projectile_kind;
        d.flags = s.shot_flags;
        d.speed = s.speed;
        d.wind_coupling = s.drag;
        d.spin = s.radius;
        d.yaw_offset = s.yaw_offset;
        d.pitch_offset = s.pitch_offset;
        d.explicit_launch = s.hand_thrown != 0;
        d.launch_dir = s.hand_velocity;
        d.launch_point = s.hand_origin;
    }
    return d;
}

void shot_launch_line(const ShotDischarge& d, const Vec3& pos, float yaw, float pitch, float body_scale, bool warbow,
                      Vec3& start, Vec3& dir) {
    // An explicit launch ignores pos, yaw, pitch, body_scale and the sway offsets; the discharge
    // already carries its own point and direction.
    if (d.explicit_launch) {
        dir = normalize_or_zero(d.launch_dir);
        start = d.launch_point + dir * kHandShotStartM;
        return;
    }
    const float full_draw_s = warbow ? martial::kWarbowFullDrawS : martial::kShortbowFullDrawS;
    const martial::BowSightFrame f = martial::compute_bow_sight_frame(pos, yaw + d.yaw_offset, pitch + d.pitch_offset,
                                                                      body_scale, warbow, full_draw_s, false, 0.0f);
    const Vec3 line = f.tip - f.nock;
    // A sight line too short to give a direction yields a zero one, which leaves the start exactly
    // at the nock.
    dir = length(line) < kDirectionEpsilonM ? Vec3{} : normalize_or_zero(line);
    start = f.nock + dir * (kShotStartAlongArrow * f.arrow_length);
}

void add_predicted_projectile(std::vector<ClientPredictedProjectile>& list, const ClientPredictedProjectile& p) {
    // Shots are appended, so the front is the oldest. Keep that order: reconciliation takes the
    // first match and therefore prefers the earliest shot.
    if (list.size() >= kMaxPredictedProjectiles) list.erase(list.begin());
    list.push_back(p);
}

void remember_own_projectile(std::vector<uint64_t>& ids, uint64_t id) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return;
    if (ids.size() >= kMaxKnownOwnProjectiles) ids.erase(ids.begin());
    ids.push_back(id);
}

bool reconcile_predicted_projectile(std::vector<ClientPredictedProjectile>& predicted, std::vector<uint64_t>& known,
                                    const ProjectileNet& server, uint64_t local_entity, float* taken_over_age_s) {
    if (server.owner_id != local_entity || local_entity == 0) return false;
    if (server.kind < kShotKindFirstArrow || server.kind > kShotKindLastArrow) return false;
    // A server projectile shows up in many snapshots; without this test its later appearances
    // would each consume another predicted shot.
    if (std::find(known.begin(), known.end(), server.id) != known.end()) return false;
    // A nearly motionless server shot has no usable direction, so straight down stands in for it.
    const Vec3 d = length_sq(server.vel) > kShotDirectionMinSq ? server.vel.normalized() : Vec3{0.0f, -1.0f, 0.0f};
    for (auto it = predicted.begin(); it != predicted.end(); ++it) {
        if (it->element != server.kind) continue;
        // A slow predicted shot borrows the server's direction, making the dot product about 1, so
        // the age limit alone decides for it.
        const Vec3 dp = length_sq(it->vel) > kShotDirectionMinSq ? it->vel.normalized() : d;
        const bool near = length_sq(it->pos - server.pos) <= kPredictedMatchDistanceSq;
        // A shot within range matches at any age. Farther away it must be both young and aligned:
        // at 8 m, an age of 0.3 s and a dot of 0.8 match, while 0.6 s does not.
        if (!near && !(it->age_s <= kPredictedMatchMaxAgeS && dot(d, dp) >= kPredictedMatchMinDot)) continue;
        if (known.size() >= kMaxKnownOwnProjectiles) known.erase(known.begin());
        known.push_back(server.id);
        // The age has to be read before the erase below, which invalidates the iterator.
        if (taken_over_age_s != nullptr) *taken_over_age_s = it->age_s;
        predicted.erase(it);
        return true;
    }
    return false;
}

ProjectileNet predicted_projectile_record(const ClientPredictedProjectile& p, float leftover_s) {
    ProjectileNet r;
    r.id = p.id;
    r.owner_id = p.owner;
    r.kind = p.element;   // the shot's projectile kind
    r.element = p.kind;   // 2 lights a fire-arrow
    r.flags = p.flags;
    // The clamp keeps the drawn shot within one tick of its simulated place, and a non-finite
    // leftover draws it unmoved. The list entry itself is not changed.
    const float t = std::isfinite(leftover_s) ? clampf(leftover_s, 0.0f, kPredictDt) : 0.0f;
    r.pos = p.pos + p.vel * t;
    r.vel = p.vel;
    return r;
}

void step_predicted_projectiles(std::vector<ClientPredictedProjectile>& list, bool arena_has_wind, const Vec3& wind) {
    // Survivors are compacted in place: kept never passes i, so no unread shot is overwritten and
    // their order holds.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        ClientPredictedProjectile p = list[i];
        p.age_s += kPredictDt;
        p.lifetime_s -= kPredictDt;
        // Written as a negated comparison so that a NaN lifetime also expires.
        if (!(p.lifetime_s > 0.0f)) continue;
        p.vel.y -= kShotGravityStep;
        if (p.wind_coupling > 0.0f && arena_has_wind) {
            // Horizontal velocity closes a fraction of its gap to the wind. With coupling 0.055, a
            // 10 m/s wind and a still shot, one tick adds 0.055 * 10 / 60, about 0.009 m/s.
            p.vel.x += p.wind_coupling * (wind.x - p.vel.x) / 60.0f;
            p.vel.z += p.wind_coupling * (wind.z - p.vel.z) / 60.0f;
        }
        // Position uses the velocity already changed by gravity and wind in this tick; swapping
        // the order would alter the path.
        p.pos = p.pos + p.vel / 60.0f;
        list[kept++] = p;
    }
    list.resize(kept);
}

void SoundCueQueue::push(const SoundCue& c) {
    // A full queue refuses the newest cue and keeps the older ones, unlike the projectile lists.
    if (count >= cues.size()) {
        ++dropped;
        return;
    }
    cues[count++] = c;
}

size_t drain_sound_cues(SoundCueQueue& q, SoundCue* out, size_t max) {
    // A null out copies nothing, yet the queue is still emptied. Cues lost that way are not added
    // to dropped.
    const size_t n = std::min(q.count, out == nullptr ? size_t{0} : max);
    std::copy(q.cues.begin(), q.cues.begin() + static_cast<std::ptrdiff_t>(n), out);
    q.count = 0;  // what the caller could not take is not kept for the next frame
    return n;
}

HapticProfileRow haptic_profile_row(HapticProfile p) {
    switch (p) {
        case kHapticParry: return {0.95f, 0.98f, 28, 0.045};
        case kHapticGuardBreak: return {0.88f, 0.82f, 34, 0.055};
        case kHapticSever: return {1.0f, 0.86f, 46, 0.065};
        case kHapticShot: return {0.64f, 0.92f, 16, 0.04};
        case kHapticStructure: return {0.42f, 0.25f, 20, 0.09};
        case kHapticRiposte: return {0.78f, 0.95f, 22, 0.04};
        case kHapticKeypad: return {0.30f, 0.75f, 10, 0.025};
        default: return {};
    }
}

bool HapticTelemetryRecorder::trigger(HapticProfile p, double now_s, bool play) {
    if (p == kHapticNone || !enabled) return false;
    const HapticProfileRow row = haptic_profile_row(p);
    // Profiles above 7 wrap round and share a slot: profile 9 uses the interval clock and counter
    // of profile 1.
    const size_t slot = p % kHapticProfileSlots;
    // A refused pulse leaves the clock alone, so repeated attempts do not extend the wait. After a
    // parry at 1.00 s, one at 1.03 s is refused and one at 1.05 s passes.
    if (now_s - last_fire_s[slot] < row.min_interval_s) return false;
    last_fire_s[slot] = now_s;
    ++fire_counts[slot];
    ++total;
    ring[write_index] = HapticEntry{p, row.intensity, row.sharpness, row.duration, now_s};
    write_index = (write_index + 1) % kHapticRing;
    if (count < kHapticRing) ++count;
    // The pulse is already recorded here, so the telemetry also counts those triggered with play
    // false.
    if (play && platform_pulse != nullptr) platform_pulse(p, row.duration, row.intensity, row.sharpness);
    return true;
}

float track_grapple_line_speed(GrappleLineTrack& t, bool present, uint32_t tick, float rope_length_m) {
    // Losing the line, or a non-finite length, forgets the track, so a new line is not measured
    // against the old one's length.
    if (!present || !std::isfinite(rope_length_m)) {
        t = GrappleLineTrack{};
        return 0.0f;
    }
    // Several input ticks can see the same snapshot; recomputing would find no gap and drop the
    // speed to 0.
    if (t.known && tick == t.tick) return t.speed_mps;
    // Testing the order first keeps the unsigned subtraction from wrapping when a tick goes
    // backwards. From 10.0 m to 10.4 m over 6 ticks the gap is 0.1 s and the speed 4 m/s.
    const double gap_s = t.known && tick > t.tick ? static_cast<double>(tick - t.tick) / kSnapshotTicksPerS : 0.0;
    t.speed_mps = gap_s > 0.0 && gap_s <= kGrappleSpeedMaxGapS
                      ? static_cast<float>(std::fabs(static_cast<double>(rope_length_m - t.rope_length_m)) / gap_s)
                      : 0.0f;
    t.known = true;
    t.tick = tick;
    t.rope_length_m = rope_length_m;
    return t.speed_mps;
}

bool step_local_sounds(LocalCueTimers& t, SoundCueQueue& q, bool predicting, bool sling_spinning,
                       const GrappleLineFigures& line) {
    if (predicting && sling_spinning) {
        t.sling_whirl_s -= kPredictDt;
        if (t.sling_whirl_s <= 0.0f) {
            t.sling_whirl_s = kWhirlPeriodS;
            q.push(SoundCue{SoundCueKind::SlingWhirl, 1, kWhirlVolume, kWhirlPitch, kWhirlGain, kLowpassHz, 0.0f});
        }
    } else {
        // Zeroing the timer makes the next whirl sound on its first tick instead of after a
        // leftover wait.
        t.sling_whirl_s = 0.0f;
    }
    // An absent line or a non-finite figure counts as 0, which silences the sound and keeps NaN
    // out of the cue values.
    const float speed = line.present ? finite_or(line.speed_mps, 0.0f) : 0.0f;
    const float friction = line.present ? finite_or(line.friction, 0.0f) : 0.0f;
    if (predicting && speed >= kCreakFromMps) {
        // At 10.15 m/s, k is 8.35 / 16.7 = 0.5, giving a period of 0.295 s, volume 0.40 and pitch
        // 1.13.
        const float k = std::clamp((speed - kCreakFromMps) / kCreakSpanMps, 0.0f, 1.0f);
        t.grapple_creak_s -= kPredictDt;
        if (t.grapple_creak_s <= 0.0f) {
            t.grapple_creak_s = kCreakPeriodS - kCreakPeriodFallS * k;
            q.push(SoundCue{SoundCueKind::GrappleCreak, 1, kCreakVolume + kCreakVolumeRise * k,
                            kCreakPitch + kCreakPitchRise * k, kCreakGain, kLowpassHz, 0.0f});
        }
    } else {
        t.grapple_creak_s = 0.0f;
    }
    // The hiss does not depend on predicting: friction in the snapshot is enough.
    if (friction > kHissFromFriction) {
        t.grapple_hiss_s -= kPredictDt;
        if (t.grapple_hiss_s <= 0.0f) {
            t.grapple_hiss_s = kHissPeriodS;
            q.push(SoundCue{SoundCueKind::RopeFrictionHiss, 0, 1.0f, 1.0f, kHissGain, kLowpassHz, friction});
            return true;
        }
    } else {
        t.grapple_hiss_s = 0.0f;
    }
    return false;
}

void qa::AgentReproRingBuffer::record(const ClientInputMsg& m, uint32_t snapshot_tick) {
    ReproInputSample& e = slots[head];
    e.seq = m.seq;
    e.tick = snapshot_tick;
    e.yaw = m.yaw;
    e.pitch = m.pitch;
    e.move_forward = m.move_forward;
    e.move_right = m.move_right;
    e.buttons = m.buttons;
    e.attack = m.attack;
    // Packs the one-shot inputs into one byte: parry and kick together give 1 + 4 = 5.
    e.edges = static_cast<uint8_t>((m.parry != 0 ? kQaFlagParry : 0) | (m.feint != 0 ? kQaFlagFeint : 0) |
                                   (m.kick != 0 ? kQaFlagKick : 0) | (m.interact != 0 ? kQaFlagInteract : 0) |
                                   (m.*kInputHearth != 0 ? kQaFlagHearth : 0));
    head = (head + 1) % kQaInputRingSize;
    if (filled < kQaInputRingSize) ++filled;
}

const qa::ReproInputSample& qa::AgentReproRingBuffer::oldest(size_t i) const {
    // Until the ring fills, the oldest sample is in slot 0; afterwards it is at head, the next
    // slot to be overwritten. After 902 records head is 2, so oldest(0) reads slot 2.
    const size_t first = filled < kQaInputRingSize ? 0 : head;
    return slots[(first + i) % kQaInputRingSize];
}

std::string qa::AgentReproRingBuffer::to_compact_json(size_t n) const {
    const size_t m = std::min({n, filled, kQaInputRingSize});
    std::string j = "[";
    // Skips the older samples: with 900 held and n = 300, i runs from 600 to 899. An empty ring or
    // n = 0 gives "[]".
    for (size_t i = filled - m; i < filled; ++i) {
        const ReproInputSample& e = oldest(i);
        if (j.size() > 1) j += ',';
        j += "{\"seq\":" + std::to_string(e.seq) + ",\"tick\":" + std::to_string(e.tick) +
             ",\"yaw\":" + telemetry::fixed_json_number(e.yaw, 3) + ",\"pitch\":" + telemetry::fixed_json_number(e.pitch, 3) +
             ",\"mf\":" + telemetry::fixed_json_number(e.move_forward, 2) + ",\"mr\":" + telemetry::fixed_json_number(e.move_right, 2) +
             ",\"btn\":" + std::to_string(e.buttons) + ",\"atk\":" + std::to_string(e.attack) +
             ",\"edg\":" + std::to_string(e.edges) + "}";
    }
    return j + "]";
}

}  // namespace tw
