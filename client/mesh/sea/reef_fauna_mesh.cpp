// The reef's small animals (see reef_fauna_mesh.h).
#include "client/mesh/sea/reef_fauna_mesh.h"

#include "client/mesh/batch/megafauna_primitives.h"
#include "shared/base/float_math.h"

#include <array>

namespace tw {
namespace {

using detail_megafauna::emit_tapered_prism;
using detail_megafauna::emit_tri;

// Builds five kinds of small sea animal, each through its own public function that turns one
// instance into triangles appended to the caller's list. The functions share thin wrappers for
// triangles, prisms and octahedra but no state, so their order does not matter. Points are mostly
// scaled by the animal's size, worked out in its local frame and then turned into the world; ink,
// pearl tips and the hang of tentacles follow the world axes instead. The wrappers pass zero local
// positions, so the jelly's bell and the seahorse's fin call emit_tri directly to give their own.
constexpr Vec3 kReefNoLocal{};

// A flat triangle with no local positions.
void reef_tri(std::vector<GpuVertex>& out, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1,
         const Vec3& c2, float material) {
    emit_tri(out, p0, p1, p2, c0, c1, c2, material, kReefNoLocal, kReefNoLocal, kReefNoLocal);
}

// A prism with no local positions.
void reef_prism(std::vector<GpuVertex>& out, const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Vec3& ca,
           const Vec3& cb, float material, bool capped) {
    emit_tapered_prism(out, a, b, ra, rb, sides, ca, cb, material, capped, kReefNoLocal, kReefNoLocal);
}

// A world-aligned octahedron about c with tips at distance r: the upper
// half's four faces, then the lower half's.
void reef_octahedron(std::vector<GpuVertex>& out, const Vec3& c, float r, const Vec3& colour, float material) {
    const Vec3 px = c + Vec3{r, 0, 0}, nx = c - Vec3{r, 0, 0}, py = c + Vec3{0, r, 0}, ny = c - Vec3{0, r, 0},
               pz = c + Vec3{0, 0, r}, nz = c - Vec3{0, 0, r};
    const Vec3 k = colour;
    reef_tri(out, py, px, pz, k, k, k, material);
    reef_tri(out, py, pz, nx, k, k, k, material);
    reef_tri(out, py, nx, nz, k, k, k, material);
    reef_tri(out, py, nz, px, k, k, k, material);
    reef_tri(out, ny, pz, px, k, k, k, material);
    reef_tri(out, ny, nx, pz, k, k, k, material);
    reef_tri(out, ny, nz, nx, k, k, k, material);
    reef_tri(out, ny, px, nz, k, k, k, material);
}

// ---- Clam ----
constexpr float kSmallValveShare = 0.42f, kLargeValveShare = 0.72f;
constexpr float kHingeShade = 0.75f;
constexpr int kValvePoints = 8;
constexpr float kValveSweep = 1.64f, kValveHalfSweep = 0.82f;
constexpr Vec3 kPearlColour{0.96f, 0.94f, 0.88f};
constexpr float kPearlHeight = 0.22f, kPearlRadius = 0.095f;

void emit_valve(std::vector<GpuVertex>& out, const procgen::ReefBivalveInstance& c, float b, float o) {
    // o is -1 or 1 and picks the valve. Each turns about the hinge's x axis by half a radian at
    // openness 1, so the two part by 1 radian in all.
    const float beta = o * c.openness * 0.5f;
    const float cb = cos_f(beta), sb = sin_f(beta);
    const auto at = [&](const Vec3& p) {
        return c.position + c.rotation.rotate(Vec3{p.x, p.y * cb - p.z * sb, p.y * sb + p.z * cb});
    };
    const Vec3 H = at({0.0f, 0.02f * b, 0.0f});
    std::array<Vec3, kValvePoints> I{}, E{};
    for (int k = 0; k < kValvePoints; ++k) {
        const bool even = k % 2 == 0;
        const float th = kValveSweep * static_cast<float>(k) / static_cast<float>(kValvePoints - 1) - kValveHalfSweep;
        // Even and odd points alternate between a short, low lip and a long, high one, which gives
        // the scalloped edge: the lip reaches 0.54 b at k = 0 and 0.7 b at k = 1.
        const float r = even ? 0.54f : 0.7f, h = even ? 0.14f : 0.19f, s = sin_f(th);
        I[static_cast<size_t>(k)] = at({0.45f * b * s, 0.52f * b * r, 0.24f * o * b});
        E[static_cast<size_t>(k)] = at({0.68f * b * s, b * r, o * b * h});
    }
    const Vec3 S = c.shell_colour, M = c.mantle_colour, hinge = S * kHingeShade;
    constexpr float m = kBivalveValveMaterial;
    for (size_t k = 0; k + 1 < kValvePoints; ++k) {
        // Three triangles, each emitted in both windings: shell colour one way and mantle colour
        // the other. Seven steps make 42 triangles a valve.
        reef_tri(out, H, I[k], I[k + 1], hinge, S, S, m);
        reef_tri(out, H, I[k + 1], I[k], M, M, M, m);
        reef_tri(out, I[k], E[k], E[k + 1], S, S, S, m);
        reef_tri(out, I[k], E[k + 1], I[k + 1], S, S, S, m);
        reef_tri(out, I[k], E[k + 1], E[k], M, M, M, m);
        reef_tri(out, I[k], I[k + 1], E[k + 1], M, M, M, m);
    }
}

// ---- Octopus ----
constexpr float kOctopusUnitShare = 0.62f;
constexpr Vec3 kOctopusBelly{0.94f, 0.86f, 0.78f};
constexpr float kBellyShare = 0.55f;
constexpr int kMantleStations = 4, kMantleSegments = 7;
constexpr std::array<Vec3, kMantleStations> kMantleCentres{
    Vec3{0, 0.22f, -0.12f}, Vec3{0, 0.28f, 0.10f}, Vec3{0, 0.34f, 0.38f}, Vec3{0, 0.40f, 0.62f}};
constexpr std::array<float, kMantleStations> kMantleHalfWidth{0.16f, 0.26f, 0.28f, 0.12f};
constexpr std::array<float, kMantleStations> kMantleHalfHeight{0.15f, 0.24f, 0.26f, 0.11f};
constexpr int kArms = 8, kArmJoints = 4, kArmSides = 4;
// Close to half the 0.785 rad between arms, so none of them lies on the local x or z axis.
constexpr float kArmTwist = 0.39f;
constexpr float kArmRootRadius = 0.072f;
constexpr Vec3 kInkColour{0.025f, 0.028f, 0.045f};
struct InkPuff {
    Vec3 offset;
    float radius;
};
constexpr std::array<InkPuff, 4> kInkPuffs{InkPuff{{0, 0, 0}, 0.55f}, InkPuff{{0.36f, 0.22f, -0.18f}, 0.42f},
                                           InkPuff{{-0.32f, 0.18f, 0.24f}, 0.42f},
                                           InkPuff{{0.12f, 0.42f, 0.2f}, 0.42f}};

// Joint k (1..4) of arm g in the octopus's local frame, in units of a.
Vec3 arm_joint(const procgen::ReefOctopusInstance& o, float a, float cphi, float sphi, int g, int k) {
    const float w = static_cast<float>(k) / static_cast<float>(kArmJoints);
    // The wave runs outward, since a joint further along lags by up to 2.6 rad, and 0.9 per arm
    // keeps neighbours out of step.
    const float q = sin_f(0.9f * static_cast<float>(g) + o.arm_phase - 2.6f * w);
    const float C = 0.12f * w * q, A = 0.78f * w;
    // S is the spread pose: A + 0.15 out along the arm's own direction, with the sway C at right
    // angles to it. The max holds the arch at zero should the sine at w = 1 come out slightly
    // negative.
    const Vec3 S = Vec3{cphi * (A + 0.15f) - sphi * C, 0.12f * (1.0f - w) + 0.04f * std::max(sin_f(kPi * w), 0.0f),
                        sphi * (A + 0.15f) + cphi * C - 0.08f} *
                   a;
    // J is the jetting pose, the arms drawn together and trailing toward +z. The blend below gives
    // S at jet 0 and J at jet 1; jet is not clamped. Both poses are already multiplied by a.
    const Vec3 J = Vec3{0.1f * cphi * (1.0f - 0.6f * w), 0.14f - 0.06f * w, 0.92f * w + 0.12f + 0.35f * C} * a;
    return S + (J - S) * o.jet;
}

void emit_arms(std::vector<GpuVertex>& out, const procgen::ReefOctopusInstance& o, float a, const Vec3& D,
               const Vec3& V) {
    const Transform frame{o.position, o.rotation};
    for (int g = 0; g < kArms; ++g) {
        const float phi = kTwoPi * static_cast<float>(g) / static_cast<float>(kArms) + kArmTwist;
        const float cphi = cos_f(phi), sphi = sin_f(phi);
        // The root depends on neither the sway nor jet, so the arms stay attached while the joints
        // move.
        Vec3 prev = frame.transform_point({0.15f * a * cphi, 0.14f * a, a * (0.15f * sphi - 0.08f)});
        float radius = kArmRootRadius * a;
        for (int k = 1; k <= kArmJoints; ++k) {
            const Vec3 joint = frame.transform_point(arm_joint(o, a, cphi, sphi, g, k));
            const float A = 0.78f * static_cast<float>(k) / static_cast<float>(kArmJoints);
            // Thins along the arm from 0.072 a to about 0.016 a at the tip. A piece starts with
            // the radius the one before it ended on, so there is no step at a joint, and only the
            // last piece is capped.
            const float end = kArmRootRadius * a * (1.0f - A);
            reef_prism(out, prev, joint, radius, end, kArmSides, D, V, kOctopusArmMaterial, k == kArmJoints);
            prev = joint, radius = end;
        }
    }
}

// ---- Medusa ----
constexpr int kBellPoints = 8;
constexpr Vec3 kApexLocal{0, 0.2f, 0}, kUpperLocal{0.1f, 0.1f, 0}, kRimLocal{0.1f, 0.05f, 0};
constexpr int kTentacleSides = 3;

void emit_bell(std::vector<GpuVertex>& out, const procgen::MedusaJellyInstance& j, float h, float k1, float k2) {
    const Transform frame{j.position, j.rotation};
    const Vec3 A = frame.transform_point({0.0f, 0.68f * h * k1, 0.0f});
    std::array<Vec3, kBellPoints> U{}, L{};
    for (int i = 0; i < kBellPoints; ++i) {
        const float th = kTwoPi * static_cast<float>(i) / static_cast<float>(kBellPoints);
        const float c = cos_f(th), s = sin_f(th);
        U[static_cast<size_t>(i)] = frame.transform_point({0.78f * h * k2 * c, 0.28f * h * k1, 0.78f * h * k2 * s});
        L[static_cast<size_t>(i)] = frame.transform_point({1.02f * h * k2 * c, -0.08f * h * k1, 1.02f * h * k2 * s});
    }
    const Vec3 bell = j.bell_colour, glow = j.glow_colour;
    constexpr float m = kJellyMaterial;
    for (size_t i = 0; i < kBellPoints; ++i) {
        const size_t n = (i + 1) % kBellPoints;
        emit_tri(out, A, U[n], U[i], glow, bell, bell, m, kApexLocal, kUpperLocal, kUpperLocal);
        emit_tri(out, U[i], U[n], L[n], bell, bell, glow, m, kUpperLocal, kUpperLocal, kRimLocal);
        emit_tri(out, U[i], L[n], L[i], bell, glow, glow, m, kUpperLocal, kRimLocal, kRimLocal);
    }
}

void emit_tentacles(std::vector<GpuVertex>& out, const procgen::MedusaJellyInstance& j, float h, float k2) {
    const Transform frame{j.position, j.rotation};
    for (int i = 0; i < kBellPoints; ++i) {
        const bool odd = i % 2 == 1;
        const float fi = static_cast<float>(i);
        const float th = kTwoPi * fi / static_cast<float>(kBellPoints);
        const float r = h * k2 * (odd ? 0.88f : 0.28f);
        const Vec3 root = frame.transform_point({r * cos_f(th), -0.06f * h, r * sin_f(th)});
        // The hang is in world space: tentacles fall straight down whatever the tilt.
        const float len = h * (odd ? 2.85f : 1.95f);
        const float X = 0.32f * h * sin_f(j.pulse_phase - 1.1f + fi);
        const float Y = 0.32f * h * cos_f(1.3f * fi + j.pulse_phase - 0.8f);
        // mid is half way on the straight line from root to tip, so it adds no bend; it is where
        // the taper changes rate and the colour has reached glow. Both pieces have 0.65 r0 there.
        const Vec3 mid = root + Vec3{X / 2.0f, -len / 2.0f, Y / 2.0f};
        const Vec3 tip = root + Vec3{X, -len, Y};
        const float r0 = h * (odd ? 0.032f : 0.085f);
        reef_prism(out, root, mid, r0, 0.65f * r0, kTentacleSides, j.bell_colour, j.glow_colour, kJellyMaterial, false);
        reef_prism(out, mid, tip, 0.65f * r0, 0.2f * r0, kTentacleSides, j.glow_colour, j.glow_colour, kJellyMaterial,
              true);
    }
}

// ---- Crab and shrimp ----
constexpr int kCarapacePoints = 8;
constexpr int kCrustaceanLegs = 3;

// Carries one animal and the output list for the crab and shrimp parts. Points and radii are given
// for a size of 1; at and tube multiply them by the size, so callers must not. Neither pointer is
// owned.
struct ShellFrame {
    const procgen::BenthicCrustaceanInstance* c;
    std::vector<GpuVertex>* out;
    Vec3 at(const Vec3& p) const { return c->position + c->rotation.rotate(p * c->size); }
    void tube(const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Vec3& ca, const Vec3& cb,
              bool capped) const {
        reef_prism(*out, at(a), at(b), ra * c->size, rb * c->size, sides, ca, cb, kCrustaceanMaterial, capped);
    }
};

void emit_crab_side(const ShellFrame& f, float sigma, float leg_offset) {
    const procgen::BenthicCrustaceanInstance& c = *f.c;
    const Vec3 S = c.shell_colour, B = c.limb_colour;
    // Raises the claw with alarm: its tip goes from y = 0.20 at alarm 0 to 0.32 at alarm 1, and
    // the elbow rises by half as much.
    const float lambda = 0.08f + 0.12f * c.alarm;
    const Vec3 elbow{0.24f * sigma, 0.11f + 0.5f * lambda, -0.16f};
    f.tube({0.14f * sigma, 0.08f, -0.1f}, elbow, 0.032f, 0.028f, 3, S, S, false);
    f.tube(elbow, {0.18f * sigma, 0.12f + lambda, -0.32f}, 0.045f, 0.018f, 4, S, B, true);
    for (int j = 0; j < kCrustaceanLegs; ++j) {
        const float fj = static_cast<float>(j);
        const float z = 0.09f * fj - 0.05f;
        // The max cuts off the lower half of the sine, so a foot stays down for half the cycle and
        // lifts by up to 0.045 in the other half. The legs of one side are 2 rad apart, and
        // leg_offset shifts the whole side.
        const float n = 0.045f * std::max(sin_f(c.gait_phase + 2.0f * fj + leg_offset), 0.0f);
        const Vec3 hip{0.18f * sigma, 0.07f, z}, knee{0.3f * sigma, 0.13f + n, z},
            foot{0.38f * sigma, 0.01f + n, z + 0.02f};
        f.tube(hip, knee, 0.02f, 0.015f, 3, S, B, false);
        f.tube(knee, foot, 0.015f, 0.008f, 3, B, B, true);
    }
}

void emit_crab(const ShellFrame& f) {
    const procgen::BenthicCrustaceanInstance& c = *f.c;
    const Vec3 S = c.shell_colour, B = c.limb_colour;
    // The shell is two fans of eight triangles that share the rim R, an ellipse 0.44 by 0.32
    // across; the lower fan runs the other way round so that it faces down.
    const Vec3 top = f.at({0.0f, 0.14f, 0.0f}), bottom = f.at({0.0f, 0.03f, 0.0f});
    std::array<Vec3, kCarapacePoints> R{};
    for (int j = 0; j < kCarapacePoints; ++j) {
        const float th = kTwoPi * static_cast<float>(j) / static_cast<float>(kCarapacePoints);
        R[static_cast<size_t>(j)] = f.at({0.22f * cos_f(th), 0.085f, 0.16f * sin_f(th)});
    }
    for (size_t j = 0; j < kCarapacePoints; ++j) {
        const size_t n = (j + 1) % kCarapacePoints;
        reef_tri(*f.out, top, R[n], R[j], S, S, B, kCrustaceanMaterial);
        reef_tri(*f.out, bottom, R[j], R[n], B, B, B, kCrustaceanMaterial);
    }
    // The right side's legs step one radian after the left's.
    emit_crab_side(f, -1.0f, 0.0f);
    emit_crab_side(f, 1.0f, 1.0f);
}

constexpr std::array<float, 3> kShrimpLegZ{-0.14f, -0.03f, 0.08f};

void emit_shrimp(const ShellFrame& f) {
    const procgen::BenthicCrustaceanInstance& c = *f.c;
    const Vec3 S = c.shell_colour, B = c.limb_colour;
    f.tube({0.0f, 0.1f, -0.24f}, {0.0f, 0.11f, 0.06f}, 0.075f, 0.095f, 5, B, S, false);
    f.tube({0.0f, 0.11f, 0.06f}, {0.0f, 0.06f, 0.34f}, 0.088f, 0.042f, 5, S, S, false);
    const Vec3 root = f.at({0.0f, 0.06f, 0.32f}), left = f.at({-0.14f, 0.03f, 0.46f}),
               right = f.at({0.14f, 0.03f, 0.46f});
    reef_tri(*f.out, root, left, right, S, B, B, kCrustaceanMaterial);
    reef_tri(*f.out, root, right, left, S, B, B, kCrustaceanMaterial);
    for (const float sigma : {-1.0f, 1.0f}) {
        // sigma inside the sine sets the two feelers 2 rad apart, so they do not wave as mirror
        // images; alarm 1 lifts the tips by 0.08.
        const Vec3 tip{sigma * (0.24f + 0.08f * sin_f(sigma + 0.35f * c.gait_phase)), 0.24f + 0.08f * c.alarm, -0.68f};
        f.tube({0.04f * sigma, 0.12f, -0.23f}, tip, 0.014f, 0.004f, 3, B, B, true);
        for (const float z : kShrimpLegZ)
            f.tube({0.07f * sigma, 0.08f, z}, {0.22f * sigma, 0.01f, z - 0.04f}, 0.016f, 0.007f, 3, S, B, true);
    }
}

// ---- Seahorse ----
constexpr float kSeahorseUnitShare = 0.34f;
constexpr Vec3 kSeahorseLight{0.98f, 0.92f, 0.72f};
constexpr float kSeahorseLightShare = 0.45f;
constexpr int kSpinePoints = 9;
constexpr float kHeadShare = 0.35f;
constexpr float kTrunkStart = 0.15f, kTrunkEnd = 0.48f;
constexpr int kSpineSides = 5, kHeadSides = 4;
constexpr Vec3 kFinBaseLocal{0, 0, 0.2f}, kFinTipLocal{0, 0, 0.5f};

Vec3 spine_point(float t, float curl) {
    // Head and neck: y falls from 0.55 to about 0.165 at t = 0.35, while z bows forward by up to
    // 0.1 and returns to 0, close to where the second part starts (y 0.16, z 0).
    if (t < kHeadShare) {
        const float d = sin_f(kPi * t / kHeadShare);
        return {0.0f, 0.55f - 1.1f * t, -0.1f * d};
    }
    const float g = (t - kHeadShare) / (1.0f - kHeadShare);
    // The turn grows with g squared, so the coil tightens toward the tip. With curl 0 the tip
    // turns 2.6 rad and ends at y = -0.28; with curl 1 it turns 4 rad and ends higher, at y =
    // 0.21.
    const float K = 1.4f * curl + 2.6f;
    const float turn = g * g * K;
    return {0.0f, 0.16f - 0.38f * sin_f(turn) - 0.24f * g, -0.18f * (1.0f - cos_f(turn))};
}

float spine_radius(float t) { return t > kTrunkStart && t < kTrunkEnd ? 0.115f : 0.085f * (1.0f - 0.75f * t); }

}  // namespace

void build_reef_bivalve_mesh(const procgen::ReefBivalveInstance& clam, std::vector<GpuVertex>& out) {
    const float b = clam.size * (clam.kind == procgen::kBivalveSmallDark ? kSmallValveShare : kLargeValveShare);
    emit_valve(out, clam, b, -1.0f);
    emit_valve(out, clam, b, 1.0f);
    // The negated test also returns when openness is not a number. The valves are already out by
    // then, so a shut clam still draws.
    if (clam.has_pearl == 0 || !(clam.openness > kPearlMinOpenness)) return;
    // The pearl's tips lie along the world axes, not turned with the shell.
    const Vec3 c = clam.position + clam.rotation.rotate({0.0f, kPearlHeight * b, 0.0f});
    reef_octahedron(out, c, kPearlRadius * b, kPearlColour, kBivalvePearlMaterial);
}

void build_octopus_mesh(const procgen::ReefOctopusInstance& octopus, std::vector<GpuVertex>& out) {
    const float a = kOctopusUnitShare * octopus.size;
    const float c = clamp01(octopus.camouflage);
    const Vec3 D = octopus.base_colour + (octopus.camo_colour - octopus.base_colour) * c;
    const Vec3 V = D + (kOctopusBelly - D) * kBellyShare;
    std::array<Vec3, kMantleStations> centres{};
    std::array<float, kMantleStations> hw{}, hh{};
    for (size_t i = 0; i < kMantleStations; ++i) {
        centres[i] = kMantleCentres[i] * a;
        hw[i] = kMantleHalfWidth[i] * a;
        hh[i] = kMantleHalfHeight[i] * a;
    }
    detail_megafauna::emit_lofted_fusiform(out, Transform{octopus.position, octopus.rotation}, centres, hw, hh,
                                           kMantleSegments, D, V, kOctopusLoftMaterial);
    emit_arms(out, octopus, a, D, V);
    // Ink needs both the fleeing flag and a scale above the minimum. Its puffs hang about
    // ink_origin in world space and do not use the octopus's position or rotation.
    if (octopus.fleeing == 0 || !(octopus.ink_scale > kInkMinScale)) return;
    const float s = octopus.ink_scale;
    for (const InkPuff& p : kInkPuffs)
        reef_octahedron(out, octopus.ink_origin + p.offset * s, p.radius * s, kInkColour, kOctopusInkMaterial);
}

void build_medusa_jelly_mesh(const procgen::MedusaJellyInstance& jelly, std::vector<GpuVertex>& out) {
    const float h = jelly.size / 2.0f, p = jelly.pulse;
    // A pulse of 1 makes the bell 1.2 times as tall and 0.76 times as wide, so it squeezes in as
    // it lengthens. The tentacles get k2 alone, which keeps their roots under the narrowing bell.
    const float k1 = 1.0f + 0.2f * p, k2 = 1.0f - 0.24f * p;
    emit_bell(out, jelly, h, k1, k2);
    emit_tentacles(out, jelly, h, k2);
}

void build_crustacean_mesh(const procgen::BenthicCrustaceanInstance& animal, std::vector<GpuVertex>& out) {
    const ShellFrame f{&animal, &out};
    // Any kind other than shrimp is drawn as a crab.
    if (animal.kind == procgen::kCrustaceanShrimp)
        emit_shrimp(f);
    else
        emit_crab(f);
}

void build_seahorse_mesh(const procgen::SeahorseInstance& seahorse, std::vector<GpuVertex>& out) {
    const float a = kSeahorseUnitShare * seahorse.size;
    const Vec3 C = seahorse.body_colour, L = C + (kSeahorseLight - C) * kSeahorseLightShare;
    const auto at = [&](const Vec3& p) { return seahorse.position + seahorse.rotation.rotate(p * a); };
    std::array<Vec3, kSpinePoints> spine{};
    std::array<float, kSpinePoints> radius{};
    for (int k = 0; k < kSpinePoints; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(kSpinePoints - 1);
        spine[static_cast<size_t>(k)] = at(spine_point(t, seahorse.tail_curl));
        radius[static_cast<size_t>(k)] = spine_radius(t) * a;
    }
    for (size_t k = 0; k + 1 < kSpinePoints; ++k)
        reef_prism(out, spine[k], spine[k + 1], radius[k], radius[k + 1], kSpineSides, C, L, kSeahorseMaterial,
              k + 2 == kSpinePoints);
    reef_prism(out, at({0.0f, 0.52f, -0.04f}), at({0.0f, 0.48f, -0.34f}), 0.065f * a, 0.032f * a, kHeadSides, C, L,
          kSeahorseMaterial, true);
    reef_prism(out, at({0.0f, 0.55f, -0.02f}), at({0.0f, 0.7f, 0.04f}), 0.045f * a, 0.015f * a, kHeadSides, C, L,
          kSeahorseMaterial, true);
    // F1 and F3 are fixed on the back; the tip alone swings sideways.
    const Vec3 F1 = at({0.0f, 0.24f, 0.06f}), F3 = at({0.0f, -0.02f, 0.06f}),
               T = at({0.06f * sin_f(seahorse.fin_phase), 0.12f, 0.26f});
    // The fin's local z is 0.2 at the base and 0.5 at the tip. The second triangle is the same one
    // wound backwards with matching colours, so the fin shows from both sides.
    emit_tri(out, F1, T, F3, L, L, C, kSeahorseFinMaterial, kFinBaseLocal, kFinTipLocal, kFinBaseLocal);
    emit_tri(out, F3, T, F1, C, L, L, kSeahorseFinMaterial, kFinBaseLocal, kFinTipLocal, kFinBaseLocal);
}

}  // namespace tw
