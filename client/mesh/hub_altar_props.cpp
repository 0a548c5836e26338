// The hub's altar and market props (see hub_altar_props.h). Every tube is
// capped with 0 as its second shading value; sizes given to boxes are half
// extents. None of them keeps state.
#include "client/mesh/hub_altar_props.h"

#include "client/mesh/building_mesh.h"
#include "client/mesh/martial_weapon_mesh.h"
#include "client/mesh/mesh_pieces.h"
#include "shared/base/float_math.h"
#include "shared/character/weapons.h"

namespace tw {
namespace altar_props_detail {

constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
// Passed for the glow triangles in place of a surface direction; the ring, disc and star pass kUp.
constexpr Vec3 kNoNormal{0.0f, 0.0f, 0.0f};

// Shortens the calls below by fixing the last two arguments: second shading value 0 and capped
// ends.
void tube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& c, float r0, float r1, const Vec3& colour,
          int sides, float material) {
    b.add_local_tube(f, a, c, r0, r1, colour, sides, material, 0.0f, true);
}

Transform at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }

// ---- The tome ----
constexpr Vec3 kCover{0.25f, 0.14f, 0.09f};
constexpr Vec3 kCoverDark{0.11f, 0.06f, 0.04f};
constexpr Vec3 kPages{0.74f, 0.67f, 0.52f};
constexpr Vec3 kTomeBone{0.82f, 0.76f, 0.63f};
constexpr Vec3 kOldBrass{0.42f, 0.37f, 0.29f};
constexpr float kStrapZ[4] = {-0.21f, -0.07f, 0.07f, 0.21f};
// Read in pairs with kBossZ by the same index, giving the four corners; reordering one array alone
// would put two bosses on the same corner.
constexpr float kBossX[4] = {-0.228f, -0.228f, 0.228f, 0.228f};
constexpr float kBossZ[4] = {-0.305f, 0.305f, -0.305f, 0.305f};
constexpr float kRivetInset_m = 0.012f, kRivetLift_m = 0.004f;

// The book lies flat with its spine at negative x and its length along z. The covers fill y from
// -0.041 to -0.019 and from 0.019 to 0.041, and the pages reach 0.024 either way, so they sink 5
// mm into each cover and leave no gap.
void tome_body(MeshBatch& b, const Transform& f) {
    b.add_box(f * at({0.0f, -0.03f, 0.0f}), {0.255f, 0.011f, 0.335f}, kCover * 0.9f, false, 42.72f);
    // Shifted 0.01 toward the fore-edge: the page edge lies at x = 0.248, 7 mm inside the covers'
    // 0.255, so the covers overhang it.
    b.add_box(f * at({0.01f, 0.0f, 0.0f}), {0.238f, 0.024f, 0.316f}, kPages, false, 8.68f);
    b.add_box(f * at({0.0f, 0.03f, 0.0f}), {0.255f, 0.011f, 0.335f}, kCover, false, 42.88f);
    // The radius of 0.041 equals the covers' outer height, which makes the rounded spine flush
    // with both of them.
    tube(b, f, {-0.252f, 0.0f, -0.334f}, {-0.252f, 0.0f, 0.334f}, 0.041f, 0.041f, kCover * 0.86f, 7, 42.76f);
    tube(b, f, {-0.22f, 0.039f, -0.33f}, {-0.22f, 0.039f, 0.33f}, 0.008f, 0.008f, kCoverDark, 5, 42.34f);
}

// Drawn over the kit mesh as well as over the plain body, so these positions have to suit both. A
// change to the cover's height in one of them needs the same change here.
void tome_fittings(MeshBatch& b, const Transform& f) {
    // 2. Spine straps, each with its tab.
    for (float z : kStrapZ) {
        tube(b, f, {-0.256f, -0.028f, z}, {-0.256f, 0.034f, z}, 0.013f, 0.013f, kCover * 1.08f, 6, 42.82f);
        // Starts at the strap's upper end and tapers inward over the front cover, so strap and tab
        // read as one piece.
        tube(b, f, {-0.256f, 0.034f, z}, {-0.21f, 0.041f, z}, 0.01f, 0.008f, kCoverDark, 5, 42.42f);
    }
    // 3. Corner bosses, each with a rivet moved toward the book's centre.
    for (int k = 0; k < 4; ++k) {
        const float x = kBossX[k], z = kBossZ[k];
        // Centred at 0.04 with a half height of 0.009, the boss reaches 0.049, which is 8 mm above
        // the cover.
        b.add_local_ellipsoid(f, {x, 0.04f, z}, {0.032f, 0.009f, 0.032f}, kTomeBone, 3, 6, -0.88f);
        // The sign test moves the rivet inward from either side: 0.228 becomes 0.216 and -0.228
        // becomes -0.216. The lift brings its top to 0.050, just over the boss's 0.049, so it is
        // not buried.
        const float rx = x - (x > 0.0f ? kRivetInset_m : -kRivetInset_m);
        const float rz = z - (z > 0.0f ? kRivetInset_m : -kRivetInset_m);
        b.add_local_ellipsoid(f, {rx, 0.04f + kRivetLift_m, rz}, {0.011f, 0.006f, 0.011f}, kOldBrass, 3, 5, -0.45f);
    }
    // 4. Clasp posts at the fore-edge.
    for (float z : {-0.085f, 0.085f})
        tube(b, f, {0.254f, -0.028f, z}, {0.254f, 0.038f, z}, 0.014f, 0.014f, kTomeBone, 6, -0.86f);
    // 5. The cover emblem: plate, skull, jaw and two eyes.
    b.add_local_ellipsoid(f, {0.015f, 0.042f, -0.015f}, {0.068f, 0.012f, 0.082f}, kCoverDark, 3, 8, 42.36f);
    // The emblem is a stack of overlapping ellipsoids: the plate tops out at 0.054 and the skull
    // at 0.063, so the skull shows above the plate.
    b.add_local_ellipsoid(f, {0.015f, 0.048f, -0.022f}, {0.048f, 0.015f, 0.054f}, kTomeBone, 4, 8, -0.9f);
    b.add_local_ellipsoid(f, {0.015f, 0.045f, 0.034f}, {0.03f, 0.011f, 0.028f}, kTomeBone * 0.94f, 3, 6, -0.84f);
    // The eyes sit 0.018 to either side of the skull's centre line at x = 0.015, not of the
    // book's.
    for (float x : {-0.003f, 0.033f})
        b.add_local_ellipsoid(f, {x, 0.055f, -0.012f}, {0.012f, 0.006f, 0.013f}, kOldBrass * 0.55f, 3, 6, -0.28f);
}

// ---- The candle ----
constexpr Vec3 kWax1{0.76f, 0.69f, 0.55f}, kWax2{0.86f, 0.80f, 0.67f}, kWax3{0.92f, 0.87f, 0.74f};
constexpr Vec3 kWick{0.06f, 0.05f, 0.04f};
constexpr Vec3 kMeltPool{0.92f, 0.76f, 0.5f};
constexpr Vec3 kCandleCore{1.0f, 0.56f, 0.16f};
constexpr float kCandleTurnPerIndex = 1.63f, kCandleTurnBase = 0.42f;
// Radians, roughly quarter turns; the drips below use thirds of a turn.
constexpr float kLumpTurn[4] = {0.0f, 1.57f, 3.14f, 4.71f};
constexpr float kLumpReach[4] = {0.068f, 0.082f, 0.068f, 0.082f};
constexpr float kDripTurn[3] = {0.0f, 2.09f, 4.18f};
// Where each drip ends, as a fraction of the candle's height: at 0.2 m the drops hang at 0.04,
// 0.076 and 0.112 m.
constexpr float kDripLow[3] = {0.2f, 0.38f, 0.56f};
constexpr int kCandleFlameSeedStep = 11, kCandleFlameSeedBase = 30;

// ---- The summon plate ----
struct PlateColours {
    Vec3 ring, disc, glow;
};
constexpr PlateColours kColdPlate{{0.62f, 0.46f, 0.20f}, {0.48f, 0.35f, 0.16f}, {0.24f, 0.96f, 0.68f}};
constexpr PlateColours kWarmPlate{{0.46f, 0.34f, 0.22f}, {0.34f, 0.26f, 0.18f}, {1.0f, 0.46f, 0.14f}};
constexpr Vec3 kStarColour{0.88f, 0.84f, 0.72f};
// Heights over the plate's centre in metres. They rise from outer ring through inner ring, glow,
// disc rim and disc centre to star in steps of 0.2 to 0.6 mm, which keeps the flat layers from
// flickering through one another. Keep that order when changing one.
constexpr float kRingInnerLift = 0.0022f, kRingOuterLift = 0.0018f, kGlowLift = 0.0026f;
constexpr float kDiscRimLift = 0.0028f, kDiscCentreLift = 0.0032f, kStarLift = 0.0038f;
constexpr float kStarTip_m = 0.62f, kStarBase_m = 0.24f, kStarHalfBase_m = 0.07f;
// Sets the warm plate's pulse 1.8 rad from the cold one's, so a pair drawn at the same time does
// not brighten together.
constexpr float kWarmPulsePhase = 1.8f;

// ---- The stall ----
constexpr uint8_t kMarketStallStyle = 5;
constexpr Quat kStallWeaponTurned{-0.435338f, 0.557208f, -0.435338f, 0.557208f};
// kStallWeaponTurned is this rotation multiplied on the right by kQuarterAboutY: -0.615662 *
// 0.70711 = -0.43534 and 0.788011 * 0.70711 = 0.55721. Recompute it when this one changes.
constexpr Quat kStallWeaponFacing{-0.615662f, 0.0f, 0.0f, 0.788011f};
constexpr Quat kQuarterAboutY{0.0f, 0.70710677f, 0.0f, 0.70710677f};
constexpr ElementKind kPlainElement = 2;
constexpr OffhandKind kStallShield = 1;

}  // namespace altar_props_detail

// The body has two sources, but the fittings are always added, in the same frame.
void MeshBatch::add_shadowed_devevivuzavi_tome(const Transform& frame) {
    using namespace altar_props_detail;
    // Named so that it lives to the end of the function and covers body and fittings alike; an
    // unnamed temporary would end on this line.
    const ScopedObjectFrame object(*this, frame);
    // 1. The body: the kit when it is loaded, else covers, pages, spine, ribbon.
    if (kits().loaded) add_sculpted_kit_mesh(kKitPropDevevivuzavi, frame, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, false);
    else tome_body(*this, frame);
    // 2-5. What the kit does not carry.
    tome_fittings(*this, frame);
}

// Everything is laid out in a frame standing at the candle's foot. That frame has no scale, so s
// is multiplied into the lengths one by one. The index alone varies the candles: it picks the
// height, the turn, the places of lumps and drips and the flame's seed.
void MeshBatch::add_altar_tallow_candle(const Vec3& position, float scale, float time, int index) {
    using namespace altar_props_detail;
    const float s = scale, a = static_cast<float>(index);
    const Transform T = at(position, Quat::from_axis_angle(kUp, kCandleTurnPerIndex * a + kCandleTurnBase));
    // In C++ the remainder keeps the sign of a negative index, so the count is added and the
    // remainder taken again. With a count of 4, index -1 would give -1, then 3.
    const int corner = ((index % kCornerHeightCount) + kCornerHeightCount) % kCornerHeightCount;
    // Already scaled: the fractions of H below must not be multiplied by s again.
    const float H = kCornerHeights[corner] * s;
    // Slightly off the axis, so the body leans a little. The cap, pool, drips and wick are placed
    // from this point and follow the lean.
    const Vec3 top{0.004f * s, H, -0.003f * s};
    // 1-2. The puddle and its four lumps.
    add_local_ellipsoid(T, {0.0f, 0.009f * s, 0.0f}, Vec3{0.105f, 0.017f, 0.096f} * s, kWax1, 3, 8, 42.84f);
    for (int k = 0; k < 4; ++k) {
        // An extra turn within the already turned frame, so the lumps also shift against the rest
        // of the candle from one index to the next.
        const float phi = 0.35f * a + kLumpTurn[k], rho = kLumpReach[k] * s;
        add_local_ellipsoid(T, {rho * cos_f(phi), 0.006f * s, rho * sin_f(phi)}, Vec3{0.045f, 0.011f, 0.038f} * s,
                            kWax1 * 0.95f, 3, 6, 42.78f);
    }
    // 3-4. Body, cap and melt pool.
    tube(*this, T, {0.0f, 0.009f * s, 0.0f}, top, 0.042f * s, 0.034f * s, kWax2, 9, 42.93f);
    // The cap's half width of 0.03536 is a little over the body's top radius of 0.034, so it hides
    // the tube's rim.
    add_local_ellipsoid(T, top + Vec3{0.0f, 0.003f * s, 0.0f}, Vec3{0.03536f, 0.008f, 0.03332f} * s, kWax3, 3, 8, 42.95f);
    add_local_ellipsoid(T, top + Vec3{0.0f, 0.005f * s, 0.0f}, Vec3{0.02516f, 0.005f, 0.02516f} * s, kMeltPool, 3, 7,
                        42.72f);
    // 5. Three drips down the side, each ending in a drop.
    for (int k = 0; k < 3; ++k) {
        const float p = 0.85f * a + kDripTurn[k];
        const float c = cos_f(p), sn = sin_f(p);
        // Starts just inside the top rim, 0.03264 against 0.034, and a little below the top. The
        // lower end lies at 0.04368, outside the foot's radius of 0.042, so the drip comes out of
        // the wax on its way down.
        const Vec3 from{top.x + 0.03264f * s * c, 0.97f * H, top.z + 0.03264f * s * sn};
        const Vec3 to{0.04368f * s * c, kDripLow[k] * H, 0.04368f * s * sn};
        tube(*this, T, from, to, 0.0065f * s, 0.0042f * s, kWax3, 5, 42.96f);
        add_local_ellipsoid(T, to, Vec3{0.0078f, 0.0092f, 0.0078f} * s, kWax3, 3, 6, 42.95f);
    }
    // 6. The stub candle and its wick.
    const Vec3 stub_top{0.055f * s, 0.52f * H, -0.028f * s};
    tube(*this, T, {0.052f * s, 0.008f * s, -0.026f * s}, stub_top, 0.026f * s, 0.021f * s, kWax2 * 0.96f, 7, 42.9f);
    tube(*this, T, stub_top, stub_top + Vec3{0.0f, 0.014f * s, 0.0f}, 0.0026f * s, 0.0018f * s, kWick, 4, 8.5f);
    // 7-8. The main wick, the flame's core and the flame.
    const Vec3 tip = top + Vec3{0.003f * s, 0.024f * s, -0.002f * s};
    tube(*this, T, top + Vec3{0.0f, 0.003f * s, 0.0f}, tip, 0.0036f * s, 0.0024f * s, kWick, 5, 8.52f);
    add_box(T * at(tip), Vec3{0.0042f, 0.0052f, 0.0042f} * s, kCandleCore, true, kGlowMaterial);
    // The flame takes a point instead of a frame, so the tip has to be brought out of the candle's
    // frame first. Seeds go 30, 41, 52 for indices 0, 1, 2, so neighbouring flames differ.
    add_flame_cluster(T.transform_point(tip + Vec3{0.0f, 0.005f * s, 0.0f}), 0.31f * s, time,
                      kCandleFlameSeedStep * index + kCandleFlameSeedBase);
}

// Lays the plate flat in the world's xz plane around centre; it takes no rotation. Only the glow
// ring's colour depends on time.
void MeshBatch::add_argonaut_summon_plate(const Vec3& centre, bool warm, float time) {
    using namespace altar_props_detail;
    const PlateColours& set = warm ? kWarmPlate : kColdPlate;
    // Swings between 0.6 and 1, once in about 1.85 seconds, so the glow dims but never goes out.
    const float pulse = 0.8f + 0.2f * sin_f(3.4f * time + (warm ? kWarmPulsePhase : 0.0f));
    const Vec3 glow = set.glow * pulse;
    // Polar to world: the angle runs from +x toward +z and lift is added to the centre's height.
    const auto P = [&](float r, float theta, float lift) {
        return Vec3{centre.x + r * cos_f(theta), centre.y + lift, centre.z + r * sin_f(theta)};
    };
    const Vec3 hub{centre.x, centre.y + kDiscCentreLift, centre.z};
    // 1. Twenty segments of outer ring, glow ring and disc.
    for (int i = 1; i <= kSummonPlateSegments; ++i) {
        const float t0 = 2.0f * kPi * static_cast<float>(i - 1) / static_cast<float>(kSummonPlateSegments);
        const float t1 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kSummonPlateSegments);
        const Vec3 ri0 = P(kSummonRingInner_m, t0, kRingInnerLift), ri1 = P(kSummonRingInner_m, t1, kRingInnerLift);
        const Vec3 ro0 = P(kSummonRingOuter_m, t0, kRingOuterLift), ro1 = P(kSummonRingOuter_m, t1, kRingOuterLift);
        // The quad between the two radii is split along the diagonal from ri0 to ro1; both
        // triangles need these same two corners.
        push_tri(ri0, ro0, ro1, kUp, set.ring, 2.96f);
        push_tri(ri0, ro1, ri1, kUp, set.ring, 2.96f);
        {
            // Opened anew for each segment and closed before the disc, so that only the pulsing
            // triangles fall under the dynamic scope and the unchanging ring and disc stay out of
            // it.
            const ScopedDynamicScope glowing(*this);
            const Vec3 gi0 = P(kSummonGlowInner_m, t0, kGlowLift), gi1 = P(kSummonGlowInner_m, t1, kGlowLift);
            const Vec3 go0 = P(kSummonRingInner_m, t0, kGlowLift), go1 = P(kSummonRingInner_m, t1, kGlowLift);
            push_tri(gi0, go0, go1, kNoNormal, glow, kGlowMaterial);
            push_tri(gi0, go1, gi1, kNoNormal, glow, kGlowMaterial);
        }
        // A wedge from the hub to the glow's inner edge. The hub is 0.4 mm higher than the rim, so
        // the disc is a very shallow cone.
        push_tri(hub, P(kSummonGlowInner_m, t0, kDiscRimLift), P(kSummonGlowInner_m, t1, kDiscRimLift), kUp, set.disc,
                 2.94f);
    }
    // 2. The seven-pointed star.
    for (int k = 0; k < kSummonStarPoints; ++k) {
        // Steps of about 51.4 degrees, the first point lying along +x.
        const float phi = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(kSummonStarPoints);
        const float c = cos_f(phi), sn = sin_f(phi);
        const float y = centre.y + kStarLift;
        const Vec3 tip{centre.x + kStarTip_m * c, y, centre.z + kStarTip_m * sn};
        const Vec3 base{centre.x + kStarBase_m * c, y, centre.z + kStarBase_m * sn};
        // At right angles to the point's direction and 0.07 long, so each point is 0.14 wide at
        // its base and runs 0.38 outward from there.
        const Vec3 side{-kStarHalfBase_m * sn, 0.0f, kStarHalfBase_m * c};
        // This corner order gives the same winding as the ring and disc; swapping the two base
        // corners would turn the star's triangles over.
        push_tri(tip, base + side, base - side, kUp, kStarColour, 0.98f);
    }
}

// Takes the centre and half extents of the stall's box in world axes, turns them into a building
// specification, and then places the wares by the same box.
void MeshBatch::add_merchant_armory_stall(const Vec3& position, const Vec3& half_size, bool turned,
                                          const Vec3& stripe_colour, float time, int seed) {
    using namespace altar_props_detail;
    const Vec3& p = position;
    const Vec3& h = half_size;
    procgen::BuildingSpec spec;
    spec.style = kMarketStallStyle;
    // The building is placed by its base, so the half height is taken off the centre.
    spec.origin = {p.x, p.y - h.y, p.z};
    spec.yaw = turned ? kPi / 2.0f : 0.0f;
    // Width and depth are in the building's own axes and swap under the quarter turn. A box with
    // half sizes 3 in x and 2 in z becomes width 2 and depth 3, which after the turn again covers
    // 3 along x.
    spec.half_width = turned ? h.z : h.x;
    spec.half_depth = turned ? h.x : h.z;
    spec.wall_half_thickness = 0.25f;
    spec.storey_height = 2.86f;
    spec.foundation_height = 0.72f;
    spec.plinth_height = 0.0f;
    spec.roof_pitch_deg = 28.0f;
    spec.door_half_width = 0.8f;
    spec.door_height = 2.44f;
    spec.open_front = 0;
    spec.interior_stairs = 1;
    spec.signboard = 1;
    spec.accent_color = stripe_colour;
    spec.weathering = 0.0f;
    spec.anim_time = time;
    // A negative seed wraps instead of failing: -1 becomes 4294967295.
    spec.variant_seed = static_cast<uint32_t>(seed);
    spec.wing_layout = 0, spec.roof_style = 0, spec.wall_style = 0, spec.condition = 1, spec.storeys = 1;
    spec.jetty = 0.0f, spec.porch_style = 0, spec.wing_count = 0;
    spec.dormers = 0, spec.chimneys = 1, spec.ruin_state = procgen::kRuinRoofed;
    spec.damage = procgen::BuildingDamageState{};
    procgen::emit_building(*this, spec);
    // 1. Two weapons laid on the counter.
    const Quat lay = turned ? kStallWeaponTurned : kStallWeaponFacing;
    // Measured from the box's centre, this is 0.12 above its top: a centre at 1 with half height 1
    // gives 2.12.
    const float counter = p.y + h.y + 0.12f;
    add_weapon(at({p.x, counter, p.z - 0.35f}, lay), kWeaponArmingSword, 0.0f, kPlainElement, 0, 0, 0, 0, 16, 0, 0, 0,
               AttackKind::None);
    add_weapon(at({p.x, counter, p.z + 0.25f}, lay), kWeaponZweihander, 0.0f, kPlainElement, 0, 0, 0, 0, 16, 0, 0, 0,
               AttackKind::None);
    // 2-3. The shield and the brazier flame, along x when turned.
    if (turned) {
        // The quarter turn carries the building's -z side to -x, so the shield hangs 4 cm outside
        // the same side of the stall in both branches.
        add_offhand(at({p.x - 0.04f - h.x, p.y + 0.05f, p.z}, kQuarterAboutY), kStallShield, kPlainElement);
        add_flame_cluster({p.x - h.x, p.y + 1.85f, p.z + 0.2f - h.z}, 0.48f, time, seed);
    } else {
        add_offhand(at({p.x, p.y + 0.05f, p.z - 0.04f - h.z}), kStallShield, kPlainElement);
        // As in the turned branch, the flame is near the corner of lowest x and z, 0.2 in from it
        // along the side that carries the shield.
        add_flame_cluster({p.x + 0.2f - h.x, p.y + 1.85f, p.z - h.z}, 0.48f, time, seed);
    }
}

}  // namespace tw

namespace tw::vfx {

namespace {
constexpr Vec3 kTourneyWood{0.32f, 0.21f, 0.13f};
constexpr Vec3 kTourneyIron{0.24f, 0.25f, 0.28f};
constexpr Quat kTourneyWeaponTurn{-0.0616284f, 0.704416f, 0.0616284f, 0.704416f};
constexpr Vec3 kBannerActive{0.68f, 0.14f, 0.12f}, kBannerIdle{0.34f, 0.20f, 0.56f};
constexpr Vec3 kEmblemActive{1.104f, 0.483f, 0.184f}, kEmblemIdle{1.104f, 0.943f, 0.391f};
constexpr ElementKind kTourneyElement = 2;
struct RackedWeapon {
    Vec3 pos;
    WeaponKind kind;
};
// These are world positions, not offsets from the rack, so moving kMidHillTourneyRackPos does not
// bring the weapons along.
constexpr RackedWeapon kRackedWeapons[3] = {{{24.7f, 9.92f, 1.56f}, kWeaponTourneyLongsword},
                                            {{24.7f, 9.98f, 2.0f}, kWeaponTourneyZweihander},
                                            {{24.7f, 9.9f, 2.44f}, kWeaponTourneyMaul}};
}  // namespace

// Active only selects the colours of cloth and emblems, and time only drives the sway. The rack,
// weapons and pole depend on neither and are written before the dynamic scope opens.
template <>
void add_midhill_tourney_station<MeshBatch>(MeshBatch& batch, bool active, float time, float wood_material,
                                            float metal_material) {
    const Vec3 R = kMidHillTourneyRackPos;
    const auto box = [&](const Vec3& c, const Vec3& half, const Vec3& colour, float material, const Quat& q = Quat{}) {
        batch.add_box(Transform{c, q}, half, colour, false, material);
    };
    // 1. The rack.
    box(R + Vec3{0.0f, 0.08f, 0.0f}, {0.4f, 0.08f, 0.86f}, kTourneyWood, wood_material);
    // The posts run from 0.08 to 1.28 above the rack's origin and so start inside the base, whose
    // top is at 0.16.
    box(R + Vec3{0.0f, 0.68f, -0.76f}, {0.32f, 0.6f, 0.07f}, kTourneyWood, wood_material);
    box(R + Vec3{0.0f, 0.68f, 0.76f}, {0.32f, 0.6f, 0.07f}, kTourneyWood, wood_material);
    // Reaches 0.84 along z, past the posts' outer faces at 0.83, so it passes right through both.
    box(R + Vec3{0.0f, 1.16f, 0.0f}, {0.08f, 0.06f, 0.84f}, kTourneyIron, metal_material);
    // 2. The three tourney weapons.
    for (const RackedWeapon& w : kRackedWeapons)
        add_martial_weapon_mesh(batch, Transform{w.pos, kTourneyWeaponTurn}, w.kind, 0.0f, kTourneyElement, 0, 0,
                                metal_material, wood_material, -0.92f, 0, 0, 0, 0, 0, 0, AttackKind::None, 38.94f,
                                40.94f, 42.94f);
    // 3. The banner pole.
    const Vec3 B = kMidHillTourneyBannerPos;
    box(B + Vec3{0.0f, 0.12f, 0.0f}, {0.26f, 0.12f, 0.26f}, kTourneyIron, metal_material);
    // The frame sits halfway up, so the pole runs from the banner's origin to 3.5 above it; the
    // crossbar at 3.38 crosses just below the top.
    batch.add_local_tube(Transform{B + Vec3{0.0f, 1.75f, 0.0f}, Quat{}}, {0.0f, -1.75f, 0.0f}, {0.0f, 1.75f, 0.0f},
                         0.055f, 0.055f, kTourneyIron, 6, metal_material, 0.0f, true);
    box(B + Vec3{0.0f, 3.38f, 0.0f}, {0.05f, 0.05f, 0.62f}, kTourneyWood, wood_material);
    // 4. The swaying cloth and its emblems.
    const ScopedDynamicScope swaying(batch);
    // At most 0.08 rad to either side. Cloth and emblems turn about their own centres, which lie
    // 0.07 apart in height, so they drift by under 6 mm against one another.
    const Quat S = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.08f * sin_f(3.4f * time));
    // Cloth and emblems also use world coordinates and do not follow kMidHillTourneyBannerPos.
    box({24.6f, 11.98f, 5.8f}, {0.022f, 0.84f, 0.48f}, active ? kBannerActive : kBannerIdle, kBannerClothMaterial, S);
    // One emblem per face, 3 cm either side of the cloth's middle. They stand out 23 mm from its
    // surface, more than the drift of the sway, so the cloth does not swallow them.
    for (float x : {24.63f, 24.57f})
        batch.add_box(Transform{{x, 12.05f, 5.8f}, S}, {0.015f, 0.28f, 0.22f}, active ? kEmblemActive : kEmblemIdle,
                      true, kGlowMaterial);
}

}  // namespace tw::vfx
