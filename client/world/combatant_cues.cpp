/*
 * Turns one combatant's per-frame state into queued world sounds and particles. The step functions
 * keep their memory between frames (last gait sine, foot parity, tell and burst timers) in the
 * combatant's pose cache, except the slide dust, which keeps none. Footstep and slide dust go
 * through one helper that adds the combatant's wetness and the ground's context, while rising
 * earth writes sparks straight into the pool. Sounds are given spatial parameters first and are
 * pushed only if their gain passes a threshold. The dust, blip and ship helpers also serve the
 * kinetic-event path.
 */
#include "client/world/combatant_cues.h"

#include "client/audio/spatial_audio.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sky_exposure.h"
#include "shared/world/home_island.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Vertical velocity is left out, so a warrior falling straight down counts as standing still.
float horizontal_speed(const CombatantState& s) { return std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z); }

// The three earth colours a rising warrior throws up, in turn.
constexpr Vec3 kEarthColours[3] = {{0.28f, 0.20f, 0.13f}, {0.21f, 0.19f, 0.17f}, {0.42f, 0.32f, 0.21f}};
constexpr float kRiseSpeed = 2.8f, kRiseSpread = 0.75f, kRiseLift = 0.45f, kRiseHeight_m = 0.05f;
constexpr float kRiseLifeMin_s = 0.3f, kRiseLifeSpan_s = 0.28f, kRiseSizeMin_m = 0.032f, kRiseSizeSpan_m = 0.024f;
constexpr float kRiseWindow1Right_m = 0.16f, kRiseWindow1Back_m = 0.04f;
constexpr float kRiseWindow2Left_m = 0.3f, kRiseWindow2Ahead_m = 0.2f;
constexpr uint8_t kFirstTellVariant = 1, kLastTellVariant = 4;
constexpr float kTellPitchBase = 0.9f, kTellPitchStep = 0.01f;
// 21 steps of 0.01 give pitches from 0.90 to 1.10; 401 steps of 0.01 s give repeat delays from
// 5.00 to 9.00 s.
constexpr uint32_t kTellPitchSteps = 21, kTellRepeatSteps = 401;

}  // namespace

FootworkDustContext footwork_dust_context(const CombatantPassInputs& in, const Vec3& at) {
    FootworkDustContext dust;
    // Inside a generated level the dust knows no water level and no ground
    // colour of the arena around it: the level counts as the personal crypt
    // (a guild fortress's courtyard stands at the sea's height, 0 m, and
    // would otherwise raise no dust at all). Its sky is still the level's.
    dust.arena = in.layout != nullptr ? ArenaId::PersonalCrypt : in.arena;
    dust.lights = in.lights;
    dust.weather_wetness = in.weather_wetness;
    if (in.arena == ArenaId::GraveyardHub) dust.road_weight = starter_island_road_or_plaza_weight(at.x, at.z);
    // Openness is worked out only when there are lights, at a point lifted off the ground. It
    // takes the real arena, not the crypt put into dust.arena above.
    if (in.lights != nullptr)
        dust.sky_openness = eval_subterranean_sky_openness(in.arena, in.layout, in.region_desc,
                                                           at + Vec3{0.0f, kDustLightLift_m, 0.0f});
    return dust;
}

void raise_footwork_dust(const CombatantPassInputs& in, uint64_t combatant_id, const Vec3& at, const Vec3& velocity,
                         float strength) {
    // Callers may pass inputs without particles; without ripples the combatant counts as dry.
    if (in.particles == nullptr) return;
    const float wetness = in.ripples != nullptr ? in.ripples->wade_wetness(combatant_id) : 0.0f;
    in.particles->spawn_surface_footwork_dust(at, velocity, strength, wetness, footwork_dust_context(in, at));
}

const std::vector<ShipState>& drawn_ships(const CombatantPassInputs& in) {
    // The function returns a reference, so the empty list must outlive the call; hence the static.
    static const std::vector<ShipState> kNone;
    return in.drawn != nullptr ? in.drawn->ships : kNone;
}

// Reads w.params.gain, so the spatial parameters must be filled in before this is called.
void mark_step_blip(WorldSound& w, const Vec3& at, uint64_t source) {
    w.blip_at = at;
    w.blip_strength = std::clamp(w.params.gain * kStepBlipGainScale, kStepBlipMinStrength, kStepBlipMaxStrength);
    w.blip_source = source;
}

// Spreads first tells over 1.5 to 5.5 s by id, so that a group does not sound at once: id 3 gives
// 111 mod 5 = 1, hence 2.5 s.
float ambient_tell_first_delay(uint64_t id) { return static_cast<float>((id * 37u) % 5u) + kTellFirstMin_s; }

uint32_t ambient_tell_hash(uint64_t id, float clock_s) {
    constexpr double kMaxTicks = 4294967295.0;
    // Clamped to what 32 bits hold, because converting an out-of-range floating value to an
    // integer is undefined.
    const double ticks = std::clamp(static_cast<double>(clock_s) * 60.0, 0.0, kMaxTicks);
    return (static_cast<uint32_t>(id) * kTellHashMultiplier) ^ static_cast<uint32_t>(ticks);
}

uint8_t ambient_tell_kind(uint8_t variant, uint32_t hash) {
    // Variants 1 to 4 have a fixed kind, 2 to 5; any other variant takes kind 0 or 1 from the
    // hash's lowest bit.
    if (variant >= kFirstTellVariant && variant <= kLastTellVariant) return static_cast<uint8_t>(variant + 1);
    return static_cast<uint8_t>(hash & 1u);
}

float ambient_tell_pitch(uint32_t hash) {
    // Skips the low four bits, so the bit that picks the kind does not enter the pitch. A hash of
    // 160 gives 10 steps, pitch 1.0.
    return kTellPitchBase + static_cast<float>((hash >> 4) % kTellPitchSteps) * kTellPitchStep;
}

bool ambient_tell_arena(ArenaId arena) {
    return arena == ArenaId::DungeonEarth || arena == ArenaId::DungeonWind || arena == ArenaId::DungeonFire ||
           arena == ArenaId::DungeonAether;
}

void step_plain_footsteps(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, bool local,
                          const CombatantPassInputs& in) {
    const float sine = std::sin(cf::gait_phase(s));
    // A step falls where the gait sine changes sign, twice per cycle. Landing exactly on zero is
    // not a crossing; the next nonzero frame is.
    const bool crossed = (c.last_gait_sine <= 0.0f && sine > 0.0f) || (c.last_gait_sine >= 0.0f && sine < 0.0f);
    c.last_gait_sine = sine;
    if (!crossed) return;
    // 1. Dust at every step on land.
    const float h = horizontal_speed(s);
    const bool on_ship = s.parent_ship_id != 0;
    if (h > kFootDustMinSpeed && s.phase != CombatPhase::Shattered && !on_ship)
        raise_footwork_dust(in, s.entity_id, world, s.vel, h > kFootDustRunSpeed ? kFootDustRunSize : kFootDustWalkSize);
    // 2. The step heard: upright, walking or faster, neither shattered nor rising.
    const uint8_t status = cf::status_flags(s);
    const bool upright = (status & cf::kStatusGrounded) != 0 && (status & cf::kStatusCrouched) == 0;
    if (h <= kFootstepMinSpeed || !upright || s.phase == CombatPhase::Shattered ||
        s.phase == CombatPhase::RisingFromGrave)
        return;
    if (in.sounds != nullptr) {
        const Vec3 p = world + Vec3{0.0f, kFootstepLift_m, 0.0f};
        // The own warrior's steps skip the occlusion test altogether.
        const bool occluded = !local && is_sound_occluded_with_ships(in.arena, in.layout, drawn_ships(in), in.listener, p);
        WorldSound w;
        w.params = compute_spatial_audio_params(in.listener, in.listener_yaw, p, local, occluded, kFootstepRange_m,
                                                in.listener_enclosed);
        if (w.params.gain > kFootstepMinGain) {
            w.kind = WorldSoundKind::Footstep;
            w.variant = c.foot_parity;
            w.local = local;
            w.surface = classify_footstep_surface(in.arena, world, s.parent_ship_id);
            w.heavy = classify_armor_weight(s);
            w.volume = local ? kFootstepVolumeLocal : kFootstepVolumeOther;
            if (!local) mark_step_blip(w, world, s.entity_id);
            in.sounds->push(w);
        }
    }
    // Flips even when the step was too quiet or there is no sound queue, so the variants keep
    // alternating. Steps rejected by the return above leave it alone.
    c.foot_parity ^= 1u;
}

void step_ambient_tell(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, bool local,
                       const CombatantPassInputs& in) {
    // The monster bit is the record's bot flag.
    if (local || (cf::status_flags(s) & cf::kStatusBot) == 0 || s.phase == CombatPhase::Shattered ||
        s.phase == CombatPhase::RisingFromGrave || !ambient_tell_arena(in.arena))
        return;
    // A negative timer means no delay has been drawn yet; once running, it is re-armed to at least
    // 5 s whenever it reaches zero.
    if (c.tell_timer < 0.0f) c.tell_timer = ambient_tell_first_delay(s.entity_id);
    c.tell_timer -= in.dt;
    if (c.tell_timer > 0.0f) return;
    const uint32_t h = ambient_tell_hash(s.entity_id, in.clock_s);
    // Re-armed before the sound and gain checks, so an inaudible tell waits its full turn instead
    // of retrying every frame. The same hash also picks kind and pitch.
    c.tell_timer = static_cast<float>(h % kTellRepeatSteps) * 0.01f + kTellRepeatMin_s;
    if (in.sounds == nullptr) return;
    const Vec3 p = world + Vec3{0.0f, kTellLift_m, 0.0f};
    const bool occluded = is_sound_occluded(in.arena, in.layout, in.listener, p);
    WorldSound w;
    w.params = compute_spatial_audio_params(in.listener, in.listener_yaw, p, false, occluded, kTellRange_m, true);
    if (w.params.gain <= kTellMinGain) return;
    w.kind = WorldSoundKind::AmbientTell;
    w.variant = ambient_tell_kind(s.body_kind, h);
    w.volume = kTellVolume;
    w.pitch = ambient_tell_pitch(h);
    in.sounds->push(w);
}

void step_rising_earth(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, float yaw,
                       const CombatantPassInputs& in) {
    const float t = s.phase_timer;
    // Clearing the timer here makes the next rising start its interval from zero. The negated test
    // also stops on a NaN timer.
    if (s.phase != CombatPhase::RisingFromGrave || !(t < kRiseDustEnd_s)) {
        c.rise_dust_timer = 0.0f;
        return;
    }
    c.rise_dust_timer += in.dt;
    const bool first = t >= kRiseWindow1Start_s && t <= kRiseWindow1End_s;
    const bool second = t >= kRiseWindow2Start_s && t <= kRiseWindow2End_s;
    const bool window = first || second;
    // At most one burst comes per frame and the leftover time is dropped: at 60 frames a second, a
    // 0.065 s interval fires every fourth frame. The gap between the windows, 0.90 to 0.95 s, uses
    // the slower rate.
    if (c.rise_dust_timer < (window ? kRiseIntervalInWindow_s : kRiseIntervalOutside_s)) return;
    c.rise_dust_timer = 0.0f;
    if (in.particles == nullptr) return;
    float sy = 0.0f, cy = 0.0f;
    sincos_f(yaw, sy, cy);
    // At yaw 0, right is +x and ahead is -z.
    const Vec3 right{cy, 0.0f, -sy}, ahead{-sy, 0.0f, -cy};
    Vec3 base = world;
    if (first) base = base + right * kRiseWindow1Right_m - ahead * kRiseWindow1Back_m;
    else if (second) base = base - right * kRiseWindow2Left_m + ahead * kRiseWindow2Ahead_m;
    base.y = world.y + kRiseHeight_m;
    ParticlePools& pools = *in.particles;
    const int n = window ? kRiseBurstInWindow : kRiseBurstOutside;
    // The cap is checked before each spark, so a nearly full pool cuts the burst short.
    for (int i = 0; i < n && pools.sparks.size() < kSparkCap; ++i) {
        const float r1 = next_particle_randf(pools.rng), r2 = next_particle_randf(pools.rng);
        const float r3 = next_particle_randf(pools.rng), r4 = next_particle_randf(pools.rng);
        const float r5 = next_particle_randf(pools.rng);
        SparkParticle p;
        p.position = base;
        // The absolute value and the lift keep every spark rising, at no less than 2.8 x 0.45 =
        // 1.26 m/s.
        p.velocity = Vec3{kRiseSpread * kRiseSpeed * r1, kRiseSpeed * (std::fabs(r2) + kRiseLift), kRiseSpread * kRiseSpeed * r3};
        p.colour = kEarthColours[i % 3];
        p.life = p.life_total = kRiseLifeMin_s + kRiseLifeSpan_s * std::fabs(r4);
        p.size = kRiseSizeMin_m + kRiseSizeSpan_m * std::fabs(r5);
        pools.sparks.push_back(p);
    }
}

void step_slide_dust(const CombatantState& s, const Vec3& world, float yaw, const CombatantPassInputs& in) {
    // Sliding on a ship's deck raises no dust, as with footsteps.
    if (cf::slide_level(s) == 0 || s.parent_ship_id != 0 || !(horizontal_speed(s) > kSlideDustMinSpeed)) return;
    float sy = 0.0f, cy = 0.0f;
    sincos_f(yaw, sy, cy);
    raise_footwork_dust(in, s.entity_id, world + Vec3{-sy, 0.0f, -cy} * kSlideDustAhead_m, s.vel, kSlideDustSize);
}

}  // namespace tw
