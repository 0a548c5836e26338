// The barrow hound: kit or ellipsoid torso and skull, glowing eyes, an
// opening jaw with teeth, an arched neck, a wagging tail and four legs that
// trot or gallop on two-bone joints, each with a four-toed paw.
#include <algorithm>
#include <cmath>

#include "client/mesh/creatures/sculpted_creature.h"
#include "client/mesh/creatures/sculpted_monsters.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

using namespace sculpted_creature_detail;

namespace {

// A body scale at or below this counts as unset and becomes 1, while a small real one is only
// raised to the minimum: 0.05 draws at 1.0, 0.3 at 0.55.
constexpr float kHoScaleFloor = 0.1f;
constexpr float kHoMinScale = 0.55f, kHoMaxScale = 2.5f;
constexpr float kHoTrotSpeed_mps = 2.2f;
constexpr float kHoGallopFrom_mps = 4.2f, kHoGallopSpan_mps = 2.4f;
constexpr Vec3 kHoClaw{0.22f, 0.20f, 0.17f};
constexpr Vec3 kHoTeeth{0.96f, 0.93f, 0.84f};
constexpr float kHoProxyRadius = 1.15f;
constexpr float kHoDegToRad = kPi / 180.0f;
constexpr WorldKitId kKitHoundSkull = static_cast<WorldKitId>(47);
constexpr WorldKitId kKitHoundTorso = static_cast<WorldKitId>(48);

bool ho_downed(CombatPhase p) { return p == CombatPhase::Downed || p == CombatPhase::Shattered; }

struct HoLegRow {
    // Negative z is forward and negative x is left in the body frame, so the front hips sit at z
    // -0.34. Hip and bone lengths are for scale 1 and must be multiplied by s where they are used.
    Vec3 hip;  // body frame, x s
    // The two phases are fractions of a full gait turn, not radians; upper and lower are bone
    // lengths for the joint solver.
    float walk_phase, gallop_phase, upper, lower;
    bool front;
};
constexpr HoLegRow kHoLegs[4] = {
    {{-0.12f, -0.07f, -0.34f}, 0.0f, 0.0f, 0.23f, 0.24f, true},
    {{0.12f, -0.07f, -0.34f}, 0.5f, 0.18f, 0.23f, 0.24f, true},
    {{-0.11f, -0.03f, 0.38f}, 0.5f, 0.68f, 0.25f, 0.26f, false},
    {{0.11f, -0.03f, 0.38f}, 0.0f, 0.52f, 0.25f, 0.26f, false},
};
constexpr float kHoTeethZ[4] = {-0.075f, -0.103f, -0.131f, -0.159f};

// Share of the gallop in the gait: 0 up to 4.2 m/s, 0.5 at 5.4, 1 from 6.6 on. Leg timing, stride,
// body bob and tail all blend by it, so they change gait together.
float gallop_share(float speed) { return std::clamp((speed - kHoGallopFrom_mps) / kHoGallopSpan_mps, 0.0f, 1.0f); }

Quat pitch_about_x(float a) { return Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a); }

struct HoPose { float height, lunge, pitch, roll, jaw_deg; };

// What a leg reads of the hound's frame and gait.
struct HoLegInputs {
    // Held by reference, so this struct must not outlive the state it was built from; it is made
    // for a single pass over the legs.
    const CombatantState& st;
    Transform body;
    Vec3 F, R, cb, cd;
    float s, t, G, g, p, lunge, speed;
};

// Step 9 for one leg: the two-bone joints, the bones, the paw and its toes.
void emit_hound_leg(MeshBatch& b, const HoLegInputs& in, int leg) {
    const CombatantState& st = in.st;
    const Transform& body = in.body;
    const Quat& rot = body.rot;
    const Vec3 &F = in.F, &R = in.R, &cb = in.cb, &cd = in.cd;
    const float s = in.s, t = in.t, G = in.G, g = in.g, p = in.p;
    // Rises from 0 to 1 at mid-phase and falls back to 0, so the strike's reach and lift return to
    // rest by the end of the phase.
    const float sp = sin_f(kPi * p);
    const bool downed = ho_downed(st.phase);
    const auto at = [s](float x, float y, float z) { return Vec3{x * s, y * s, z * s}; };
    const auto tube = [&b](const Transform& f, const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& c0,
                           const Vec3& c1, int segs, float m0, float m1) {
        emit_smooth_tube(b, f, a, e, r0, r0, r1, r1, c0, c1, segs, m0, m1, true);
    };
    const Transform id{};
    const HoLegRow& L = kHoLegs[leg];
    const float sigma = (leg % 2 == 0) ? -1.0f : 1.0f;
    // All legs share the cycle g and differ only by this offset. At 5.4 m/s leg 1 sits at 0.5 +
    // 0.5 * (0.18 - 0.5) = 0.34 of a turn.
    const float phi = g + kTwoPi * barrow_hound_leg_phase(leg, in.speed);
    float sphi, cphi;
    sincos_f(phi, sphi, cphi);
    // d is the paw's backward offset, subtracted along F below. The paw moves forward by sin(phi),
    // which grows while cos(phi) is positive, and the lift on the next line is nonzero just in
    // that half. So the paw rises on the forward swing and stays down on the backward one; at t =
    // 0 both vanish.
    float d = -sphi * s * t * (0.2f + 0.24f * G);
    float l = s * t * (0.08f + 0.1f * G) * std::max(cphi, 0.0f);
    // Wind-up and strike replace the stride of the front paws only: they draw back by up to 0.06
    // s, then reach 0.26 s forward and 0.2 s up at mid-strike. The rear legs keep the gait values.
    if (L.front && st.phase == CombatPhase::Windup) {
        d = 0.06f * s * p;
    } else if (L.front && st.phase == CombatPhase::Release) {
        d = -0.26f * s * sp;
        l = 0.2f * s * sp;
    }
    const float c = L.front ? 0.34f * s : -0.38f * s;
    // A standing paw is placed from st.pos along the level F and R, so body bob, pitch and crouch
    // do not drag it off the ground and the joints flex instead. A downed paw is placed in the
    // body frame so that it rolls over with the torso.
    const Vec3 T = downed ? body.transform_point(at(0.14f * sigma, -0.38f, L.front ? -0.32f : 0.36f))
                          : st.pos + F * (in.lunge + c - d) + R * (0.125f * sigma * s) +
                                Vec3{0.0f, 0.025f * s + l, 0.0f};
    // The solver aims at the wrist, above and behind the paw point T, not at the paw itself. The
    // toes later bridge the distance from the wrist down to T.
    const Vec3 wrist = T + rot.rotate(at(0, 0.115f, L.front ? 0.025f : 0.055f));
    const Vec3 H = body.transform_point(L.hip * s);
    // The pole sets which way the middle joint bends: positive z sends the front elbow backward,
    // negative z sends the rear knee forward. The small sigma term turns both slightly outward.
    const Vec3 pole = L.front ? rot.rotate({0.04f * sigma, -0.15f, 0.88f}) : rot.rotate({0.05f * sigma, 0.1f, -0.9f});
    Vec3 Pt;
    // Pt is where the lower bone really ends, which differs from wrist when the target is out of
    // reach. The shin, wrist knob and toes are built from Pt so that the limb stays joined.
    const Vec3 Mj = solve_two_bone_ik(H, wrist, pole, L.upper * s, L.lower * s, Pt);
    if (L.front) {
        emit_anatomical_long_bone(b, H, Mj, 0.026f * s, 0.019f * s, 0.023f * s, cb, cd, 12);
        const Vec3 elbow = Mj + rot.rotate(at(0, 0.022f, 0.032f));
        tube(id, Mj, elbow, 0.015f * s, 0.01f * s, cd, cd, 10, -0.89f, -0.89f);
        emit_anatomical_long_bone(b, Mj + F * (0.008f * s), Pt + F * (0.006f * s), 0.018f * s, 0.014f * s,
                                  0.017f * s, cb, cd, 12);
        // A thinner second bone runs from the elbow knob down the back of the forearm and stops at
        // 85% of its length, short of the wrist.
        tube(id, elbow, Mj + (Pt - Mj) * 0.85f - F * (0.01f * s), 0.011f * s, 0.006f * s, cd, cd, 10, -0.87f,
             -0.87f);
    } else {
        emit_anatomical_long_bone(b, H, Mj, 0.03f * s, 0.022f * s, 0.025f * s, cb, cd, 12);
        emit_smooth_ellipsoid(b, id, Mj + F * (0.02f * s), at(0.014f, 0.017f, 0.014f), cb * 1.03f, 5, 10, -0.94f);
        emit_anatomical_long_bone(b, Mj, Pt, 0.022f * s, 0.015f * s, 0.018f * s, cb, cd, 12);
        tube(id, Mj + R * (0.015f * sigma * s) - F * (0.008f * s), Mj + (Pt - Mj) * 0.84f + R * (0.011f * sigma * s),
             0.009f * s, 0.005f * s, cd, cd, 8, -0.87f, -0.87f);
        tube(id, Pt, Pt - F * (0.044f * s) + Vec3{0.0f, 0.024f * s, 0.0f}, 0.016f * s, 0.012f * s, cb * 0.96f,
             cb * 0.96f, 10, -0.91f, -0.91f);
    }
    emit_smooth_ellipsoid(b, Transform{Pt, rot}, {}, at(0.022f, 0.022f, 0.024f), cd, 5, 10, -0.88f);
    for (int k = 0; k < 4; ++k) {
        // Spreads the toes evenly over -1, -1/3, 1/3, 1. The reach S falls with u squared, so the
        // outer toes extend 0.038 s and the inner two about 0.050 s.
        const float u = (static_cast<float>(k) - 1.5f) / 1.5f;
        const float a = 0.026f * u * s;
        const float S = (0.052f - 0.014f * u * u) * s;
        // Each toe is a chain of three tubes sharing end points: bunched at the wrist, wider at
        // the knuckle K1, widest at K2. The claw then drops 0.016 s, so on a planted paw, whose T
        // is 0.025 s up, its tip stays 0.009 s above st.pos.
        const Vec3 K0 = Pt + R * (0.45f * a);
        const Vec3 K1 = T + R * a + F * (0.45f * S) + Vec3{0.0f, 0.018f * s, 0.0f};
        const Vec3 K2 = T + R * (1.18f * a) + F * S;
        const Vec3 K3 = K2 + F * (0.032f * s) - Vec3{0.0f, 0.016f * s, 0.0f};
        tube(id, K0, K1, 0.0085f * s, 0.0072f * s, cb, cb, 8, -0.92f, -0.92f);
        tube(id, K1, K2, 0.0072f * s, 0.0058f * s, cb * 0.96f, cb * 0.96f, 8, -0.9f, -0.9f);
        tube(id, K2, K3, 0.0062f * s, 0.0014f * s, kHoClaw, kHoClaw, 8, -0.86f, -0.86f);
    }
}

}  // namespace

bool is_barrow_hound_combatant(const CombatantState& state, bool force) {
    return force || creature_name_contains(state.name, "hound") || creature_name_contains(state.name, "wolf");
}

float barrow_hound_scale(const CombatantState& state) {
    const float k = creature_body_scale(state);
    return std::clamp(k > kHoScaleFloor ? k : 1.0f, kHoMinScale, kHoMaxScale);
}

float barrow_hound_leg_phase(int leg, float speed) {
    // The index is clamped because callers outside this file can pass any value; one outside 0-3
    // reads the nearest row instead of running off the table.
    const HoLegRow& L = kHoLegs[std::clamp(leg, 0, 3)];
    return L.walk_phase + gallop_share(speed) * (L.gallop_phase - L.walk_phase);
}

float barrow_hound_jaw_deg(CombatPhase phase, float p, float pant) {
    // Tested before the switch, so both downed phases hold a fixed slack jaw whatever p and pant
    // are.
    if (ho_downed(phase)) return -18.0f;
    switch (phase) {
        case CombatPhase::Windup: return -30.0f * p - 8.0f;
        case CombatPhase::Release:
            // The jaw starts at -38, where the wind-up ends, widens to -44 at p = 0.42, then snaps
            // to -2 by p = 0.70 and holds. The pieces meet at these values, so changing one means
            // changing its neighbour.
            return p < 0.42f ? -38.0f - 6.0f * p / 0.42f : -44.0f + 42.0f * std::clamp((p - 0.42f) / 0.28f, 0.0f, 1.0f);
        case CombatPhase::Flinched:
        case CombatPhase::ParryStunned: return -24.0f * (1.0f - p);
        // Idle panting swings between -5 and -9 degrees as pant runs from -1 to 1.
        default: return -4.0f * (0.5f * pant + 0.5f) - 5.0f;
    }
}

void emit_sculpted_barrow_hound(MeshBatch& b, const CombatantState& st, float time) {
    if (!b.filter_accepts()) return;
    // Step 0: derived values, the pose, the body, head and jaw frames.
    const float s = barrow_hound_scale(st);
    // creature_hit_meter returns 0 for every state, so the pale bone colour and the white tint are
    // the ones drawn, and orange eyes come from the fire hound variant alone.
    const uint8_t meter = creature_hit_meter(st);
    const Vec3 cb = meter <= 25 ? Vec3{0.86f, 0.82f, 0.72f} : Vec3{0.56f, 0.48f, 0.42f};
    const Vec3 cd = cb * 0.79f;
    const Vec3 eye = (meter > 40 || creature_monster_variant(st) == kMonsterVariantFireHound)
                         ? Vec3{1.15f, 0.46f, 0.12f}
                         : Vec3{0.34f, 0.98f, 0.78f};
    const Vec3 tint = meter <= 25 ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.68f, 0.58f, 0.50f};
    // Vertical speed is left out, so falling or jumping does not drive the gait.
    const float v = std::sqrt(st.vel.x * st.vel.x + st.vel.z * st.vel.z);
    const float t = std::clamp(v / kHoTrotSpeed_mps, 0.0f, 1.0f);
    const float G = gallop_share(v);
    const float g = creature_walk_cycle(st) * 1.45f + (1.0f - t) * 1.2f * time;
    // The floor of 0.05 keeps a phase of zero length from dividing by zero, and the clamp holds
    // progress at 1 once the phase has overrun.
    const float p = std::clamp(cf::phase_time(st) / std::max(st.phase_duration, 0.05f), 0.0f, 1.0f);
    // The entity id shifts the phase so that hounds side by side do not pant in step.
    const float pant = sin_f(4.5f * time + static_cast<float>(st.entity_id));
    const bool downed = ho_downed(st.phase);
    const float P = std::clamp(st.pitch * 0.35f, -0.35f, 0.35f);
    const float sp = sin_f(kPi * p);
    HoPose pose{0.56f * s, 0.0f, P, 0.0f, barrow_hound_jaw_deg(st.phase, p, pant)};
    if (downed) {
        // Each branch builds a whole new HoPose before assigning it, so pose.jaw_deg still reads
        // the angle set above. The roll of 1.38 radians, about 79 degrees, lays the hound on its
        // side.
        pose = {0.16f * s, 0.0f, -0.08f, 1.38f, pose.jaw_deg};
    } else if (st.phase == CombatPhase::Windup) {
        pose = {0.56f * s - 0.1f * s * p, -0.08f * s * p, P + 0.16f * p, 0.0f, pose.jaw_deg};
    } else if (st.phase == CombatPhase::Release) {
        pose = {0.56f * s + 0.14f * s * sp, 0.22f * s * sp, P - 0.18f * sp, 0.0f, pose.jaw_deg};
    } else if (st.phase == CombatPhase::Flinched || st.phase == CombatPhase::ParryStunned) {
        pose = {0.56f * s, 0.0f, P + 0.22f * (1.0f - p), 0.0f, pose.jaw_deg};
    } else {
        // The trot bobs twice per cycle, once for each diagonal pair, and the gallop once but
        // deeper. The weights blend by G, and the trot's also by t, so a standing hound does not
        // bob.
        pose.height = 0.56f * s + s * (G * 0.045f * sin_f(g) + (1.0f - G) * t * 0.018f * sin_f(2.0f * g));
        pose.pitch = P + G * 0.095f * cos_f(g);
    }
    float sy, cy;
    sincos_f(st.yaw, sy, cy);
    // At yaw 0 forward is -z and right is +x. Both vectors stay level whatever the body's pitch,
    // which is why paws are placed with them and not with rot.
    const Vec3 F{-sy, 0.0f, -cy};
    const Vec3 R{cy, 0.0f, -sy};
    const Vec3 centre = st.pos + Vec3{0.0f, pose.height, 0.0f} + F * pose.lunge;
    const Quat rot = creature_body_rotation(st.yaw, pose.pitch, pose.roll);
    const Transform body{centre, rot};
    const float head_pitch = st.phase == CombatPhase::Windup    ? -0.22f * p
                             : st.phase == CombatPhase::Release ? 0.18f * sp
                                                                : -0.06f * t * cos_f(g - 0.3f);
    // Frames nest body, head, jaw: a lunge or roll carries the skull and a nod carries the jaw, so
    // a part need only be placed in its own parent.
    const Transform head = body * Transform{{0.0f, 0.24f * s, -0.58f * s}, pitch_about_x(head_pitch - 0.18f)};
    const Transform jaw = head * Transform{{0.0f, -0.024f * s, 0.028f * s}, pitch_about_x(pose.jaw_deg * kHoDegToRad)};
    const auto at = [s](float x, float y, float z) { return Vec3{x * s, y * s, z * s}; };
    const auto tube = [&b](const Transform& f, const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& c0,
                           const Vec3& c1, int segs, float m0, float m1) {
        emit_smooth_tube(b, f, a, e, r0, r0, r1, r1, c0, c1, segs, m0, m1, true);
    };
    const Transform id{};

    // Step 1: the hound's own sun-shadow-only range.
    MeshBatch::ScopedShadowRange range(b, false, true);
    // Step 2: the point-shadow proxy card.
    add_creature_proxy_card(b, centre, R * (0.16f * s), rot.rotate({0.0f, 0.0f, -0.34f * s}), rot.rotate({0.0f, 0.0f, 0.34f * s}),
                            kHoProxyRadius * s);
    // Step 3: torso and skull, kit meshes when the library is loaded.
    if (b.kits().loaded) {
        // Kit meshes replace only the torso and skull; jaw, neck, tail and legs are modelled below
        // in either case, so both versions must fit the same body and head frames.
        b.add_sculpted_kit_mesh(kKitHoundTorso, body, {s, s, s}, tint, false);
        b.add_sculpted_kit_mesh(kKitHoundSkull, head, {s, s, s}, tint, false);
    } else {
        emit_smooth_ellipsoid(b, body, at(0, 0, -0.04f), at(0.14f, 0.15f, 0.38f), cb, 6, 12, -0.9f);
        emit_smooth_ellipsoid(b, head, at(0, 0.01f, -0.08f), at(0.07f, 0.06f, 0.16f), cb, 6, 12, -0.92f);
    }
    // Step 4: body-relative local positions.
    const uint8_t saved_active = b.object_frame_active;
    const Transform saved_frame = b.object_frame;
    b.object_frame_active = 1;
    // push_smooth_vert_tri passes each point through this frame, so the inverse body transform
    // gives vertices a position fixed to the hound while it moves. Anything emitted before this
    // point keeps the caller's frame. A return added between here and the end would leave the
    // batch in the hound's frame.
    b.object_frame = body.inverse();
    // Step 5: eyes.
    if (!downed)
        for (float x : {-1.0f, 1.0f})
            b.add_box(Transform{head.transform_point(at(0.052f * x, 0.024f, -0.022f)), head.rot},
                      at(0.01f, 0.011f, 0.014f), eye, true, kGlowMaterial);
    // Step 6: the jaw, left then right, then the chin.
    for (float x : {-1.0f, 1.0f}) {
        emit_smooth_ellipsoid(b, jaw, at(0.042f * x, 0.008f, -0.012f), at(0.01f, 0.032f, 0.028f), cd, 5, 10, -0.88f);
        emit_smooth_tube(b, jaw, at(0.042f * x, -0.014f, -0.01f), at(0.018f * x, -0.016f, -0.228f), 0.008f * s,
                         0.014f * s, 0.006f * s, 0.01f * s, cd, cb, 12, -0.89f, -0.93f, true);
        tube(jaw, at(0.022f * x, -0.012f, -0.205f), at(0.024f * x, 0.026f, -0.2f), 0.0068f * s, 0.0016f * s, kHoTeeth,
             kHoTeeth, 8, -0.95f, -0.95f);
        for (int k = 0; k < 4; ++k)
            tube(jaw, at(0.03f * x, -0.012f, kHoTeethZ[k]), at(0.029f * x, k == 1 ? 0.008f : 0.002f, kHoTeethZ[k]),
                 0.0055f * s, 0.002f * s, kHoTeeth * 0.96f, kHoTeeth * 0.96f, 6, -0.92f, -0.92f);
    }
    emit_smooth_ellipsoid(b, jaw, at(0, -0.016f, -0.232f), at(0.02f, 0.009f, 0.018f), cb * 0.95f, 5, 10, -0.93f);
    // Step 7: the arched neck.
    const Vec3 neck_base = body.transform_point(at(0, 0.088f, -0.38f));
    const Vec3 arch = rot.rotate(at(0, 0.042f, 0.025f));
    // The sine is 0 at u = 0 and u = 1, so the arch lifts only the middle and the curve still
    // meets the shoulders and the skull exactly.
    const auto neck_at = [&](float u) { return neck_base + (head.pos - neck_base) * u + arch * sin_f(kPi * u); };
    for (int i = 1; i <= 5; ++i) {
        const float u0 = static_cast<float>(i - 1) / 5.0f, u1 = static_cast<float>(i) / 5.0f;
        const Vec3 a = neck_at(u0), e = neck_at(u1);
        // Neighbouring pieces share their joint, but each starts 0.002 s thicker than the last one
        // ended (0.0328 s after 0.0308 s at u = 0.2), which leaves a ridge at every vertebra.
        tube(id, a, e, s * (0.034f - 0.006f * u0), s * (0.032f - 0.006f * u1), cb, cb, 12, -0.92f, -0.92f);
        const Vec3 mid = (a + e) * 0.5f;
        tube(id, mid, mid + rot.rotate(at(0, 0.038f, 0.014f)), 0.009f * s, 0.004f * s, cd, cd, 8, -0.88f, -0.88f);
    }
    // Step 8: spine and tail.
    Vec3 prev = at(0, 0.072f, 0.46f);
    for (int i = 0; i < 7; ++i) {
        const float J = static_cast<float>(i + 1) / 7.0f;
        // Droop below the tail root. At the tip it is 0.16 s when standing, 0.02 s at full gallop
        // and 0.04 s in a strike, so the tail straightens with speed and attack.
        const float M = st.phase == CombatPhase::Release ? 0.04f * J : (0.22f - 0.14f * G) * J - 0.06f * J * J;
        // The swing grows with J, so the root hardly moves while the tip wags widest, and the -2.1
        // J lag makes the bend travel toward the tip.
        const float w = downed ? 0.0f : J * (0.045f + 0.065f * t) * sin_f(5.2f * time + 0.8f * g - 2.1f * J);
        const Vec3 end = at(w, 0.072f - M, 0.46f + 0.38f * J);
        const Vec3 c = (i % 2 == 0) ? cb * 0.94f : cd;
        tube(body, prev, end, s * 0.017f * (1.0f - 0.55f * static_cast<float>(i) / 7.0f), s * 0.015f * (1.0f - 0.65f * J),
             c, c, 10, -0.89f, -0.89f);
        prev = end;
    }
    // Step 9: the legs, front left, front right, rear left, rear right.
    const HoLegInputs li{st, body, F, R, cb, cd, s, t, G, g, p, pose.lunge, v};
    for (int leg = 0; leg < 4; ++leg) emit_hound_leg(b, li, leg);
    // Step 10: restore the object frame; the range closes with the saved flags.
    b.object_frame_active = saved_active;
    b.object_frame = saved_frame;
}

}  // namespace tw
