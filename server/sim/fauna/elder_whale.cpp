// The elder whale's loop, breathing and flotsam, and the belly delve's
// records: the uvula, the reaction and what the viewers are sent.
#include "server/sim/fauna/elder_whale.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// The whale chases a point that circles the origin, and its gape, jaw and blow are worked out from
// age_s, so the pose follows a clock and not stored stages. The gape of one step sets the swimming
// speed of the next. build_net_for_viewer copies that pose and adds the bearing from the viewer.
// In the belly, elapsed_s drives both the acid surface and the sent record, while strike_uvula
// lowers the health and arms the countdown through arm_reaction.
constexpr float kEwTwoPi = 6.2831853f;
constexpr float kEwArrival_m = 1.0f;      // within this of the loop point the whale rests
constexpr float kEwCentreEps_m = 0.001f;  // at the origin itself no push-out direction exists
constexpr float kEwHeldGape = 1.0f;
constexpr float kEwHeldBlow = 0.35f;
constexpr float kEwSpoutEnd_s = 4.0f;
constexpr float kEwFeedStart_s = 5.0f;
constexpr float kEwFeedEnd_s = 16.5f;
constexpr float kEwFeedSpan_s = 11.5f;
constexpr float kEwFeedGapeGain = 1.35f;
constexpr float kEwAcidRise_m = 3.5f;
constexpr float kEwAcidBase_m = -1.65f;
constexpr float kEwAcidSkin_m = 0.12f;
constexpr float kEwAcidTiltGain = 0.42f;
constexpr float kEwRipple_m = 0.11f;

}  // namespace

Vec3 ElderWhaleOceanSim::loop_point(float phase) {
    // The radius swells twice per lap between 355 and 625 m: phase pi/4 gives 490 + 135, phase
    // 3pi/4 gives 490 - 135.
    const float r = kElderWhaleLoopRadius_m + kElderWhaleLoopSwell_m * std::sin(2.0f * phase);
    return Vec3{std::cos(phase) * r, 0.0f, std::sin(phase) * r};
}

bool ElderWhaleOceanSim::step(float dt, Vec3* drop_pos) {
    if (state == 0) return false;
    // 1-3. Age, loop phase and the loop point.
    age_s += dt;
    // The phase also advances while the whale is held, so on release it heads for where the loop
    // point has moved to.
    path_phase = wrap_angle(path_phase + kElderWhaleLoopRate * dt);
    const Vec3 target = loop_point(path_phase);
    if (held != 0) {
        // 4. Held: still, mouth open.
        gape = kEwHeldGape;
        jaw = kElderWhaleFeedJaw;
        blow = kEwHeldBlow;
    } else {
        // 4. Swim toward the loop point, slower while feeding.
        const float dx = target.x - position.x;
        const float dz = target.z - position.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        if (dist > kEwArrival_m) {
            // gape still holds the last step's value here. It passes 0.4 about 1.1 s into the
            // feed, so the slow speed covers roughly seconds 6.1 to 15.4 of the cycle.
            const float speed = gape > kElderWhaleFeedGape ? kElderWhaleFeedSpeed : kElderWhaleCruiseSpeed;
            const float step_m = std::min(speed * dt, dist);
            position.x += dx / dist * step_m;
            position.z += dz / dist * step_m;
            const float r = std::sqrt(position.x * position.x + position.z * position.z);
            // Scaling by 144 / r moves the whale straight outward: (72, 0) becomes (144, 0).
            if (r < kElderWhaleMinRadius_m && r > kEwCentreEps_m) {
                position.x *= kElderWhaleMinRadius_m / r;
                position.z *= kElderWhaleMinRadius_m / r;
            }
            position.y = 0.0f;
            // Forward is (-sin heading, -cos heading), so heading 0 faces -z; the flotsam offset
            // below has the opposite sign and lands astern.
            const float want = std::atan2(-dx, -dz);
            // Closes a share of the remaining turn, about 2.7 % at 60 steps a second. The clamp
            // keeps a long dt from swinging past the course.
            heading = wrap_angle(heading + std::clamp(kElderWhaleTurnRate * dt, 0.0f, 1.0f) * wrap_angle(want - heading));
        }
        // 5. Breathing over the 26 s cycle: spout, feed, rest.
        const float a = std::fmod(age_s, kElderWhaleBreathCycle_s);
        if (a < kEwSpoutEnd_s) {
            blow = std::sin(a * kPi / kEwSpoutEnd_s);
            gape = 0.0f;
            jaw = kElderWhaleSpoutJaw * blow;
        } else if (a >= kEwFeedStart_s && a <= kEwFeedEnd_s) {
            // The gain of 1.35 cut off at 1 holds the mouth fully open from about second 8.1 to
            // 13.4.
            gape = std::clamp(kEwFeedGapeGain * std::sin((a - kEwFeedStart_s) / kEwFeedSpan_s * kPi), 0.0f, 1.0f);
            jaw = kElderWhaleFeedJaw * gape;
            blow = 0.0f;
        } else {
            gape = 0.0f;
            jaw = kElderWhaleRestJaw;
            blow = 0.0f;
        }
    }
    // 6-7. Flotsam from the tail every 14 s.
    drop_timer -= dt;
    if (drop_timer > 0.0f) return false;
    // Restarted before the null check, so a drop passed over is not saved for the next call.
    drop_timer = kElderWhaleDropInterval_s;
    if (drop_pos == nullptr) return false;
    *drop_pos = Vec3{position.x + std::sin(heading) * kElderWhaleTailDrop_m, 0.0f,
                     position.z + std::cos(heading) * kElderWhaleTailDrop_m};
    return true;
}

ElderWhaleOceanNet ElderWhaleOceanSim::build_net_for_viewer(const Vec3& vpos) const {
    ElderWhaleOceanNet n;
    n.position = position;
    n.heading = heading;
    n.dive = gape;
    n.dive_offset = jaw;
    n.spout = blow;
    // Bearing 0 means the whale lies toward -z from the viewer, and +pi/2 toward +x.
    n.bearing = std::atan2(position.x - vpos.x, -(position.z - vpos.z));
    return n;
}

bool WhaleBellyDelveSim::arm_reaction() {
    if (reaction_armed != 0 || reaction_done != 0) return false;
    reaction_armed = 1;
    reaction_s = kWhaleBellyReaction_s;
    return true;
}

bool WhaleBellyDelveSim::strike_uvula(float damage) {
    // NaN damage is no blow.
    if (!(damage > 0.0f) || state == 0) return false;
    uvula_hp = std::max(uvula_hp - damage, 0.0f);
    // One blow of 18 arms the reaction at once, while blows of 17 need six to use up 90 health.
    if (damage >= kWhaleBellyHeavyBlow || !(uvula_hp > 0.0f)) return arm_reaction();
    return false;
}

float WhaleBellyDelveSim::stomach_fraction() const {
    const float t = std::max(elapsed_s, 0.0f);
    return std::min(std::fmod(t, kWhaleBellyStomachCycle_s) / kWhaleBellyStomachCycle_s, 1.0f);
}

float WhaleBellyDelveSim::acid_level_at(float x, float z) const {
    const float w = stomach_fraction();
    const float c = std::cos(kEwTwoPi * w);
    const float tilt = std::sin(kWhaleBellyAcidTilt * std::cos(kEwTwoPi * w + 0.65f));
    // The swell runs from -1.65 m at w = 0 to 1.85 m at w = 0.5, before ripples, tilt and skin are
    // applied.
    return (0.5f - 0.5f * c) * kEwAcidRise_m + kEwAcidBase_m + kEwRipple_m * std::cos(0.29f * z - 1.8f * elapsed_s) +
           kEwRipple_m * std::sin(0.38f * x + 2.2f * elapsed_s) - kEwAcidTiltGain * tilt * x - kEwAcidSkin_m;
}

WhaleBellyStateNet WhaleBellyDelveSim::build_net() const {
    const float w = stomach_fraction();
    WhaleBellyStateNet n;
    n.breath_phase = w;
    n.pulse_phase = heartbeat;
    // The record carries the flat swell without ripples or skin; acid_level_at adds those per
    // point.
    n.fluid_level = (0.5f - 0.5f * std::cos(kEwTwoPi * w)) * kEwAcidRise_m + kEwAcidBase_m;
    n.roll = kWhaleBellyAcidTilt * std::cos(kEwTwoPi * w + 0.65f);
    n.pitch = kWhaleBellyAcidRoll * std::sin(kEwTwoPi * w);
    n.uvula_reacting = reaction_armed;
    n.reaction_timer = reaction_s;
    n.delve_byte_a = captain_freed;
    n.delve_byte_b = powder_lit;
    const float pct = std::round(100.0f * uvula_hp / std::max(uvula_hp_max, 1.0f));
    // Clamped before the cast because converting an out-of-range float to uint8_t is undefined.
    n.uvula_health_pct = static_cast<uint8_t>(std::clamp(pct, 0.0f, 100.0f));
    return n;
}

}  // namespace tw
