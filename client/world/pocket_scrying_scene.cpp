// The pocket crypt's scrying scene (see pocket_scrying_scene.h).
#include "client/world/pocket_scrying_scene.h"

#include "client/assets/pet_sculpt_library.h"
#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw {
namespace {

// Builds the room's geometry for one frame. add_pocket_crypt_scrying_scene looks up each toy's
// swing state by toy id, hands the toy to the builder for its kind, then adds the grate and the
// pets marked present. The builders keep no state: a shape follows from the toy's place, its swing
// angle and the time, and the result goes into the batch. The two builders with light effects also
// write to the batch's effect batch, and check it for null first.
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};
constexpr Vec3 kIron{0.28f, 0.30f, 0.34f};
constexpr Vec3 kBrass{0.76f, 0.58f, 0.24f};
constexpr Vec3 kBone{0.84f, 0.79f, 0.68f};
constexpr Vec3 kWood{0.36f, 0.24f, 0.14f};
constexpr Vec3 kHemp{0.62f, 0.50f, 0.33f};

Transform at(const Vec3& p, const Quat& r = Quat{}) { return Transform{p, r}; }
Quat yaw_of(float yaw) { return Quat::from_axis_angle(kUp, yaw); }

// A capped tube from (0, -h, 0) to (0, +h, 0) of the frame.
void disc(MeshBatch& b, const Transform& f, float h, float radius, int segments, const Vec3& colour, float material) {
    // h is half the height, so a call with 0.045 gives a disc 0.09 m tall, centred on the frame's
    // origin.
    b.add_local_tube(f, {0.0f, -h, 0.0f}, {0.0f, h, 0.0f}, radius, radius, colour, segments, material, 0.0f, true);
}

void perch_steps(MeshBatch& b, const PlacedPocketToy& t) {
    // The step heights are room heights, not offsets from the toy: t.pos.y is not read.
    constexpr float kStepY[3] = {0.68f, 1.30f, 1.92f}, kStepDz[3] = {-0.58f, 0.0f, 0.58f};
    const Vec3& P = t.pos;
    // The sign mirrors the steps for either side wall. A toy at x = -4.65 gives d = 1: the steps
    // sit at x = -4.41, and their iron brackets at -4.55, back toward the wall.
    const float d = P.x < 0.0f ? 1.0f : -1.0f;  // toward the room's middle
    for (int i = 0; i < 3; ++i) {
        const Vec3 c{P.x + 0.24f * d, kStepY[i], P.z + kStepDz[i]};
        b.add_box(at(c), {0.26f, 0.045f, 0.24f}, kWood, false, 4.92f);
        b.add_box(at(c + Vec3{0.0f, 0.052f, 0.0f}), {0.22f, 0.014f, 0.2f}, {0.52f, 0.18f, 0.16f}, false, 8.9f);
        b.add_box(at(c + Vec3{-0.14f * d, -0.09f, 0.0f}), {0.1f, 0.045f, 0.04f}, kIron, false, 2.9f);
    }
}

void rope_run(MeshBatch& b, const PlacedPocketToy& t, float theta) {
    constexpr int kPieces = 12;
    const Vec3& P = t.pos;
    for (const float side : {-1.0f, 1.0f}) disc(b, at({P.x + side * 3.42f, P.y, P.z}), 0.045f, 0.22f, 10, kBrass, 2.95f);
    const float s = sin_f(theta);
    for (int j = 0; j < kPieces; ++j) {
        // u is the piece's centre on a -1 to 1 scale along the rope: -11/12 for j = 0, +11/12 for
        // j = 11.
        const float u = ((static_cast<float>(j) + 0.5f) / kPieces) * 2.0f - 1.0f;
        // A parabola that is 0 at both ends, so sag and sideways swing fade out toward the brass
        // wheels. The end pieces have w = 0.16 and hang 0.03 m, the middle ones 0.993 and 0.18 m.
        const float w = 1.0f - u * u;
        b.add_box(at({P.x + 3.32f * u, P.y - 0.18f * w, P.z + 0.08f * w * s}), {0.29f, 0.032f, 0.065f}, kHemp, false,
                  38.92f);
    }
}

// The rotation that turns +y onto the unit vector d.
Quat y_onto(const Vec3& d) {
    const Vec3 axis{d.z, 0.0f, -d.x};  // y x d
    const float len = std::sqrt(axis.x * axis.x + axis.z * axis.z);
    // With d along the y axis the cross product vanishes and can't be normalised, so the rotation
    // is chosen outright: none for up, a half turn about x for down. A pendulum at rest (theta 0)
    // takes the second way.
    if (len < 1e-6f) return d.y >= 0.0f ? Quat{} : Quat::from_axis_angle(kAxisX, kPi);
    // For a unit d, len is the sine and d.y the cosine of the angle from +y, so atan2 yields the
    // whole range from 0 to pi.
    return Quat::from_axis_angle({axis.x / len, 0.0f, axis.z / len}, atan2_f(len, d.y));
}

void skull_pendulum(MeshBatch& b, const PlacedPocketToy& t, float theta, float tau, float time_s) {
    constexpr float kRod_m = 1.82f;
    constexpr int kLinks = 7;
    const Vec3& P = t.pos;
    disc(b, at(P), 0.04f, 0.11f, 8, kIron, 2.92f);
    // theta tilts the rod from straight down and tau is the heading of that tilt over the floor.
    // The vector has length 1 for any pair of angles, which y_onto relies on. With theta 0.24 and
    // tau 0.28 the tip lies 0.42 m along x, 0.12 m along z and 1.77 m below the anchor.
    const Vec3 dir{cos_f(tau) * sin_f(theta), -cos_f(theta), sin_f(tau) * sin_f(theta)};
    const Vec3 tip = P + dir * kRod_m;
    const Quat along = y_onto(dir);
    for (int k = 0; k < kLinks; ++k) {
        // Link centres fall at 1/14, 3/14 and so on to 13/14 of the rod, 0.26 m apart.
        const float f = static_cast<float>(2 * k + 1) / (2 * kLinks);
        b.add_box(at(P + dir * (kRod_m * f), along), {0.024f, 0.1352f, 0.024f}, kIron, false, 2.92f);
    }
    // The right factor acts first: the skull nods about x with the swing, then spins about the
    // vertical, a full turn in about 14 s. It does not lean with the rod.
    const Quat turn = Quat::from_axis_angle(kUp, 0.45f * time_s) * Quat::from_axis_angle(kAxisX, 0.8f * theta);
    // The crypt's pedestal skull with its jaw, the eyes lit.
    b.add_pedestal_skull(at(tip, turn), kBone, true, {0.98f, 0.44f, 0.1f}, true);
    disc(b, at(tip - Vec3{0.0f, 0.14f, 0.0f}), 0.06f, 0.045f, 6, {0.82f, 0.22f, 0.18f}, 8.94f);
}

void brazier_cushion(MeshBatch& b, const PlacedPocketToy& t, float time_s) {
    const Vec3& P = t.pos;
    disc(b, at(P + Vec3{0.0f, 0.06f, 0.0f}), 0.06f, 0.48f, 12, {0.54f, 0.15f, 0.16f}, 8.92f);
    disc(b, at(P + Vec3{0.0f, 0.11f, 0.0f}), 0.035f, 0.38f, 12, kBrass, 8.95f);
    disc(b, at(P + Vec3{-0.68f, 0.18f, -0.22f}), 0.18f, 0.2f, 10, kIron, 2.92f);
    const Vec3 coals = P + Vec3{-0.68f, 0.36f, -0.22f};
    disc(b, at(coals), 0.03f, 0.16f, 10, {0.95f, 0.42f, 0.12f}, 0.98f);
    // Without an effect batch the flame is left out, while the disc of coals is added either way.
    if (b.fx_batch != nullptr) b.fx_batch->add_blackbody_fire_plume(coals, b.fx_right, b.fx_up, 0.36f, time_s, 147, 0.0f, false);
}

void helm_bed(MeshBatch& b, const PlacedPocketToy& t) {
    // The parts are placed in the toy's own frame, so the yaw also carries the brass box at z =
    // -0.24 around the bed.
    const Transform f = at(t.pos, yaw_of(t.yaw));
    disc(b, f * at({0.0f, 0.02f, 0.0f}), 0.02f, 0.34f, 10, {0.28f, 0.22f, 0.18f}, 8.88f);
    disc(b, f * at({0.0f, 0.12f, 0.0f}), 0.11f, 0.24f, 10, {0.46f, 0.49f, 0.54f}, 2.94f);
    disc(b, f * at({0.0f, 0.16f, 0.0f}), 0.05f, 0.2f, 10, kBone, 8.94f);
    b.add_box(f * at({0.0f, 0.18f, -0.24f}), {0.035f, 0.07f, 0.025f}, kBrass, false, 2.95f);
}

void sunbeam_prism(MeshBatch& b, const PlacedPocketToy& t, float theta, float time_s) {
    const Vec3& P = t.pos;
    for (int i = 0; i < 3; ++i) {
        // k runs -1, 0, 1: the outer crystals lean 0.55 rad to either side and the middle one has
        // no fan.
        const auto k = static_cast<float>(i - 1);
        // Fanned about z, tilted about x, then twisted about y.
        const Quat r = Quat::from_axis_angle(kUp, 0.5f * theta + 0.28f * k) * Quat::from_axis_angle(kAxisX, 0.18f) *
                       Quat::from_axis_angle(kAxisZ, 0.55f * k);
        b.add_box(at(P + Vec3{0.08f * k, 0.0f, 0.0f}, r), {0.065f, 0.24f, 0.065f}, {0.76f, 0.96f, 0.88f}, false, 2.98f);
    }
    // The light spot wanders round a point 0.55 m to -x and 1.15 m to +z of the prism, at a fixed
    // height just above the floor. The z rate is 1.3 times the x rate, so the path crosses itself
    // instead of being an ellipse and repeats after about 74 s.
    const Vec3 S{P.x - 0.55f + 0.68f * cos_f(0.85f * time_s), 0.018f, P.z + 1.15f + 0.58f * sin_f(1.105f * time_s)};
    disc(b, at(S), 0.012f, 0.36f, 12, {0.62f, 0.98f, 0.76f}, 8.99f);
    // Centre plus and minus the half axis gives S and P exactly, so the shaft runs from the prism
    // to the spot.
    if (b.fx_batch != nullptr)
        b.fx_batch->add_quad_uv_range((P + S) * 0.5f, (S - P) * 0.5f, b.fx_right * 0.18f, 0.0f, 1.0f,
                                      {0.58f, 0.98f, 0.78f}, 0.16f);
}

void scratching_post(MeshBatch& b, const PlacedPocketToy& t, float theta) {
    constexpr int kPieces = 6;
    const Vec3& P = t.pos;
    disc(b, at(P + Vec3{0.0f, 0.04f, 0.0f}, yaw_of(t.yaw)), 0.04f, 0.38f, 10, kWood, 4.92f);
    for (int i = 0; i < kPieces; ++i) {
        const float f = static_cast<float>(i) / kPieces;
        // The phase grows up the post, so it bends instead of tilting as one. At theta 0 it still
        // curves: the top piece (f = 5/6) is off by 0.11 * sin(2.0) = 0.10 m.
        const float w = 0.11f * sin_f(theta + 2.4f * f);
        const float r = 0.14f - 0.085f * f;
        const Vec3 c{P.x + w, P.y + 0.14f + 1.05f * f, P.z};
        const bool hemp = i >= 1 && i <= 3;
        disc(b, at(c, Quat::from_axis_angle(kAxisZ, 0.8f * w)), 0.1f, r, 8, hemp ? kHemp : Vec3{0.2f, 0.13f, 0.28f},
             hemp ? 38.92f : 10.9f);
        // c.x - r puts the brass on the surface of its piece, so it follows both sway and taper.
        if (i == 0 || i == 4) b.add_box(at({c.x - r, c.y, c.z}), {0.025f, 0.028f, 0.028f}, kBrass, false, 2.96f);
    }
}

void hammock(MeshBatch& b, const PlacedPocketToy& t, float theta, float time_s) {
    const Transform f = at(t.pos, yaw_of(t.yaw));
    for (const float side : {-1.0f, 1.0f})
        b.add_local_tube(f, {side * 0.2436f, 0.04f, 0.0f}, {side * 0.3712f, 0.72f, 0.0f}, 0.048f, 0.032f, kBone, 7,
                         -0.95f, 0.0f, true);
    // theta only shifts the phase here. The cloth sways up to 0.1 m at any swing angle, and goes
    // on swaying when theta is 0.
    const float sway = 0.1f * sin_f(1.25f * time_s + theta);
    b.add_box(f * at({sway, 0.46f, 0.0f}, Quat::from_axis_angle(kAxisZ, 0.6f * sway)), {0.46f, 0.035f, 0.28f},
              {0.72f, 0.58f, 0.36f}, false, 8.94f);
}

void grate(MeshBatch& b, bool open) {
    constexpr float kBarX[5] = {-0.32f, -0.16f, 0.0f, 0.16f, 0.32f};
    constexpr Vec3 kPaws[6] = {{-0.5067f, 0.0168f, 1.6475f}, {-0.22f, 0.0185f, 1.8625f}, {0.0667f, 0.0202f, 1.7975f},
                               {0.3533f, 0.0218f, 2.0125f},  {0.64f, 0.0235f, 1.9475f}, {0.9267f, 0.0252f, 2.1625f}};
    // A tip of 1.12 rad about x. It belongs with the open bars' centre at y 0.39, z 1.83: together
    // they keep the bars' near end about 0.01 m above the floor.
    const Quat hinged{-0.5311862f, 0.0f, 0.0f, 0.8472551f};
    b.add_box(at(kPocketCellarGratePos), {0.46f, 0.025f, 0.46f}, {0.1f, 0.11f, 0.14f}, false, 44.55f);
    for (const float dx : kBarX) {
        // Open bars take only x from kPocketCellarGratePos; their y and z, like the paw prints,
        // are fixed room positions and must be moved along with it.
        const Vec3 c = open ? Vec3{kPocketCellarGratePos.x + dx, 0.39f, 1.83f}
                            : Vec3{kPocketCellarGratePos.x + dx, 0.042f, kPocketCellarGratePos.z};
        b.add_box(at(c, open ? hinged : Quat{}), {0.022f, 0.018f, 0.42f}, kIron, false, 2.88f);
    }
    if (!open) return;
    for (const Vec3& p : kPaws) disc(b, at(p), 0.006f, 0.042f, 6, kBone * 0.88f, -0.94f);
}

void pet(MeshBatch& b, const PocketScryingPetRender& p) {
    constexpr uint8_t kBell = 4, kAnklet = 6;
    const procgen::PetSculptLibrary& lib = procgen::PetSculptLibrary::instance();
    // Any pose value other than 1 falls back to the first pose.
    const size_t pose = p.sample.sculpt_pose == 1 ? static_cast<size_t>(procgen::PetSculptPose::Curled) : 0;
    const Transform f = at(p.sample.position, yaw_of(p.sample.yaw));
    // The modulo keeps any species byte inside the sculpt table. The scale applies to the sculpt
    // alone, so the trinket offsets below have to be adjusted when it changes.
    b.add_sculpted_armor_template(lib.posed[p.species % kPetSpeciesCount][pose], f, kPocketPetSculptScale);
    if (p.cosmetic == kBell) disc(b, f * at({0.0f, 0.145f, -0.115f}), 0.02f, 0.024f, 6, kBrass, 2.98f);
    if (p.cosmetic == kAnklet) disc(b, f * at({0.028f, 0.025f, -0.015f}), 0.012f, 0.016f, 6, {0.82f, 0.88f, 0.96f}, 2.98f);
}

}  // namespace

void add_pocket_crypt_scrying_scene(MeshBatch& batch, std::span<const PlacedPocketToy> toys,
                                    std::span<const PocketToyJiggleState> jiggles,
                                    std::span<const PocketScryingPetRender> pets, bool grate_open, float time_s) {
    for (const PlacedPocketToy& t : toys) {
        float theta = 0.0f, tau = 0.0f;
        // The first state with the toy's id wins; a toy without one is drawn at angle 0.
        for (const PocketToyJiggleState& j : jiggles) {
            if (j.toy_id != t.toy_id) continue;
            // A NaN or infinite angle would spread through sine and cosine into the vertex
            // positions, so it counts as rest.
            theta = std::isfinite(j.angle) ? j.angle : 0.0f;
            tau = std::isfinite(j.tap_tone) ? j.tap_tone : 0.0f;
            break;
        }
        switch (t.kind) {
            case PocketToyKind::WallPerchSteps: perch_steps(batch, t); break;
            case PocketToyKind::HempRopeRun: rope_run(batch, t, theta); break;
            case PocketToyKind::HangingSkullPendulum: skull_pendulum(batch, t, theta, tau, time_s); break;
            case PocketToyKind::WarmBrazierCushion: brazier_cushion(batch, t, time_s); break;
            case PocketToyKind::SpareHelmBed: helm_bed(batch, t); break;
            case PocketToyKind::NaicaCrystalSunbeamPrism: sunbeam_prism(batch, t, theta, time_s); break;
            case PocketToyKind::KrakenTentacleScratchingPost: scratching_post(batch, t, theta); break;
            default: hammock(batch, t, theta, time_s); break;
        }
    }
    grate(batch, grate_open);
    for (const PocketScryingPetRender& p : pets)
        if (p.sample.present) pet(batch, p);
}

}  // namespace tw
