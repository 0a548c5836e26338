#include "shared/scene/wildlife_instances.h"

#include "shared/base/float_math.h"

namespace tw {
namespace {

constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};
Quat rot_y(float a) { return Quat::from_axis_angle(kAxisY, a); }
Quat rot_x(float a) { return Quat::from_axis_angle(kAxisX, a); }
Quat rot_z(float a) { return Quat::from_axis_angle(kAxisZ, a); }

constexpr int kCrowsMin = 2, kCrowsMax = 8;
constexpr int kBatsMin = 3, kBatsMax = 10;
constexpr Vec3 kCrowTint{0.95f, 0.96f, 1.0f};
constexpr Vec3 kBatTint{0.88f, 0.86f, 0.95f};
constexpr float kBatScale = 0.95f;

int clamp_count(uint8_t n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

}  // namespace

void evaluate_crow_murder_instances(const CrowMurderNet& flock, float time, std::vector<WildlifeEvalInstance>& out) {
    const int n = clamp_count(flock.count, kCrowsMin, kCrowsMax);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        WildlifeEvalInstance w;
        w.kind = WildlifeKind::Crow;
        w.tint = kCrowTint;
        if (flock.state == kCrowScattered) {
            // The flight is a function of the age alone.
            const float a = flock.state_time;
            const float o = 0.75f * a + 0.42f * (fi - 1.5f) + flock.heading;
            const float reach = (4.2f + 0.6f * static_cast<float>(i % 3)) * a + 0.8f;
            const float climb = (8.5f + 0.9f * fi) * a;
            w.position = flock.pos + Vec3{reach * sin_f(o), climb, reach * cos_f(o)};
            w.rotation = rot_y(o) * rot_x(-0.35f) * rot_z(0.18f * sin_f(7.0f * a + fi));
            w.phase = 1.3f * fi;
        } else {
            const float r = (kTwoPi / static_cast<float>(n)) * fi + 1.73f * static_cast<float>(flock.id);
            const bool odd = (i % 2) != 0;
            const float radius = odd ? 0.7f : 0.35f;
            w.position = flock.pos + Vec3{radius * cos_f(r), odd ? 0.05f : 0.0f, radius * sin_f(r)};
            w.rotation = rot_y(r + 0.14f * sin_f(1.3f * time + 2.1f * fi));
            w.phase = -1.0f - 0.4f * fi;
        }
        out.push_back(w);
    }
}

void evaluate_cave_bat_instances(const CaveBatRoostNet& roost, float time, std::vector<WildlifeEvalInstance>& out) {
    (void)time;
    const int n = clamp_count(roost.count, kBatsMin, kBatsMax);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float im3 = static_cast<float>(i % 3);
        WildlifeEvalInstance w;
        w.kind = WildlifeKind::CaveBat;
        w.scale = {kBatScale, kBatScale, kBatScale};
        w.tint = kBatTint;
        if (roost.state == kBatsDisturbed) {
            const float a = roost.state_time, H = roost.heading;
            const float weave = 1.35f * sin_f(1.9f * fi + 7.5f * a);
            const float bob = 0.45f * cos_f(2.4f * fi + 6.0f * a) - 0.75f;
            const float D = (9.0f + 1.4f * im3) * a;
            const float sh = sin_f(H), ch = cos_f(H);
            w.position = roost.pos + Vec3{-D * sh + weave * ch, bob, -D * ch - weave * sh};
            w.rotation = rot_y(H + 0.35f * cos_f(7.5f * a + fi)) * rot_x(0.12f);
            w.phase = 0.9f * fi;
        } else {
            const float m = 1.17f * fi + 0.7f * static_cast<float>(roost.id);
            w.position = roost.pos + Vec3{0.55f * cos_f(m), -0.15f - 0.12f * im3, 0.55f * sin_f(m)};
            w.rotation = rot_y(m) * rot_z(kPi);  // hanging upside down
            w.phase = -1.0f - 0.25f * fi;
        }
        out.push_back(w);
    }
}

GroundPetRoamerNet interpolate_ground_roamer(const GroundPetRoamerNet& previous, const GroundPetRoamerNet& current,
                                             float alpha) {
    GroundPetRoamerNet r = current;
    if (previous.id != current.id || previous.parent_ship_id != current.parent_ship_id) return r;
    // Written so that a NaN distance also counts as a jump.
    if (!(length_sq(current.position - previous.position) <= kRoamerBlendReach_m * kRoamerBlendReach_m)) return r;
    const float t = clamp01(alpha);
    r.position = previous.position + (current.position - previous.position) * t;
    r.velocity = previous.velocity + (current.velocity - previous.velocity) * t;
    const float delta = wrap_angle(current.heading - previous.heading);
    r.heading = wrap_angle(previous.heading + t * delta);
    return r;
}

}  // namespace tw
