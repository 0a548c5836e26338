// The kraken and the elder whale (see sea_giants.h).
#include "client/mesh/sea/sea_giants.h"

#include "client/mesh/batch/axis_turns.h"
#include "client/shapes/masonry_stones.h"
#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"
#include "shared/scene/kraken_tentacles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace {

// ---------------------------------------------------------------------------
// Kraken

struct WhirlRing {
    // Turn rate is signed, in radians per second; the colours belong to the inner and outer edge
    // and blend across the ring.
    float inner, outer, turn_radps;
    Vec3 inner_colour, outer_colour;
    float material;
};
constexpr Vec3 kWhirlDark{0.025f, 0.028f, 0.048f};
constexpr Vec3 kWhirlMid{0.1748f, 0.22736f, 0.25296f};
// Each ring starts at the radius where the previous one ends, so the whirl has no radial gaps. The
// middle ring turns against its neighbours.
constexpr std::array<WhirlRing, 3> kWhirl{{{2.5f, 9.5f, 0.55f, kWhirlDark, kWhirlDark, 10.94f},
                                           {9.5f, 16.5f, -0.65f, kWhirlMid, kWhirlDark, 10.94f},
                                           {16.5f, 24.0f, 0.55f, kWhirlMid, {0.56f, 0.74f, 0.78f}, 42.96f}}};
constexpr int kWhirlSegments = 24;
constexpr int kKrakenSprays = 8;
constexpr float kSkinMaterial = 42.95f, kSuckerStripMaterial = 42.96f, kSuckerMaterial = 42.98f;
constexpr float kWoundMaterial = 42.92f;
constexpr Vec3 kSuckerStripColour{0.76f, 0.58f, 0.44f};
constexpr Vec3 kSuckerColour{0.88f, 0.72f, 0.56f};
constexpr Vec3 kStumpColour{0.82f, 0.66f, 0.52f};
constexpr Vec3 kWoundColour{0.76f, 0.2f, 0.22f};
constexpr Vec3 kWhirlUp{0.0f, 1.0f, 0.0f};

void add_kraken_whirl(MeshBatch& b, const RoamingKrakenNet& k, float time) {
    const float x = k.position.x, z = k.position.z;
    for (const WhirlRing& ring : kWhirl)
        for (int j = 1; j <= kWhirlSegments; ++j) {
            // Segment j spans the angles from j - 1 to j, 15 degrees each, and the last one ends a
            // full turn after the first began, closing the ring.
            const float a0 = ring.turn_radps * time + kTwoPi * static_cast<float>(j - 1) / kWhirlSegments;
            const float a1 = ring.turn_radps * time + kTwoPi * static_cast<float>(j) / kWhirlSegments;
            const auto corner = [&](float r, float a, float lift) {
                // The wave depends on the final angle, not on the segment number, so rings turning
                // at different speeds still ride the same swell. The factor 3 on the angle is
                // whole, which makes the wave meet itself after a full turn. Only 0.15 of the
                // kraken's depth moves the whirl.
                const float y = 0.15f * k.depth + 0.14f + 0.22f * sin_f(3.8f * time + 3.0f * a) + lift;
                return Vec3{x + r * cos_f(a), y, z + r * sin_f(a)};
            };
            const Vec3 i0 = corner(ring.inner, a0, 0.0f), i1 = corner(ring.inner, a1, 0.0f);
            const Vec3 o0 = corner(ring.outer, a0, 0.1f), o1 = corner(ring.outer, a1, 0.1f);
            b.push_tri_n(i0, kWhirlUp, ring.inner_colour, o0, kWhirlUp, ring.outer_colour, o1, kWhirlUp, ring.outer_colour,
                         ring.material);
            b.push_tri_n(i0, kWhirlUp, ring.inner_colour, o1, kWhirlUp, ring.outer_colour, i1, kWhirlUp, ring.inner_colour,
                         ring.material);
        }
}

void add_kraken_spray(MeshBatch& b, const RoamingKrakenNet& k, float time) {
    if (b.fx_batch == nullptr) return;
    for (int j = 0; j < kKrakenSprays; ++j) {
        // Eight sprites sit 45 degrees apart on a circle of radius 12.5 and drift round together.
        const float psi = 0.35f * time + kTwoPi * static_cast<float>(j) / kKrakenSprays;
        // Narrows the u range by a slightly different amount per sprite: j = 3 gives fmod 0.45, so
        // the range runs from 4.0045 to 4.9955.
        const float e = 0.01f * std::fmod(static_cast<float>(j), 0.85f);
        b.fx_batch->add_quad_uv_range({k.position.x + 12.5f * cos_f(psi), 2.2f, k.position.z + 12.5f * sin_f(psi)},
                                      b.fx_right * 3.6f, b.fx_up * 2.4f, 4.0f + e, 5.0f - e, {0.16f, 0.22f, 0.28f},
                                      0.44f);
    }
}

void add_kraken_body(MeshBatch& b, const RoamingKrakenNet& k, float time) {
    // The rocking pitch is applied before the heading, so the body tips about its own side axis
    // whichever way it faces. It swings up to 0.14 radians either way.
    const Transform body{{k.position.x, k.depth + 1.35f, k.position.z},
                         yaw_turn(k.heading) * pitch_turn(0.14f * sin_f(1.8f * time))};
    b.add_local_ellipsoid(body, {0.0f, 0.95f, 0.85f}, {4.2f, 3.1f, 5.4f}, kKrakenBodyColour, 7, 12, 42.94f);
    b.add_local_ellipsoid(body, {0.0f, 2.85f, 1.85f}, {2.8f, 1.9f, 3.6f}, kKrakenBodyColour * 1.15f, 6, 10, 42.96f);
    b.add_local_ellipsoid(body, {0.0f, 0.15f, -3.45f}, {1.05f, 0.95f, 1.35f}, {0.08f, 0.08f, 0.11f}, 5, 8, 10.96f);
    for (const float side : {-1.0f, 1.0f})
        b.add_box(body * Transform{{3.15f * side, 1.25f, -1.55f}, Quat{}}, {0.28f, 0.32f, 0.38f}, {1.0f, 0.72f, 0.18f},
                  true, kGlowMaterial);
}

// One arm segment from joint a to joint c: skin, sucker strip, four suckers.
void add_arm_segment(MeshBatch& b, const Vec3& a, const Vec3& c, float t0, float t1, const Vec3& inward) {
    // Both ends take their radius from the curve parameter, so one segment's end matches the next
    // one's start.
    const float r0 = kraken_arm_radius(t0), r1 = kraken_arm_radius(t1);
    b.add_local_tube(Transform{}, a, c, r0, r1, kKrakenBodyColour + (kKrakenBodyColour * 1.24f - kKrakenBodyColour) * t0,
                     10, kSkinMaterial, 0.0f, true);
    const Vec3 d = (c - a).normalized();
    // Builds a frame round the bone: e points sideways and nu is the part of inward at right
    // angles to the bone. With the bone along +Y and inward +X, e is -Z and nu is +X. When bone
    // and inward are almost parallel the product is too short to give a direction, so world X
    // stands in for e.
    const Vec3 dg = cross(d, inward);
    const Vec3 e = length_sq(dg) <= 1e-4f ? Vec3{1.0f, 0.0f, 0.0f} : dg.normalized();
    const Vec3 nu = cross(e, d).normalized();
    b.add_local_tube(Transform{}, a + nu * (0.42f * r0), c + nu * (0.42f * r1), 0.56f * r0, 0.56f * r1,
                     kSuckerStripColour, 7, kSuckerStripMaterial, 0.0f, true);
    for (const float phi : {0.32f, 0.72f}) {
        // Suckers shrink with the arm, down to a floor of 0.06: at the root 0.34 * 0.68 gives
        // 0.231, but at radius 0.143 the share would be only 0.049. Their centres lie about 0.91
        // of the radius from the bone, so they protrude from the skin. The transform is the
        // identity, so they are flattened along world Y rather than along the arm.
        const float rho = r0 + (r1 - r0) * phi;
        const Vec3 base = a + (c - a) * phi + nu * (0.82f * rho);
        const float q = std::max(0.34f * rho, 0.06f);
        for (const float side : {-1.0f, 1.0f})
            b.add_local_ellipsoid(Transform{}, base + e * (side * 0.4f * rho), {q, 0.65f * q, q}, kSuckerColour, 4, 7,
                                  kSuckerMaterial);
    }
}

void add_kraken_arm(MeshBatch& b, const RoamingKrakenNet& k, int index, const std::vector<ShipState>& ships,
                    float time) {
    const KrakenTentacleNet& arm = k.tentacles[static_cast<size_t>(index)];
    // An arm with no joints draws nothing, not even a stump; add_snapshot_kraken relies on this to
    // measure the body alone.
    if (arm.joints == 0) return;
    // A target id of 0 means no ship. If the lookup finds none, the suckers face the kraken's own
    // axis instead.
    const ShipState* ship = arm.target_ship_id != 0 ? find_ship(&ships, arm.target_ship_id) : nullptr;
    std::array<Vec3, kKrakenMaxJoints> joints{};
    int count = 0;
    compute_kraken_tentacle_joints(k.position, k.heading, k.depth, index, arm, ship, time, joints, count);
    for (int s = 1; s < count; ++s) {
        const Vec3& a = joints[static_cast<size_t>(s - 1)];
        // Suckers face the body horizontally; a joint right above or below its centre has no such
        // direction and uses straight up.
        Vec3 inward{k.position.x - a.x, 0.0f, k.position.z - a.z};
        inward = length_sq(inward) <= 1e-4f ? kWhirlUp : inward.normalized();
        // A gripped ship overrides that direction. The constant 0.25 tilts it slightly upwards and
        // keeps the vector from being zero when the joint is right over the ship's position.
        if (ship != nullptr) inward = Vec3{ship->pos.x - a.x, 0.25f, ship->pos.z - a.z}.normalized();
        // The parameter is always divided by 8, not by this arm's own joint count, so a shortened
        // arm keeps its thickness where it ends instead of tapering to a tip. With five joints it
        // ends at t = 0.5, at a radius of 0.411.
        add_arm_segment(b, a, joints[static_cast<size_t>(s)], static_cast<float>(s - 1) / 8.0f,
                        static_cast<float>(s) / 8.0f, inward);
    }
    // A shortened arm is closed at its last joint by a ball 1.12 times the arm's radius there,
    // wide enough to cover the tube's end: 0.461 for the five-joint arm.
    if (count > 0 && arm.joints < kKrakenWholeSegments) {
        const Vec3& end = joints[static_cast<size_t>(count - 1)];
        const float rs = 1.12f * kraken_arm_radius(static_cast<float>(count - 1) / 8.0f);
        b.add_local_ellipsoid(Transform{}, end, {rs, rs, rs}, kStumpColour, 4, 8, kSkinMaterial);
        const float rw = 0.76f * rs;
        b.add_local_ellipsoid(Transform{}, end + Vec3{0.0f, 0.06f, 0.0f}, {rw, rw, rw}, kWoundColour, 4, 8,
                              kWoundMaterial);
    }
}

// ---------------------------------------------------------------------------
// Elder whale

constexpr Vec3 kWhaleBack{0.18f, 0.23f, 0.31f};
constexpr Vec3 kWhaleBelly{0.58f, 0.57f, 0.54f};
constexpr Vec3 kBarnacle{0.78f, 0.75f, 0.66f};
constexpr Vec3 kBaleen{0.74f, 0.68f, 0.52f};
constexpr Vec3 kThroat{0.22f, 0.88f, 0.78f};
constexpr Vec3 kSpout{0.78f, 0.88f, 0.94f};
constexpr int kBarnacles = 7;
// Each barnacle adds its index to this seed, so the stones differ from one another but keep the
// same seed every frame.
constexpr uint32_t kBarnacleSeed = 1750;
constexpr int kBaleenHalf = 5;
constexpr int kSpoutSprites = 6;

void add_whale_body(MeshBatch& b, const Transform& B) {
    b.add_local_ellipsoid(B, {0.0f, 0.8f, 0.0f}, {8.2f, 6.4f, 22.0f}, kWhaleBack, 8, 14, 42.92f);
    b.add_local_ellipsoid(B, {0.0f, -1.6f, -2.0f}, {7.4f, 4.2f, 19.5f}, kWhaleBelly, 6, 12, 42.94f);
    // The tail begins at z 16, within the trunk's reach of 22, so the two overlap without a seam.
    b.add_local_tube(B, {0.0f, 0.4f, 16.0f}, {0.0f, 0.8f, 32.5f}, 5.2f, 1.35f, kWhaleBack, 10, 42.92f, 0.0f, true);
    for (const float l : {-1.0f, 1.0f}) {
        // Yaw and roll change sign with the side, which mirrors the flukes, and likewise the fins
        // below; the fins' pitch keeps its sign because a mirror across the middle plane leaves it
        // alone.
        b.add_local_ellipsoid(B * Transform{{3.8f * l, 1.05f, 33.4f}, yaw_turn(-0.32f * l) * roll_turn(-0.08f * l)}, {},
                              {4.6f, 0.42f, 2.0f}, kWhaleBack * 0.95f, 4, 9, 42.92f);
        b.add_local_ellipsoid(
            B * Transform{{8.6f * l, -2.2f, -4.5f}, yaw_turn(-0.25f * l) * pitch_turn(0.12f) * roll_turn(-0.38f * l)},
            {}, {4.8f, 0.48f, 1.75f}, kWhaleBack * 0.92f, 4, 8, 42.9f);
    }
    // Stones alternate between the two sides of the back, from z -14 to 13 in steps of 4.5.
    for (int k = 0; k < kBarnacles; ++k)
        b.add_masonry_stone(procgen::MasonryStoneKind::Crag,
                            B * Transform{{k % 2 == 0 ? -2.4f : 2.4f, 6.2f, -14.0f + 4.5f * static_cast<float>(k)}, Quat{}},
                            {0.92f, 0.48f, 1.02f}, kBarnacle, kBarnacleSeed + static_cast<uint32_t>(k), 0.25f, 30.0f);
}

}  // namespace

// Linear taper: 0.68 at t = 0, 0.411 at 0.5 and 0.143 from 1 onwards. Only the upper end is
// clamped, so t must not be negative.
float kraken_arm_radius(float t) { return 0.68f * (1.0f - 0.79f * std::min(t, 1.0f)); }

// The arms must stay last, since add_snapshot_kraken finds their start by counting the vertices
// that come before them.
void add_roaming_kraken(MeshBatch& b, const RoamingKrakenNet& kraken, const std::vector<ShipState>& ships, float time) {
    if (kraken.visible == 0) return;
    add_kraken_whirl(b, kraken, time);
    add_kraken_spray(b, kraken, time);
    add_kraken_body(b, kraken, time);
    for (int i = 0; i < kKrakenTentacleCount; ++i) add_kraken_arm(b, kraken, i, ships, time);
}

bool add_snapshot_kraken(MeshBatch& b, const RoamingKrakenNet* kraken, const std::vector<ShipState>& ships, float time,
                         KrakenDrawnSpan* span) {
    // Returns before span is touched, so a caller that reuses a span must clear it to read it as
    // empty.
    if (kraken == nullptr || kraken->visible == 0) return false;
    const uint32_t first = static_cast<uint32_t>(b.vertices.size());
    {
        // The inner block ends the shadow range as soon as the kraken is in, before the span is
        // measured.
        MeshBatch::ScopedShadowRange range(b, false, false);
        add_roaming_kraken(b, *kraken, ships, time);
    }
    if (span != nullptr) {
        // Its arms come last: the same record without arms tells where they begin.
        RoamingKrakenNet armless = *kraken;
        // Redrawing without arms into a scratch batch yields the vertex count of everything before
        // them. It needs the same record and time as the real draw. With first 1000, 600 scratch
        // vertices and end 2500, the arms start at 1600.
        for (KrakenTentacleNet& arm : armless.tentacles) arm.joints = 0;
        MeshBatch body;
        add_roaming_kraken(body, armless, ships, time);
        const uint32_t end = static_cast<uint32_t>(b.vertices.size());
        *span = KrakenDrawnSpan{first, std::min(first + static_cast<uint32_t>(body.vertices.size()), end), end};
    }
    return true;
}

// Unlike the kraken, the whale is drawn whenever its record is present; no visible flag is
// checked.
bool add_snapshot_elder_whale(MeshBatch& b, const ElderWhaleOceanNet* whale, float time) {
    if (whale == nullptr) return false;
    MeshBatch::ScopedShadowRange range(b, false, false);
    add_elder_whale_ocean(b, *whale, time);
    return true;
}

void add_elder_whale_ocean(MeshBatch& b, const ElderWhaleOceanNet& whale, float time) {
    // Height comes only from the record's rise, less 1.4; position.y is not used. Every part hangs
    // from B, so all of them share the slow pitching.
    const Transform B{{whale.position.x, elder_whale_rise(whale) - 1.4f, whale.position.z},
                      yaw_turn(whale.heading) * pitch_turn(0.045f * sin_f(1.1f * time))};
    add_whale_body(b, B);
    const float m = elder_whale_maw(whale);
    // Head and jaw share the hinge depth z -16 and turn in opposite senses. At a full opening of 1
    // they part by 0.56 + 0.476 = 1.036 radians, about 59 degrees.
    const Transform head = B * Transform{{0.0f, 1.6f, -16.0f}, pitch_turn(0.56f * m)};
    const Transform jaw = B * Transform{{0.0f, -1.2f, -16.0f}, pitch_turn(-0.476f * m)};
    b.add_local_ellipsoid(head, {0.0f, 1.2f, -7.5f}, {6.8f, 3.6f, 10.5f}, kWhaleBack * 1.05f, 6, 12, 42.94f);
    b.add_local_ellipsoid(jaw, {0.0f, -0.8f, -7.2f}, {6.4f, 2.2f, 10.0f}, kWhaleBelly, 6, 12, 42.94f);
    // The threshold also keeps the baleen the right way up: its lower end at -4.4 * m drops below
    // the upper end at -0.4 only once m exceeds about 0.091.
    if (m > kElderWhaleMawShown) {
        // Eleven plates hang from the head's frame, so they swing with the upper jaw, and they
        // lengthen as the maw opens. The throat box hangs from B and stays put.
        for (int k = -kBaleenHalf; k <= kBaleenHalf; ++k) {
            const float fk = static_cast<float>(k);
            b.add_local_tube(head, {1.05f * fk, -0.4f, -12.5f}, {0.966f * fk, -4.4f * m, -12.0f}, 0.16f, 0.08f, kBaleen,
                             5, -0.9f, 0.0f, true);
        }
        b.add_box(B * Transform{{0.0f, 0.8f, -18.5f}, Quat{}}, {2.4f, 1.8f, 0.5f}, kThroat, true, kGlowMaterial);
    }
    const float spray = elder_whale_spray(whale);
    if (spray > kElderWhaleSprayShown && b.fx_batch != nullptr) {
        // The blowhole follows the body's turn and pitch, but the column then rises along world Y.
        const Vec3 s = B.transform_point({0.0f, 6.8f, -11.5f});
        for (int i = 1; i <= kSpoutSprites; ++i) {
            // Runs from 1/6 to 1, so sprites grow with height. Spray scales both the column's
            // height and the last argument: at 0.5 the top sprite sits 8 above the blowhole.
            const float h = static_cast<float>(i) / kSpoutSprites;
            const float e = 0.01f * std::fmod(static_cast<float>(i - 1), 0.85f);
            b.fx_batch->add_quad_uv_range({s.x, s.y + 16.0f * h * spray, s.z}, b.fx_right * (3.2f * h + 1.2f),
                                          b.fx_up * (2.8f * h + 1.8f), 4.0f + e, 5.0f - e, kSpout, 0.55f * spray);
        }
    }
}

}  // namespace tw
