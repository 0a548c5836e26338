// The ship assembly and the classic cutter (see ship_assembly.h); the other
// hull classes are in ship_hulls.cpp.
#include "client/mesh/sea/ship_assembly.h"

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/sea/ship_parts.h"
#include "shared/base/float_math.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {

using namespace ship_parts;

// ---------------------------------------------------------------------------
// Record readings and the shared rules

float ship_hull_fraction(const ShipState& s) {
    // The divisor is held at 1 or more, so a record with a zero maximum does not divide by zero.
    // 300 of 1000 points gives 0.3, 50 of 1000 gives 0.05 and is raised to 0.15, and points above
    // the maximum stop at 1.
    return clampf(s.hull_hp / std::max(s.hull_max_hp, 1.0f), kShipHullFloorFraction, 1.0f);
}
bool ship_outlaw_aboard(const ShipState& s) { return shipf::outlaw_crew(s) != 0; }
bool ship_rowing(const ShipState& s) { return (s.flags & shipf::kFlagOarsOut) != 0; }
float ship_sail_burn_level(const ShipState& s) { return static_cast<float>(shipf::fire_level(s)); }
int ship_lockbox_count(const ShipState& s) { return s.aux_count; }
uint8_t brig_mast_damage(const ShipState& s) { return s.rig_angle; }
uint8_t brig_match_side(const ShipState& s) { return shipf::side(s); }
// One waterline orb per unit of the leak the hull takes: the brig shows
// where the sea pours in (the record's leak byte reaches us as at most 8).
int brig_orb_count(const ShipState& s) { return shipf::leak_rate(s); }
uint8_t brig_cannon_load(const ShipState& s, int cannon) {
    // An index outside the six cannons reads as an empty load instead of running past the record's
    // array.
    return cannon >= 0 && cannon < kBrigCannons ? shipf::ordnance(s)[cannon] : 0;
}
bool brig_fuse_lit(const ShipState& s, int cannon) {
    return cannon >= 0 && cannon < kBrigCannons && shipf::fuse(s)[cannon] != 0;
}

OarAngles cutter_oar_angles(bool rowing, float phase, int station, float side) {
    // Nearly a quarter turn, mirrored by side, lays the resting oar almost along the hull. The
    // phase is ignored here, so a stopped stroke cannot leave oars at odd angles.
    if (!rowing) return {1.48f * side, 0.0f};
    // Each station runs 0.18 rad ahead of the one before it, which makes the stroke ripple along
    // the side: station 4 leads station 0 by 0.72 rad.
    const float phi = phase + 0.18f * static_cast<float>(station);
    // Sweep follows the sine and dip the cosine of the same angle, so the blade goes round a loop
    // rather than back and forth on one line. At phi 0 the oar is square to the hull and deepest
    // at 0.60 rad; at phi pi it is square again but dips just 0.08.
    return {0.42f * side * sin_f(phi), -side * (0.34f + 0.26f * cos_f(phi))};
}

OarAngles galley_oar_angles(bool rowing, bool set_piece, float phase, int station, float side) {
    // A set piece drops the phase even when its record says it is rowing, so its oars hold still.
    const float p = rowing && !set_piece ? phase : 0.0f;
    const float phi = p + 0.24f * static_cast<float>(station);
    OarAngles a;
    // The set piece is tested before rowing and so wins over it. Station modulo 3 gives -1, 0 or
    // 1, which splays neighbouring oars by -0.22, 0 and 0.22 rad so that the bank does not look
    // ruled.
    if (set_piece) a.alpha = side * static_cast<float>(station % 3 - 1) * 0.22f;
    else if (rowing) a.alpha = side * 0.38f * sin_f(phi);
    else a.alpha = 0.85f;
    // Resting and set-piece oars share a fixed dip of 0.36 rad; a working oar moves between 0.24
    // and 0.64.
    a.beta = (!rowing || set_piece) ? -side * 0.36f : -side * (0.44f + 0.2f * cos_f(phi));
    return a;
}

OarAngles skiff_oar_angles(bool rowing, float phase, int station, float side) {
    const float phi = (rowing ? phase : 0.0f) + 0.22f * static_cast<float>(station);
    if (!rowing) return {1.42f, -side * 0.06f};
    return {side * 0.48f * sin_f(phi), -side * (0.34f + 0.28f * cos_f(phi))};
}

namespace {
// The wind's reach along the bow, 0.7 x (0.5 + its bow component).
float bow_wind(float yaw, const Vec3& wind) {
    // The bow points along (-sin yaw, 0, -cos yaw) in the world, so the two subtractions are the
    // dot product of that direction with the wind. The result goes negative once the bow component
    // falls below -0.5, and callers must handle that.
    return 0.7f * (0.5f - sin_f(yaw) * wind.x - cos_f(yaw) * wind.z);
}
}  // namespace

float cutter_sail_fill(float yaw, const Vec3& wind) {
    const float d = bow_wind(yaw, wind);
    // Still air gives d = 0.35 and a fill of 0.427. The floor of 0.28 needs a bow component of
    // -0.5 or less, and the cap of 0.70 is reached at about 0.93.
    return d < 0.0f ? 0.28f : 0.28f + 0.42f * std::min(d, 1.0f);
}

float cutter_sail_belly(uint8_t sail_state, float yaw, const Vec3& wind, float time) {
    if (sail_state < shipf::kSailHalf) return -0.06f;
    // The flutter of 0.06 is smaller than the least fill of 0.28, so the belly stays between -0.76
    // and -0.22 and the cloth cannot flip through to the other side.
    return 0.06f * sin_f(-3.0f * time) - cutter_sail_fill(yaw, wind);
}

float galley_sail_belly(uint8_t sail_state, bool set_piece, float yaw, const Vec3& wind, float time) {
    // A set piece takes the same still shape as a furled sail, whatever its sail state and the
    // wind.
    if (sail_state < shipf::kSailHalf || set_piece) return -0.22f;
    const float d = bow_wind(yaw, wind);
    // The same wind reading as the cutter's on a deeper sail: the fill runs from 0.52 to 1.20, and
    // the 0.1 flutter again cannot change its sign.
    return 0.1f * sin_f(-2.8f * time) - (d < 0.0f ? 0.52f : 0.52f + 0.68f * std::min(d, 1.0f));
}

float skiff_sail_belly(uint8_t sail_state, float time) {
    if (sail_state < shipf::kSailHalf) return -0.05f;
    return 0.05f * sin_f(-3.2f * time) - 0.34f;
}

float brig_sail_belly(uint8_t sail_state, uint8_t mast_damage, float time) {
    // The comparison is strict: a damage byte of exactly 20 still carries the sail, 21 furls it.
    if (mast_damage > kBrigMastFurlDamage || sail_state < shipf::kSailHalf) return -0.05f;
    return 0.06f * sin_f(-3.0f * time) - 0.42f;
}

Vec3 burnt_sail_colour(const Vec3& colour, float burn_level, float time) {
    const float p = std::min(burn_level / 100.0f, 1.0f);
    // Levels at or near zero, negatives included, leave the cloth colour exactly as it came in.
    if (!(p > 0.001f)) return colour;
    const float s = sin_f(kPi * p);
    // The squared sine makes the embers swell and die: none at level 0, most at 50, none again at
    // 100. The flicker swings between 0.70 and 1.0, so at level 50 k lies between 0.315 and 0.45.
    const float k = clampf(0.85f + 0.15f * sin_f(12.0f * time), 0.25f, 1.5f) * (s * s) * 0.45f;
    // Charring starts at level 12 and is complete at 80. Level 50 gives (0.5 - 0.12) / 0.68, about
    // 0.56 of the way to black.
    const float c = clampf((p - 0.12f) / 0.68f, 0.0f, 1.0f);
    // The ember glow is added after the blend toward black, so charred cloth can still glow; its
    // red may exceed 1.
    return colour + (Vec3{0.038f, 0.034f, 0.032f} - colour) * c + Vec3{2.65f, 0.78f, 0.12f} * k;
}

float ship_pennant_angle(const Transform& ship, const Vec3& wind, float flutter, float rate, float time) {
    // The conjugate undoes the ship's rotation and brings the world wind into ship space. The
    // angle below is then the yaw that turns the -z axis onto the wind, so the pennant keeps its
    // world direction while the hull turns under it.
    const Vec3 w = ship.rot.conjugate().rotate(wind);
    return atan2_f(-w.x, -w.z) + flutter * sin_f(rate * time);
}

bool brig_is_blue(const ShipState& s) {
    constexpr uint8_t kBlueSide = 2, kUnsetSide = 0;
    constexpr float kBlueHalfZ_m = 24.0f;
    const uint8_t side = brig_match_side(s);
    // The side byte decides when it is set. Position counts just for an unset side, with z = 24
    // itself on the blue half; any other side value is red whatever the position.
    return side == kBlueSide || (side == kUnsetSide && s.pos.z >= kBlueHalfZ_m);
}

// ---------------------------------------------------------------------------
// The classic cutter

namespace {

// The two wood tones, already dimmed for hull damage by add_ship_of_class, so the steps below must
// not apply that dimming again.
struct CutterPalette {
    Vec3 dark, light;
};
constexpr Vec3 kCutterBrass{0.78f, 0.58f, 0.24f};
constexpr Vec3 kCutterRope{0.86f, 0.76f, 0.58f};
constexpr Vec3 kCutterCanvas{0.82f, 0.76f, 0.62f};
constexpr Vec3 kCutterLantern{0.22f, 0.92f, 0.56f};
constexpr float kChartMaterial = 8.95f;
constexpr float kWaterMaterial = 6.5f;
constexpr float kPennantMaterial = 309.0f;
constexpr float kRigRopeMaterial = 38.95f;
constexpr WorldKitId kHullKitCutter = static_cast<WorldKitId>(6);

// Steps 2-6: skin, kit overlay, shields, oars, ladders.
void cutter_hull_and_oars(MeshBatch& b, const ShipState& s, const Transform& T, const CutterPalette& c, float f) {
    // The tones are indexed by the tone number of each hull triangle, so their order matters. The
    // class is a literal 0: whatever class value ends up here gets the cutter's skin.
    add_ship_structural_hull(b, T, 0, {c.dark * 0.88f, c.dark * 1.04f, c.light, c.light * 1.08f}, kShipWoodMaterial);
    const bool kits = b.kits().loaded;
    // The kit overlay darkens less than the wood palette: at the hull floor of 0.15 it keeps about
    // 0.70 of its brightness.
    const float g = 0.65f + 0.35f * f;
    if (kits) b.add_sculpted_kit_mesh(kHullKitCutter, T, {1.0f, 1.0f, 1.0f}, {g, g, g}, false);
    // Shields are small trim and are left out at detail tier 0.
    if (b.detail_tier >= 1) {
        for (const float side : {-2.23f, 2.23f}) {
            const float sg = side < 0.0f ? -1.0f : 1.0f;
            for (const float z : {-2.4f, -0.8f, 0.8f}) {
                if (kits) {
                    b.add_sculpted_kit_mesh(kShieldKit, at(T, {side + 0.16f * sg, 0.24f, z}, yaw_turn(sg * 0.5f * kPi)),
                                            {0.85f, 0.85f, 0.85f}, {1.0f, 1.0f, 1.0f}, false);
                } else {
                    // The pitch acts first and tips the tube's y axis onto z; the yaw then turns
                    // it athwartships, so the flat disc lies against the hull side.
                    const Quat q = yaw_turn(sg * 0.5f * kPi) * pitch_turn(0.5f * kPi);
                    tube(b, at(T, {side + 0.14f * sg, 0.16f, z}, q), {0.0f, -0.03f, 0.0f}, {0.0f, 0.03f, 0.0f}, 0.34f,
                         0.34f, kCutterBrass, 12, kShipMetalMaterial);
                }
            }
        }
    }
    constexpr float kStations[5] = {-3.6f, -2.1f, -0.6f, 0.9f, 2.4f};
    for (int i = 0; i < 5; ++i)
        for (const float g2 : {-1.0f, 1.0f}) {
            const OarAngles a = cutter_oar_angles(ship_rowing(s), s.oar_phase, i, g2);
            // The dip is applied first and the sweep second, so the oar swings round the ship's
            // vertical axis at whatever depth it has. At rest beta is zero and the roll can be
            // dropped.
            const Quat q = ship_rowing(s) ? yaw_turn(a.alpha) * roll_turn(a.beta) : yaw_turn(a.alpha);
            add_sculpted_oar_sweep(b, at(T, {2.29f * g2, 0.26f, kStations[i]}, q), g2, 0.45f, 2.58f, 0.035f, 0.36f,
                                   0.11f, c.light * 1.15f, c.dark, kShipWoodMaterial);
        }
    // The ladder call gets world points, unlike the neighbouring calls that take a frame. The
    // outboard direction goes through transform_vector so that the ship's position is not added to
    // it.
    for (const float x : {-2.42f, 2.42f})
        b.add_climbable_ladder(T.transform_point({x, -0.88f, 0.15f}), T.transform_point({x, 0.5f, 0.15f}),
                               T.transform_vector({x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}), 0.48f, false);
}

// Steps 7-12: rudder, anchor, bow, lantern, figurehead, helm.
void cutter_bow_and_helm(MeshBatch& b, const ShipState& s, const Transform& T, const CutterPalette& c, float time) {
    (void)time;
    // The blade is offset 0.32 aft of the turned frame's origin, so it swings about a hinge at the
    // stern rather than spinning about its own middle.
    block(b, at(T, {0.0f, -0.35f, 6.08f}, yaw_turn(s.rudder)), {0.0f, -0.25f, 0.32f}, {0.06f, 0.55f, 0.34f}, 0.02f,
          c.dark * 0.9f, kWoodBlock, true);
    if ((s.flags & shipf::kFlagAnchored) != 0) {
        // The line runs down to y -3.5, slightly below the anchor's origin at -3.45, and so
        // overlaps the shank without a gap. Move both ends together.
        tube(b, T, {1.45f, 0.22f, -5.55f}, {1.45f, -3.5f, -5.55f}, 0.035f, 0.035f, kShipIron, 6, kShipMetalMaterial);
        add_forged_ship_anchor(b, at(T, {1.45f, -3.45f, -5.55f}), 0.72f, kShipIron, c.dark, kShipMetalMaterial,
                               kShipWoodMaterial);
    } else {
        add_forged_ship_anchor(b, at(T, {1.45f, -0.15f, -5.45f}, Quat{0.0947562f, 0.15769f, -0.104671f, 0.977343f}),
                               0.66f, kShipIron, c.dark, kShipMetalMaterial, kShipWoodMaterial);
    }
    // This is the same test that decides on the sculpted hull overlay, so these plain bow pieces
    // and the overlay are not drawn together.
    if (!b.kits().loaded) {
        tube(b, T, {0.0f, -0.38f, -5.9f}, {0.0f, -0.34f, -8.05f}, 0.38f, 0.07f, kCutterBrass, 7, kShipMetalMaterial);
        tube(b, T, {0.0f, 0.08f, -6.15f}, {0.0f, 1.05f, -7.15f}, 0.16f, 0.07f, c.light * 1.1f, 7, kShipWoodMaterial);
    }
    const bool outlaw = ship_outlaw_aboard(s);
    glow_box(b, T, {0.0f, 1.12f, -7.16f}, {0.14f, 0.16f, 0.14f}, outlaw ? kOutlawLantern : kCutterLantern);
    if (outlaw) b.add_skull(at(T, {0.0f, 1.46f, -7.16f}), {0.94f, 0.24f, 0.22f}, false, {0.98f, 0.44f, 0.1f});
    block(b, T, {0.0f, 1.08f, 4.45f}, {0.16f, 0.36f, 0.16f}, 0.02f, c.dark, kWoodBlock);
    // The wheel faces along z, so a roll spins it about its axle. It turns 2.2 times as far as the
    // rudder: 0.5 rad of rudder shows as 1.1 rad of wheel.
    add_turned_ship_wheel(b, at(T, {0.0f, 1.36f, 4.63f}, roll_turn(2.2f * s.rudder)), 0.4f, c.light * 1.16f,
                          kCutterBrass, kShipWoodMaterial, kShipMetalMaterial);
}

// Steps 13-17: rigging, rope coil, chart table, water barrel, lockbox.
void cutter_deck_gear(MeshBatch& b, const ShipState& s, const Transform& T, const CutterPalette& c) {
    struct Rope {
        Vec3 a, z;
        float r0, r1, material;
    };
    constexpr Rope kRopes[3] = {
        {{-0.16f, 1.24f, 4.51f}, {-2.17f, 0.96f, 4.57f}, 0.028f, 0.026f, kShipRopeMaterial},
        {{-0.1f, 7.65f, -0.72f}, {-2.19f, 0.96f, 3.65f}, 0.026f, 0.028f, kShipRopeMaterial},
        {{-2.32f, 7.06f, -0.8f}, {-2.15f, 0.98f, 4.1f}, 0.024f, 0.024f, kRigRopeMaterial},
    };
    // The ropes are listed for one side and mirrored through x, so an edit to the table changes
    // both sides.
    for (const float m : {1.0f, -1.0f})
        for (const Rope& r : kRopes)
            tube(b, T, {m * r.a.x, r.a.y, r.a.z}, {m * r.z.x, r.z.y, r.z.z}, r.r0, r.r1, kCutterRope, 8, r.material);
    constexpr int kCoilSegments = 12;
    // This is the circumference of the coil's rope, 2 pi x 0.028, so the pattern coordinate
    // advances by one for each circumference of rope length.
    constexpr float kCoilPatternLength = 0.1759292f;
    struct Ring {
        float r, y;
    };
    // The second ring is 0.058 smaller in radius, just over the rope's 0.056 thickness, and
    // slightly higher, so it nests inside the first without cutting into it.
    for (const Ring ring : {Ring{0.21f, 0.752f}, Ring{0.152f, 0.776f}}) {
        float run = 0.0f;
        for (int j = 1; j <= kCoilSegments; ++j) {
            float s0 = 0.0f, c0 = 1.0f, s1 = 0.0f, c1 = 1.0f;
            sincos_f(kTwoPi * static_cast<float>(j - 1) / kCoilSegments, s0, c0);
            sincos_f(kTwoPi * static_cast<float>(j) / kCoilSegments, s1, c1);
            const Vec3 a{0.56f + ring.r * c0, ring.y, 4.35f + ring.r * s0};
            const Vec3 e{0.56f + ring.r * c1, ring.y, 4.35f + ring.r * s1};
            // The pattern start is the length laid before this segment, so run must grow after the
            // call. On the outer ring each chord is about 0.109 long and moves the pattern by
            // about 0.62; without the running sum it would restart at every joint.
            b.add_local_tube(T, a, e, 0.028f, 0.028f, kCutterRope, 8, kShipRopeMaterial, run / kCoilPatternLength, true);
            run += length(e - a);
        }
    }
    block(b, T, {-1.25f, 1.0f, 3.95f}, {0.42f, 0.28f, 0.32f}, 0.02f, c.dark, kWoodBlock);
    lit_box(b, at(T, {-1.25f, 1.29f, 3.95f}), {0.34f, 0.02f, 0.24f}, {0.82f, 0.75f, 0.56f}, kChartMaterial);
    tube(b, T, {-1.55f, 0.0f, 2.1f}, {-1.55f, 0.72f, 2.1f}, 0.32f, 0.32f, c.dark * 1.05f, 12, kShipWoodMaterial);
    tube(b, T, {-1.55f, 0.3f, 2.1f}, {-1.55f, 0.42f, 2.1f}, 0.34f, 0.34f, kShipIron, 12, kShipMetalMaterial);
    // The water disc ends at y 0.73, just above the barrel's top at 0.72, so the barrel's end does
    // not hide it.
    tube(b, T, {-1.55f, 0.69f, 2.1f}, {-1.55f, 0.73f, 2.1f}, 0.26f, 0.26f, {0.14f, 0.56f, 0.58f}, 12, kWaterMaterial);
    block(b, T, {1.25f, 0.94f, 3.95f}, {0.38f, 0.22f, 0.28f}, 0.02f, kShipIron, kIronBlock);
    // Any nonzero count lights the same single lamp; the number itself is not shown.
    if (ship_lockbox_count(s) != 0) glow_box(b, T, {1.25f, 1.04f, 3.66f}, {0.1f, 0.1f, 0.03f}, {0.2f, 0.98f, 0.56f});
}

// Steps 18-20: cabin chest, armour stand, cargo crates.
void cutter_cabin_and_cargo(MeshBatch& b, const ShipState& s, const Transform& T, const CutterPalette& c, float time) {
    FriendlyVaultChestDef chest;
    chest.bind_kind = HearthBindKind::ShipCabin;
    chest.bindable = true;
    // Position and yaw stay in ship space here, and the ship's transform is handed over separately
    // in the call.
    chest.position = kShipCabinChestLocalPos;
    chest.yaw = -0.5f * kPi;
    chest.label = kShipCabinChestLabel;
    b.add_friendly_vault_chest(chest, time, &T);
    const Transform stand = at(T, kShipArmorStandLocalPos, yaw_turn(0.5f * kPi));
    tube(b, stand, {}, {0.0f, 0.2f, 0.0f}, 0.32f, 0.32f, c.dark, 10, kShipWoodMaterial);
    tube(b, stand, {0.0f, 0.1f, 0.0f}, {0.0f, 1.54f, 0.0f}, 0.055f, 0.055f, c.dark, 8, kShipWoodMaterial);
    b.add_bone_armor(at(stand, {0.0f, 1.1f, 0.0f}), BoneId::Spine, kStandBronzeArmor, 0, kStandTint);
    b.add_bone_armor(at(stand, {0.0f, 1.5f, 0.0f}), BoneId::Skull, kStandBronzeArmor, 0, kStandTint);
    // The four lower slots come first and slot i + 4 sits directly above slot i, so filling in
    // order cannot leave a crate hanging in the air.
    constexpr Vec3 kSlots[kShipDeckCrateSlots] = {{-1.1f, 0.28f, 0.25f}, {1.1f, 0.28f, 0.25f}, {-1.1f, 0.28f, 1.35f},
                                                  {1.1f, 0.28f, 1.35f},  {-1.1f, 0.84f, 0.25f}, {1.1f, 0.84f, 0.25f},
                                                  {-1.1f, 0.84f, 1.35f}, {1.1f, 0.84f, 1.35f}};
    // The record may carry more crates than the deck has slots; the extra ones are not drawn, and
    // the cap keeps the index inside kSlots.
    const int crates = std::min<int>(s.cargo_crates, kShipDeckCrateSlots);
    for (int i = 0; i < crates; ++i)
        procgen::emit_harbor_crate(b, at(T, kSlots[i]), {0.34f, 0.27f, 0.34f}, {0.48f, 0.33f, 0.18f},
                                   procgen::BuildingMatCodes{}, true);
}

// Steps 21-28: mast, yard, pennant, sail and the safe-zone lantern.
void cutter_rig(MeshBatch& b, const ShipState& s, const Transform& T, const CutterPalette& c, float time,
                const Vec3& wind, bool own_ship) {
    tube(b, T, kShipMastLocalPos, {0.0f, 8.6f, -0.8f}, 0.2f, 0.11f, c.dark, 10, kShipWoodMaterial);
    // Yard and sail share this frame, so moving it carries both.
    const Transform Y = at(T, {0.0f, 7.1f, -0.8f});
    tube(b, Y, {-2.48f, 0.0f, 0.0f}, {2.48f, 0.0f, 0.0f}, 0.085f, 0.075f, c.dark, 8, kShipWoodMaterial);
    const bool outlaw = ship_outlaw_aboard(s);
    const float theta = ship_pennant_angle(T, wind, 0.1f, 9.5f, time);
    lit_box(b, at(T, {0.0f, 8.52f, -0.8f}, yaw_turn(theta)), {0.03f, 0.14f, 0.65f},
            outlaw ? Vec3{0.94f, 0.14f, 0.14f} : Vec3{0.78f, 0.2f, 0.14f}, kPennantMaterial);
    constexpr SailCuts kCutterCuts{{2.65f, 0.5f}, {3.7f, 0.65f}, {3.8f, 0.65f}, {0.55f, 0.1f}};
    SailShape sail = cut_sail(2.28f, -0.08f, kCutterCuts, s.sail_state, kCutterCanvas,
                              0.85f + 0.15f * sin_f(8.0f * time), own_ship);
    // cut_sail must come first, because the burn tint starts from the colour it left in the shape.
    // Colour and belly both have to be set before the sail is emitted below.
    sail.colour = burnt_sail_colour(sail.colour, ship_sail_burn_level(s), time);
    sail.belly = cutter_sail_belly(s.sail_state, s.yaw, wind, time);
    sail_in_own_range(b, Y, sail, own_ship);
    if ((s.flags & shipf::kFlagProtected) != 0) glow_box(b, T, {0.0f, 1.55f, 5.75f}, {0.11f, 0.16f, 0.11f}, kSafeLantern);
}

}  // namespace

namespace {

// The cutter and the hull classes without a parts split.
void add_ship_of_class(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship) {
    // The skiff does not get this far, since add_argonaut_ship takes it first. Any value without a
    // case, an unknown class included, is drawn as the cutter.
    switch (static_cast<ShipHullClass>(ship.hull_class)) {
        case ShipHullClass::BroadsideBrig: add_broadside_brig_hull(b, ship, time, wind, own_ship); return;
        case ShipHullClass::ArgonautGalley: add_true_scale_argonaut_galley(b, ship, time, wind, own_ship, false); return;
        default: break;
    }
    const Transform T = ship_world_transform(ship);
    // The object frame lasts until this function returns and so covers all five steps below; the
    // brig and galley return before it is opened.
    const ScopedObjectFrame frame(b, T);
    const float f = ship_hull_fraction(ship);
    // Full hull points give the plain colours. At the 0.15 floor the dark wood keeps about 0.62 of
    // its brightness and the light wood 0.66.
    const CutterPalette c{Vec3{0.24f, 0.15f, 0.09f} * (0.55f + 0.45f * f), Vec3{0.33f, 0.22f, 0.13f} * (0.6f + 0.4f * f)};
    cutter_hull_and_oars(b, ship, T, c, f);
    cutter_bow_and_helm(b, ship, T, c, time);
    cutter_deck_gear(b, ship, T, c);
    cutter_cabin_and_cargo(b, ship, T, c, time);
    cutter_rig(b, ship, T, c, time, wind, own_ship);
}

}  // namespace

void add_argonaut_ship(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                       ShipDrawnParts* parts) {
    // The skiff's builder receives parts and reports its own split, so it returns before the
    // whole-ship range is worked out below.
    if (static_cast<ShipHullClass>(ship.hull_class) == ShipHullClass::OarSkiff) {
        add_oar_skiff_hull(b, ship, time, wind, own_ship, parts);
        return;
    }
    // Taken before anything is drawn. Indices stay valid when the vertex list grows, where
    // pointers would not.
    const uint32_t first = static_cast<uint32_t>(b.vertices.size());
    add_ship_of_class(b, ship, time, wind, own_ship);
    if (parts == nullptr) return;
    // With hull_end, oars_end and end all equal, the oar and sail ranges are empty and the whole
    // ship counts as hull.
    const uint32_t end = static_cast<uint32_t>(b.vertices.size());
    *parts = ShipDrawnParts{ship.ship_id, ship.hull_class, first, end, end, end};
}

void add_snapshot_ships(MeshBatch& b, const std::vector<ShipState>& ships, float time, const Vec3& wind,
                        uint64_t own_ship_id, std::vector<ShipDrawnParts>* parts) {
    for (const ShipState& s : ships) {
        // Opened inside the loop so that it closes at the end of each pass and one ship's range
        // does not run into the next.
        MeshBatch::ScopedShadowRange range(b, false, false);
        ShipDrawnParts drawn;
        // The test against 0 keeps a viewer without a ship from matching a record whose id is 0.
        add_argonaut_ship(b, s, time, wind, own_ship_id != 0 && s.ship_id == own_ship_id,
                          parts != nullptr ? &drawn : nullptr);
        // Entries are appended and the list is not cleared, so a caller that reuses it must empty
        // it first.
        if (parts != nullptr) parts->push_back(drawn);
    }
}

}  // namespace tw
