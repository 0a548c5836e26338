// The arachnid: cephalothorax, abdomen and markings, eyes, chelicerae,
// pedipalps and eight legs stepping by a procedural gait with two-bone knees.
#include <algorithm>
#include <cmath>

#include "client/mesh/creatures/sculpted_creature.h"
#include "client/mesh/creatures/sculpted_monsters.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

using namespace sculpted_creature_detail;

namespace {

// Draws an eight-legged creature into a mesh batch from one combatant's state. Small helpers
// decide whether a combatant takes this form, how large it is and which colours it gets. The
// emitter combines these with speed, gait and combat phase into a pose, builds a body frame from
// it and hangs the body parts on that frame. The legs run from hips on the body to foot targets
// that are mostly set in the world, so the feet stay near the ground while the body bobs and
// pitches. The batch's object frame is replaced during the drawing and must be put back at the
// end.
constexpr float kArScaleFloor = 0.1f;
constexpr float kArBigScale = 1.85f, kArSmallScale = 0.72f;
constexpr float kArMinScale = 0.45f, kArMaxScale = 3.2f;
constexpr float kArBigStateScale = 1.45f;
constexpr float kArFullSpeed_mps = 2.6f;
constexpr Vec3 kArBone{0.94f, 0.91f, 0.82f};
constexpr Vec3 kArLantern{0.82f, 0.62f, 0.26f};
constexpr Vec3 kArLanternWood{0.32f, 0.18f, 0.11f};
constexpr Quat kArLanternTurn{-0.2263f, 0.1782f, 0.2066f, 0.9351f};
constexpr float kArProxyRadius = 1.45f;

bool ar_downed(CombatPhase p) { return p == CombatPhase::Downed || p == CombatPhase::Shattered; }

// The pose of the body from the combat phase.
struct ArPose { float height, lunge, jaw, pitch, roll; };

// Takes scale s, speed share t, gait angle g and phase progress p. The order of the tests is the
// priority: downed beats stunned, and stunned beats an attack, so a broken guard hides a windup.
// Heights and lunges grow with s; jaw and angles do not.
ArPose ar_pose(const CombatantState& st, float s, float t, float g, float p, float time, bool stunned) {
    const float a0 = 0.16f + 0.06f * sin_f(5.0f * time + static_cast<float>(st.entity_id));
    // A quarter of the aim pitch, reaching its limit of 0.25 once the aim passes 1 radian either
    // way.
    const float P = std::clamp(st.pitch * 0.25f, -0.25f, 0.25f);
    // Zero at both ends of the phase and 1 halfway, so the release lunge goes out and comes back
    // by itself.
    const float sp = sin_f(kPi * p);
    if (ar_downed(st.phase)) return {0.18f * s, 0.0f, a0, 0.1f, 2.85f};
    if (stunned) return {0.17f * s, 0.0f, 0.42f, 0.22f, 0.14f * sin_f(14.0f * time)};
    // At scale 1 the body rises from 0.40 to 0.51 and draws back 0.10 while the jaw opens from
    // 0.18 to 0.68.
    if (st.phase == CombatPhase::Windup) return {0.4f * s + 0.11f * s * p, -0.1f * s * p, 0.18f + 0.5f * p, P - 0.28f * p, 0.0f};
    if (st.phase == CombatPhase::Release)
        return {0.4f * s - 0.05f * s * sp, 0.28f * s * sp, p < 0.45f ? 0.65f : 0.05f, P + 0.2f * sp, 0.0f};
    // The bob runs at twice the gait angle, two rises per cycle, and the roll at once. Both are
    // multiplied by t and vanish at a standstill.
    return {0.4f * s + 0.022f * s * t * sin_f(2.0f * g), 0.0f, a0, P, 0.045f * t * sin_f(g)};
}

// Lengths are multiplied by the creature's scale when used. Negative z is toward the front, and
// phase_offset counts whole turns of the gait.
struct ArLegRow { float hip_z, reach, foot_z, phase_offset, upper, lower; };
constexpr ArLegRow kArLegs[4] = {
    {-0.30f, 0.58f, -0.62f, 0.0f, 0.52f, 0.60f},
    {-0.18f, 0.76f, -0.22f, 0.5f, 0.56f, 0.64f},
    {-0.06f, 0.74f, 0.24f, 0.25f, 0.56f, 0.64f},
    {0.06f, 0.58f, 0.68f, 0.75f, 0.52f, 0.60f},
};
struct ArEyeRow { float x, y, z, h; };
constexpr ArEyeRow kArEyes[4] = {
    {0.038f, 0.082f, -0.435f, 0.018f},
    {0.088f, 0.076f, -0.415f, 0.014f},
    {0.056f, 0.118f, -0.418f, 0.012f},
    {0.118f, 0.106f, -0.388f, 0.011f},
};

// Yields a value from 0 up to 1, for negative input too.
float frac(float x) { return x - std::floor(x); }

}  // namespace

// A phase that is not finite becomes 0, which keeps it from spreading through the sines into every
// leg position.
float creature_walk_cycle(const CombatantState& s) {
    const float a = cf::gait_phase(s);
    return std::isfinite(a) ? a : 0.0f;
}

// Finds word anywhere in the name, folding ASCII capitals of the name only, so word has to be
// given in lower case. "Cave Spider" matches "spider" at index 5. Both loops stop at the name's
// capacity, so a name without a terminator is not read past its end.
bool creature_name_contains(const char* name, const char* word) {
    const size_t wn = std::char_traits<char>::length(word);
    for (size_t i = 0; i < kCombatantNameCapacity && name[i] != '\0'; ++i) {
        size_t k = 0;
        for (; k < wn && i + k < kCombatantNameCapacity; ++k) {
            char c = name[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[k]) break;
        }
        if (k == wn) return true;
    }
    return false;
}

bool is_arachnid_combatant(const CombatantState& state, bool force) {
    if (force) return true;
    const uint8_t v = creature_monster_variant(state);
    if (v == kMonsterVariantSpider || v == kMonsterVariantBroodmother) return true;
    return creature_name_contains(state.name, "spider") || creature_name_contains(state.name, "skitter-maw") ||
           creature_name_contains(state.name, "broodmother");
}

// Chooses the fallback scale and the extra gear on the back. A body scale of 1.45 or more is
// enough, whatever the variant or name.
bool arachnid_big_form(const CombatantState& state) {
    return creature_monster_variant(state) == kMonsterVariantBroodmother ||
           creature_body_scale(state) >= kArBigStateScale || creature_name_contains(state.name, "skitter-maw") ||
           creature_name_contains(state.name, "broodmother");
}

float arachnid_scale(const CombatantState& state) {
    const float k = creature_body_scale(state);
    // A body scale of 0.1 or less, or one that is not a number, counts as unset and falls back to
    // 1.85 or 0.72. A set value is still clamped: 0.3 becomes 0.45.
    const float s = k > kArScaleFloor ? k : (arachnid_big_form(state) ? kArBigScale : kArSmallScale);
    return std::clamp(s, kArMinScale, kArMaxScale);
}

// The two thresholds are independent. At 30 the body is already brown while the eyes are still
// green; they turn orange above 40.
ArachnidPalette arachnid_palette(uint8_t m) {
    const bool brown = m > 25;
    ArachnidPalette p;
    p.body = brown ? Vec3{0.28f, 0.19f, 0.16f} : Vec3{0.17f, 0.14f, 0.21f};
    p.joints = brown ? Vec3{0.38f, 0.24f, 0.18f} : Vec3{0.27f, 0.21f, 0.30f};
    p.pale = brown ? Vec3{0.58f, 0.48f, 0.40f} : Vec3{0.83f, 0.78f, 0.67f};
    p.eye = m > 40 ? Vec3{1.15f, 0.46f, 0.14f} : Vec3{0.28f, 1.04f, 0.52f};
    return p;
}

void emit_sculpted_arachnid(MeshBatch& b, const CombatantState& st, float time) {
    if (!b.filter_accepts()) return;
    // Step 0: the derived values and the body frame.
    const float s = arachnid_scale(st);
    const bool big = arachnid_big_form(st);
    const ArachnidPalette pal = arachnid_palette(creature_hit_meter(st));
    const bool downed = ar_downed(st.phase);
    const bool stunned = st.phase == CombatPhase::ParryStunned || creature_guard_broken(st);
    const float t = std::clamp(std::sqrt(st.vel.x * st.vel.x + st.vel.z * st.vel.z) / kArFullSpeed_mps, 0.0f, 1.0f);
    // The clock term fades out as speed rises and is gone at full speed, where the walk cycle
    // alone drives the legs.
    const float g = creature_walk_cycle(st) * 1.85f + (1.0f - t) * 1.8f * time;
    // The floor on the duration prevents a division by zero, and the clamp holds progress at 1
    // when the phase overruns.
    const float p = std::clamp(cf::phase_time(st) / std::max(st.phase_duration, 0.05f), 0.0f, 1.0f);
    const float e = downed ? 0.0f : 0.018f * sin_f(3.6f * time);
    const ArPose pose = ar_pose(st, s, t, g, p, time, stunned);
    float sy, cy;
    sincos_f(st.yaw, sy, cy);
    const Vec3 F{-sy, 0.0f, -cy};
    const Vec3 R{cy, 0.0f, -sy};
    // The lunge moves along F, since {sy, 0, cy} is its opposite. A negative lunge pulls the body
    // back.
    const Vec3 centre = st.pos + Vec3{0.0f, pose.height, 0.0f} - Vec3{sy, 0.0f, cy} * pose.lunge;
    const Quat rot = creature_body_rotation(st.yaw, pose.pitch, pose.roll);
    const Transform body{centre, rot};

    // Step 1: the creature's own sun-shadow-only range.
    MeshBatch::ScopedShadowRange range(b, false, true);
    // Step 2: the point-shadow proxy card.
    add_creature_proxy_card(b, centre, R * (0.28f * s), rot.rotate({0.0f, 0.0f, -0.36f * s}), rot.rotate({0.0f, 0.0f, 0.58f * s}),
                            kArProxyRadius * s);
    // Step 3: body-relative local positions.
    const uint8_t saved_active = b.object_frame_active;
    const Transform saved_frame = b.object_frame;
    b.object_frame_active = 1;
    // Stays set through the legs as well, though those are placed in world space, so their local
    // positions are also relative to the body. A return between here and the restore would leave
    // the batch with this creature's frame.
    b.object_frame = body.inverse();

    // Step 4: the body parts, in the body frame.
    const auto at = [s](float x, float y, float z) { return Vec3{x * s, y * s, z * s}; };
    emit_smooth_ellipsoid(b, body, at(0, 0.02f, -0.18f), at(0.23f, 0.15f, 0.27f), pal.body, 7, 14, 1.88f);
    emit_smooth_ellipsoid(b, body, at(0, 0.13f, -0.17f), at(0.16f, 0.06f, 0.20f), pal.pale, 6, 12, -0.92f);
    emit_smooth_tube(b, body, at(0, 0.01f, 0.06f), at(0, 0.05f, 0.18f), 0.08f * s, 0.08f * s, 0.10f * s, 0.10f * s,
                     pal.joints, pal.joints, 10, 1.82f, 1.82f, true);
    emit_smooth_ellipsoid(b, body, at(0, 0.14f + e, 0.52f), at(0.34f, 0.28f, 0.42f), pal.body * 0.92f, 8, 16, 1.86f);
    // The bands add the same e as the abdomen they lie on; without it the breathing would make
    // them sink in and out.
    const float band_y[3] = {0.32f, 0.36f, 0.32f}, band_z[3] = {0.32f, 0.50f, 0.68f};
    const float band_x[3] = {0.25f, 0.22f, 0.19f}, band_c[3] = {0.96f, 0.91f, 0.86f};
    for (int i = 0; i < 3; ++i)
        emit_smooth_ellipsoid(b, body, at(0, band_y[i] + e, band_z[i]), at(band_x[i], 0.045f, 0.065f),
                              pal.pale * band_c[i], 5, 12, -0.9f);
    for (float x : {-1.0f, 1.0f})
        emit_smooth_tube(b, body, at(0.07f * x, 0.05f, 0.88f), at(0.09f * x, 0.02f, 0.99f), 0.036f * s, 0.036f * s,
                         0.014f * s, 0.014f * s, pal.joints, pal.joints, 8, 1.84f, 1.84f, true);
    if (big) {
        // The parts below stack along this frame's y axis: the shaft ends at 0.42, the box sits at
        // 0.43, the next tube starts at 0.44 and the ball is at 0.64. Changing one height means
        // moving those above it.
        const Transform lantern = body * Transform{at(0.06f, 0.26f, -0.1f), kArLanternTurn};
        emit_smooth_tube(b, lantern, at(0, -0.18f, 0), at(0, 0.42f, -0.04f), 0.018f * s, 0.042f * s, 0.01f * s,
                         0.026f * s, kArBone * 0.92f, kArBone * 0.92f, 8, -0.94f, -0.96f, true);
        b.add_box(Transform{lantern.transform_point(at(0, 0.43f, -0.04f)), lantern.rot}, at(0.11f, 0.018f, 0.028f),
                  kArLantern, false, 2.0f);
        emit_smooth_tube(b, lantern, at(0, 0.44f, -0.04f), at(0, 0.62f, -0.05f), 0.018f * s, 0.018f * s,
                         0.016f * s, 0.016f * s, kArLanternWood, kArLanternWood, 8, 1.86f, 1.86f, true);
        emit_smooth_ellipsoid(b, lantern, at(0, 0.64f, -0.05f), at(0.028f, 0.028f, 0.028f), kArLantern, 5, 10, 2.0f);
    }
    if (!downed)
        for (const ArEyeRow& eye : kArEyes)
            for (float x : {-1.0f, 1.0f})
                b.add_box(Transform{body.transform_point(at(eye.x * x, eye.y, eye.z)), rot},
                          at(eye.h, eye.h, eye.h), pal.eye, true, kGlowMaterial);
    const float j = pose.jaw;
    for (float x : {-1.0f, 1.0f}) {
        const Vec3 base = at(0.075f * x, -0.01f, -0.43f);
        // The jaw value spreads joint and tip sideways. At 0.65 they sit about 0.134 and 0.080
        // from the middle; at 0.05 about 0.089 and 0.014, so the fangs nearly meet.
        const Vec3 joint = at((0.085f + 0.075f * j) * x, -0.07f, -0.52f);
        const Vec3 tip = at(((j - 0.15f) * 0.11f + 0.025f) * x, -0.17f, -0.56f);
        emit_smooth_tube(b, body, base, joint, 0.044f * s, 0.044f * s, 0.032f * s, 0.032f * s, pal.body, pal.body, 10,
                         1.88f, 1.88f, true);
        emit_smooth_tube(b, body, joint, tip, 0.024f * s, 0.024f * s, 0.004f * s, 0.004f * s, kArBone, kArBone, 8,
                         -0.95f, -0.95f, true);
        const Vec3 p0 = at(0.13f * x, -0.02f, -0.39f), p1 = at(0.22f * x, 0.06f, -0.54f);
        const Vec3 p2 = at(0.18f * x, -0.12f, -0.62f);
        emit_smooth_tube(b, body, p0, p1, 0.022f * s, 0.022f * s, 0.018f * s, 0.018f * s, pal.joints, pal.joints, 8,
                         1.86f, 1.86f, true);
        emit_smooth_tube(b, body, p1, p2, 0.017f * s, 0.017f * s, 0.01f * s, 0.01f * s, pal.pale * 0.92f,
                         pal.pale * 0.92f, 8, -0.9f, -0.9f, true);
    }

    // Step 5: the legs, front pair to rear, left then right, in world space.
    const bool front_strike = !creature_guard_broken(st);
    for (int pair = 0; pair < 4; ++pair) {
        const ArLegRow& L = kArLegs[pair];
        for (float sigma : {-1.0f, 1.0f}) {
            const Vec3 hip = body.transform_point(at(0.2f * sigma, -0.02f, L.hip_z));
            // The right leg runs half a turn behind the left. With the table's offsets the left
            // front leg (0) steps together with the right leg of the second pair (0.5 + 0.5,
            // wrapped to 0).
            const float phi = g + kTwoPi * frac(L.phase_offset + (sigma < 0.0f ? 0.0f : 0.5f));
            float sphi, cphi;
            sincos_f(phi, sphi, cphi);
            // A negative d puts the foot ahead, because the target subtracts it along F. The foot
            // moves forward while the cosine is positive, which is just when the lift below is
            // above zero; on the backward stroke it stays down.
            float d = -sphi * 0.22f * t * s;
            float l = 0.11f * t * s * std::max(cphi, 0.0f);
            // The front pair adds its strike on top of the step: raised and reaching forward in
            // the windup, then lowered as it thrusts out by up to 0.42 of the scale halfway
            // through the release.
            if (pair == 0 && front_strike && st.phase == CombatPhase::Windup) {
                l += 0.34f * s * p;
                d -= 0.18f * s * p;
            } else if (pair == 0 && front_strike && st.phase == CombatPhase::Release) {
                l += 0.24f * s * (1.0f - p);
                d -= 0.42f * s * sin_f(kPi * p);
            }
            Vec3 target;
            // Downed feet are set in the body frame, tucked close to the hips, so they roll over
            // with the body. Stunned feet stand wider by 0.16 and ignore step and strike. The rest
            // follow the lunge so the legs keep up with the body.
            if (downed)
                target = body.transform_point(at(0.26f * sigma, -0.22f, 1.15f * L.hip_z));
            else if (stunned)
                target = st.pos - F * (1.05f * L.foot_z * s) + R * (sigma * (L.reach + 0.16f) * s) +
                         Vec3{0.0f, 0.02f * s, 0.0f};
            else
                target = st.pos + F * (pose.lunge - d - L.foot_z * s) + R * (sigma * L.reach * s) +
                         Vec3{0.0f, 0.02f * s + l, 0.0f};
            // Knees point up and outward, the two front pairs leaning a little forward and the two
            // rear pairs a little back.
            const Vec3 bend = rot.rotate({0.48f * sigma, 1.0f, pair < 2 ? -0.15f : 0.15f});
            Vec3 foot;
            // The shin and claw below start from the foot returned here and not from the target,
            // so they join even where the two differ.
            const Vec3 knee = solve_two_bone_ik(hip, target, bend, L.upper * s, L.lower * s, foot);
            const Transform id{};
            emit_smooth_tube(b, id, hip, knee, 0.036f * s, 0.044f * s, 0.028f * s, 0.034f * s, pal.joints, pal.body,
                             10, 1.86f, 1.9f, true);
            emit_smooth_ellipsoid(b, id, knee, at(0.034f, 0.038f, 0.034f), pal.pale, 5, 10, -0.9f);
            emit_smooth_tube(b, id, knee, knee + Vec3{0.0f, 0.075f * s, 0.0f}, 0.016f * s, 0.016f * s, 0.004f * s,
                             0.004f * s, pal.pale, pal.pale, 6, -0.92f, -0.92f, true);
            emit_smooth_tube(b, id, knee, foot, 0.026f * s, 0.03f * s, 0.01f * s, 0.012f * s, pal.body,
                             pal.pale * 0.9f, 10, 1.88f, -0.92f, true);
            emit_smooth_tube(b, id, foot, foot - R * (0.022f * sigma * s) - Vec3{0.0f, 0.025f * s, 0.0f},
                             0.01f * s, 0.01f * s, 0.002f * s, 0.002f * s, kArBone * 0.85f, kArBone * 0.85f, 6,
                             -0.88f, -0.88f, true);
        }
    }
    // Step 6: restore the object frame; the range closes with the saved flags.
    b.object_frame_active = saved_active;
    b.object_frame = saved_frame;
}

}  // namespace tw
