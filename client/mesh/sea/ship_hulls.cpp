// The galley, the oar skiff and the broadside brig (see ship_assembly.h).
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/sea/ship_assembly.h"
#include "client/mesh/sea/ship_parts.h"
#include "shared/base/float_math.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {

using namespace ship_parts;

namespace {

// The base colours of one hull. The builders scale dark and light again for single parts, so a
// change here shifts the whole ship. The brig leaves canvas empty because its sail takes the match
// colour.
struct HullPalette {
    Vec3 dark, light, brass, canvas;
};
constexpr Vec3 kBowLantern{0.22f, 0.94f, 0.58f};
constexpr float kWoodHullKitGrey = 0.65f, kWoodHullKitGreyDamage = 0.35f;

// The wood dims as the hull fraction f falls, dark timber slightly more than light. At f = 1 both
// factors are 1; at f = 0.5 they are 0.79 and 0.81; at f = 0 they are 0.58 and 0.62, so a wrecked
// hull never turns black.
float k1_of(float f) { return 0.58f + 0.42f * f; }
float k2_of(float f) { return 0.62f + 0.38f * f; }

// ---------------------------------------------------------------------------
// The galley

constexpr Vec3 kGalleyRope{0.58f, 0.45f, 0.27f};
constexpr WorldKitId kGalleyKit = static_cast<WorldKitId>(8);
constexpr int kGalleyStations = 10;
constexpr int kGalleyShields = 9;
constexpr int kRatlines = 13;
constexpr float kShroudMaterial = 8.94f, kRatlineMaterial = 8.92f;

// Only the two wood colours follow the hull fraction; brass and canvas stay the same at any f. The
// set piece swaps in a darker, duller set but dims its wood by the same factors.
HullPalette galley_palette(float f, bool set_piece) {
    const float k1 = k1_of(f), k2 = k2_of(f);
    if (set_piece)
        return {Vec3{0.19f, 0.13f, 0.09f} * k1, Vec3{0.27f, 0.19f, 0.12f} * k2, {0.48f, 0.42f, 0.24f},
                {0.62f, 0.56f, 0.44f}};
    return {Vec3{0.24f, 0.15f, 0.09f} * k1, Vec3{0.34f, 0.23f, 0.14f} * k2, {0.8f, 0.58f, 0.24f},
            {0.84f, 0.78f, 0.64f}};
}

// Steps 2-7: skin, kit, keel, wales, stanchions, rowing stations.
void galley_hull_and_oars(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, float k2,
                          bool set_piece) {
    // The set piece goes without the structural skin, while the kit mesh, keel, wales and
    // stanchions below are still added for it.
    if (!set_piece)
        add_ship_structural_hull(b, T, 2, {c.dark * 0.86f, c.dark * 1.02f, c.light, c.light * 1.12f}, kShipWoodMaterial);
    // The kit mesh is skipped until the kits are loaded, and nothing replaces it here. Its tint is
    // k2, the factor already in the light timber, so kit and planks darken together.
    if (b.kits().loaded)
        b.add_sculpted_kit_mesh(kGalleyKit, at(T, {0.0f, -1.65f, -5.8f}), {0.94f, 0.72f, 0.88f}, {k2, k2, k2}, false);
    tube(b, T, {0.0f, -3.62f, -14.8f}, {0.0f, -3.58f, 15.2f}, 0.24f, 0.22f, c.dark * 0.78f, 6, kShipWoodMaterial);
    const Vec3 wale = c.light * 1.12f * 0.95f;
    for (const float m : {-1.0f, 1.0f}) {
        tube(b, T, {4.2f * m, 1.88f, -15.6f}, {4.2f * m, 1.88f, 15.8f}, 0.085f, 0.085f, wale, 6, kShipWoodMaterial);
        tube(b, T, {4.21f * m, 2.86f, -16.2f}, {4.21f * m, 2.86f, 16.2f}, 0.085f, 0.085f, wale, 6, kShipWoodMaterial);
    }
    // Centre 2.65 and half height 1.2 make the posts run from y = 1.45 to 3.85. The foot at 1.45
    // is the same deck level that the mast, the cabin chest and the armour stand start from.
    for (const float z : {-9.6f, -6.2f, 3.6f, 7.4f, 10.4f})
        for (const float x : {-1.55f, 1.55f})
            lit_box(b, at(T, {x, 2.65f, z}), {0.09f, 1.2f, 0.09f}, c.dark * 1.1f, kShipWoodMaterial);
    const bool rowing = ship_rowing(s);
    for (int o = 0; o < kGalleyStations; ++o) {
        // Ten stations run from z = -8.1 to 8.1. On the port side only station 8, at z = 6.3,
        // falls in the gap tested below. Station 7 sits right at the 4.5 limit and is kept because
        // the comparison is strict.
        const float z = 1.8f * static_cast<float>(o) - 8.1f;
        for (const float w : {-1.0f, 1.0f}) {
            // The port station beside the galley's boarding gap carries nothing.
            if (w < 0.0f && z > 4.5f && z < 7.9f && !set_piece) continue;
            lit_box(b, at(T, {2.65f * w, 1.87f, z + 0.28f}), {0.92f, 0.05f, 0.22f}, c.light, kShipWoodMaterial);
            // The bench leg spans y = 1.45 to 1.87, from the deck to the middle of the seat board,
            // so the two overlap and leave no gap.
            lit_box(b, at(T, {2.1f * w, 1.66f, z + 0.28f}), {0.06f, 0.21f, 0.18f}, c.dark, kShipWoodMaterial);
            // Stations 1, 4 and 7 of the set piece lose both oars. The test comes after the bench
            // boxes, so the empty benches stay.
            if (set_piece && o % 3 == 1) continue;
            const OarAngles a = galley_oar_angles(rowing, set_piece, s.oar_phase, o, w);
            // The frame's origin is the oarlock, so both turns pivot there and the oar never
            // leaves its lock. The roll applies first and the yaw then swings the rolled oar.
            // Passing w as the side mirrors the port oar.
            add_sculpted_oar_sweep(b, at(T, {4.08f * w, 2.18f, z}, yaw_turn(a.alpha) * roll_turn(a.beta)), w, 1.35f,
                                   4.7f, 0.048f, 0.48f, 0.145f, c.light * 1.12f * 0.94f, c.dark * 1.12f,
                                   kShipWoodMaterial);
        }
    }
}

// Steps 8-19: shields, ladders, cat-heads, ram, stem, beak, lantern,
// rudder, binnacle, wheel, chart table, barrel, lockbox.
void galley_fittings(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c) {
    for (const float d : {-1.0f, 1.0f}) {
        for (int i = 0; i < kGalleyShields; ++i) {
            // Nine shields per side, 2.25 m apart, run from z = -9.6 to 8.4.
            const float z = 2.25f * static_cast<float>(i) - 9.6f;
            if (b.kits().loaded) {
                b.add_sculpted_kit_mesh(kShieldKit, at(T, {4.24f * d, 4.38f, z}, yaw_turn(d * 0.5f * kPi)),
                                        {0.92f, 0.92f, 0.92f}, {1.0f, 1.0f, 1.0f}, false);
            } else {
                // Without the kits a flat brass disc stands in for the shield. A tube runs along
                // its frame's y, so the quarter pitch lays that axis along z and the yaw then
                // points it outboard on either side.
                tube(b, at(T, {4.22f * d, 4.36f, z}, yaw_turn(d * 0.5f * kPi) * pitch_turn(0.5f * kPi)),
                     {0.0f, -0.032f, 0.0f}, {0.0f, 0.032f, 0.0f}, 0.38f, 0.38f, c.brass, 12, kShipMetalMaterial);
            }
        }
        // The ladder call gets no frame, so both ends go through T here. The outward direction
        // uses transform_vector, since adding the ship's position would spoil a direction.
        b.add_climbable_ladder(T.transform_point({4.3f * d, -0.45f, 0.72f}), T.transform_point({4.3f * d, 4.55f, 0.72f}),
                               T.transform_vector({d, 0.0f, 0.0f}), 0.58f, false);
    }
    for (const float m : {-1.0f, 1.0f}) {
        tube(b, T, {2.73f * m, 5.25f, -12.8f}, {4.65f * m, 5.42f, -13.1f}, 0.12f, 0.1f, c.light * 1.12f, 6,
             kShipWoodMaterial);
        // Mirroring a rotation across the ship's centre plane keeps the quaternion's x and w and
        // flips y and z. Multiplying just those two by m gives port and starboard anchors that are
        // true mirror images.
        add_forged_ship_anchor(b, at(T, {4.58f * m, 4.15f, -13.1f}, Quat{0.0761607f, 0.179169f * m, -0.0842061f * m, 0.977245f}),
                               0.92f, kShipIron, c.dark, kShipMetalMaterial, kShipWoodMaterial);
    }
    tube(b, T, {0.0f, -0.45f, -16.6f}, {0.0f, -0.35f, -20.2f}, 0.68f, 0.12f, c.brass, 8, kShipMetalMaterial);
    tube(b, T, {0.0f, 3.6f, -16.5f}, {0.0f, 7.75f, -19.35f}, 0.36f, 0.16f, c.light * 1.12f, 8, kShipWoodMaterial);
    block(b, T, {0.0f, 7.95f, -19.65f}, {0.26f, 0.3f, 0.52f}, 0.05f, c.brass, kIronBlock);
    glow_box(b, T, {0.0f, 6.45f, -18.25f}, {0.16f, 0.2f, 0.16f}, ship_outlaw_aboard(s) ? kOutlawLantern : kBowLantern);
    // The frame sits on the hinge line and the blade is offset aft inside it, from z = -0.04 to
    // 1.0. The rudder therefore swings about its forward edge; centring the block on the frame
    // would spin it in place.
    block(b, at(T, {0.0f, 0.2f, 17.14f}, yaw_turn(s.rudder)), {0.0f, -1.35f, 0.48f}, {0.1f, 1.65f, 0.52f}, 0.03f,
          c.dark, kWoodBlock);
    // The binnacle, the chart table and the lockbox all stand on y = 5.35, each centre less its
    // half height: 5.87 - 0.52, 5.69 - 0.34 and 5.59 - 0.24. Change a height and its centre
    // together.
    block(b, T, {0.0f, 5.87f, 13.6f}, {0.2f, 0.52f, 0.2f}, 0.025f, c.dark, kWoodBlock);
    // The wheel turns 2.4 times as far as the rudder, so a rudder angle of 0.5 rad shows as 1.2
    // rad. Its z of 13.82 lies just past the binnacle's aft face at 13.8.
    add_turned_ship_wheel(b, at(T, {0.0f, 6.31f, 13.82f}, roll_turn(2.4f * s.rudder)), 0.56f, c.light * 1.12f, c.brass,
                          kShipWoodMaterial, kShipMetalMaterial);
    block(b, T, {-1.95f, 5.69f, 11.6f}, {0.52f, 0.34f, 0.38f}, 0.02f, c.dark, kWoodBlock);
    // The chart's underside at y = 6.02 is sunk 0.01 into the table, whose top is at 6.03, so the
    // two faces do not share a plane and flicker.
    lit_box(b, at(T, {-1.95f, 6.04f, 11.6f}), {0.42f, 0.02f, 0.28f}, {0.84f, 0.76f, 0.56f}, 8.95f);
    tube(b, T, {-2.85f, 4.0f, 5.2f}, {-2.85f, 4.76f, 5.2f}, 0.34f, 0.34f, c.dark * 1.06f, 12, kShipWoodMaterial);
    block(b, T, {1.95f, 5.59f, 11.6f}, {0.42f, 0.24f, 0.32f}, 0.02f, kShipIron, kIronBlock);
}

// Step 20: the forward cabin chest and the armour stand.
void galley_cabin(MeshBatch& b, const Transform& T, const HullPalette& c, float time) {
    // The chest's position and yaw are given in ship space, and T is handed over with them so that
    // the chest travels with the hull.
    FriendlyVaultChestDef chest;
    chest.bind_kind = HearthBindKind::ShipCabin;
    chest.bindable = true;
    chest.position = {1.85f, 1.45f, -10.4f};
    chest.yaw = 0.5f * kPi;
    chest.label = "Galley Forward Cabin Chest";
    b.add_friendly_vault_chest(chest, time, &T);
    // The stand mirrors the chest across the centreline and is turned the opposite way. All its
    // parts are placed in this frame, so moving it moves the armour too.
    const Transform stand = at(T, {-1.85f, 1.45f, -10.4f}, yaw_turn(-0.5f * kPi));
    tube(b, stand, {}, {0.0f, 0.2f, 0.0f}, 0.34f, 0.34f, c.dark, 10, kShipWoodMaterial);
    tube(b, stand, {0.0f, 0.1f, 0.0f}, {0.0f, 1.6f, 0.0f}, 0.06f, 0.06f, c.dark, 8, kShipWoodMaterial);
    // Points on the post take the place of a wearer's bones. Both, at 1.15 and 1.55, lie below the
    // post's top at 1.6.
    b.add_bone_armor(at(stand, {0.0f, 1.15f, 0.0f}), BoneId::Spine, kStandBronzeArmor, 1, kStandTint);
    b.add_bone_armor(at(stand, {0.0f, 1.55f, 0.0f}), BoneId::Skull, kStandBronzeArmor, 1, kStandTint);
}

// Steps 21-31: mast, yard, top, shrouds, stays, pennant, sail, lantern.
void galley_rig(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, float time,
                const Vec3& wind, bool own_ship, bool set_piece) {
    tube(b, T, {0.0f, 1.45f, -4.4f}, {0.0f, 24.0f, -4.4f}, 0.38f, 0.2f, c.dark * 1.12f, 12, kShipWoodMaterial);
    // The set piece's yard is frozen at a yaw of about 0.57 rad, near 33 degrees. The sail is hung
    // in this same frame, so it turns with the yard.
    const Transform Y = at(T, {0.0f, 15.5f, -4.4f}, set_piece ? Quat{0.0f, 0.281157f, 0.0f, 0.959662f} : Quat{});
    tube(b, Y, {-5.8f, 0.0f, 0.0f}, {5.8f, 0.0f, 0.0f}, 0.15f, 0.13f, c.light * 1.12f, 8, kShipWoodMaterial);
    tube(b, at(T, {0.0f, 19.42f, -4.4f}), {0.0f, -0.045f, 0.0f}, {0.0f, 0.045f, 0.0f}, 1.38f, 1.38f, kShipIron, 14,
         kShipMetalMaterial);
    // The shrouds meet the mast below the top's disc at y = 19.42 and inside its 1.38 radius.
    // Multiplying x by m, as for the lower ends, keeps each pair on its own side.
    const Vec3 top{-0.972f, 18.45f, -4.4f};
    for (const float m : {1.0f, -1.0f}) {
        const Vec3 fore{-4.12f * m, 4.68f, -6.05f}, aft{-4.12f * m, 4.68f, -2.75f}, head{top.x * m, top.y, top.z};
        tube(b, T, fore, head, 0.032f, 0.026f, kGalleyRope, 5, kShroudMaterial);
        tube(b, T, aft, head, 0.032f, 0.026f, kGalleyRope, 5, kShroudMaterial);
        for (int i = 1; i <= kRatlines; ++i) {
            // Dividing by 14 rather than 13 keeps the ratlines off both ends: t runs from 1/14 to
            // 13/14. Both shrouds start at the same height and share a head, so equal t gives
            // level rungs about 0.98 m apart.
            const float t = static_cast<float>(i) / static_cast<float>(kRatlines + 1);
            tube(b, T, fore + (head - fore) * t, aft + (head - aft) * t, 0.018f, 0.018f, kGalleyRope * 0.92f, 4,
                 kRatlineMaterial);
        }
    }
    tube(b, T, {0.0f, 23.3f, -4.4f}, {0.0f, 7.0f, -18.6f}, 0.034f, 0.028f, kGalleyRope, 5, kShroudMaterial);
    tube(b, T, {0.0f, 23.3f, -4.4f}, {0.0f, 6.45f, 16.6f}, 0.034f, 0.028f, kGalleyRope, 5, kShroudMaterial);
    const bool outlaw = ship_outlaw_aboard(s);
    lit_box(b, at(T, {0.0f, 23.65f, -4.4f}, yaw_turn(ship_pennant_angle(T, wind, 0.12f, 8.5f, time))),
            {0.04f, 0.24f, 1.35f}, !set_piece && !outlaw ? Vec3{0.82f, 0.22f, 0.14f} : Vec3{0.88f, 0.16f, 0.16f},
            kSailMaterial);
    // The order is half, full, wind warp, furled, each as drop then foot rise. Swapping two
    // entries would compile and silently show the wrong sail.
    constexpr SailCuts kGalleyCuts{{4.65f, 0.85f}, {7.4f, 1.15f}, {7.6f, 1.15f}, {1.15f, 0.25f}};
    // The last factor swings between 0.7 and 1.0 and reaches the colour only in the wind warp
    // state; other states ignore it.
    SailShape sail = cut_sail(5.45f, -0.14f, kGalleyCuts, s.sail_state, c.canvas, 0.85f + 0.15f * sin_f(8.0f * time),
                              own_ship);
    // cut_sail sets the colour afresh, so the burn tint has to follow it. Belly and tatter are
    // also filled in here because cut_sail leaves them at their defaults.
    if (!set_piece) sail.colour = burnt_sail_colour(sail.colour, ship_sail_burn_level(s), time);
    sail.belly = galley_sail_belly(s.sail_state, set_piece, s.yaw, wind, time);
    sail.tattered = set_piece;
    sail_in_own_range(b, Y, sail, own_ship);
    if ((s.flags & shipf::kFlagProtected) != 0 && !set_piece)
        glow_box(b, T, {0.0f, 6.5f, 16.7f}, {0.14f, 0.2f, 0.14f}, kSafeLantern);
}

}  // namespace

void add_true_scale_argonaut_galley(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                                    bool set_piece) {
    const Transform T = ship_world_transform(ship);
    // The frame is a named local so that it stays open until the function returns and covers every
    // part below.
    const ScopedObjectFrame frame(b, T);
    const float f = ship_hull_fraction(ship);
    const HullPalette c = galley_palette(f, set_piece);
    galley_hull_and_oars(b, ship, T, c, k2_of(f), set_piece);
    galley_fittings(b, ship, T, c);
    // The set piece has no cabin, and so no chest that a player could bind to.
    if (!set_piece) galley_cabin(b, T, c, time);
    galley_rig(b, ship, T, c, time, wind, own_ship, set_piece);
}

// ---------------------------------------------------------------------------
// The oar skiff

namespace {

constexpr Vec3 kSkiffRope{0.6f, 0.46f, 0.28f};
constexpr WorldKitId kSkiffKit = static_cast<WorldKitId>(7);
constexpr float kSkiffHalfLength_m = 5.75f;
constexpr int kSkiffGunwalePoints = 9;
constexpr int kForestaySegments = 5;
constexpr float kForestayPatternScale = 6.6314554f;  // 1 / (0.024 x 2 pi)
constexpr float kPinMaterial = 2.98f;
constexpr float kSkiffRopeMaterial = 38.95f;

// Steps 2-12: skin, kit, keel, gunwales, stem, anchor, lantern, thwarts,
// stern bench, rudder and tiller, keg.
void skiff_hull(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, float f) {
    add_ship_structural_hull(b, T, 1, {c.dark, c.light * 0.9f, c.light * 0.95f, c.light * 1.06f}, kShipWoodMaterial);
    // The kit's grey runs from 0.65 at f = 0 to 1.0 at f = 1, so it is brightest on a whole hull.
    const float g = kWoodHullKitGrey + kWoodHullKitGreyDamage * f;
    if (b.kits().loaded)
        b.add_sculpted_kit_mesh(kSkiffKit, at(T, {0.0f, -0.34f, 0.0f}), {0.82f, 0.52f, 0.94f}, {g, g, g}, false);
    tube(b, T, {0.0f, -0.78f, -5.4f}, {0.0f, -0.76f, 5.6f}, 0.1f, 0.09f, c.dark * 0.84f, 6, kShipWoodMaterial);
    for (const float m : {-1.0f, 1.0f})
        for (int i = 0; i + 1 < kSkiffGunwalePoints; ++i) {
            // Nine points make eight rail pieces of 11.5 / 8 = 1.4375 m. Both ends of a piece take
            // their x from skiff_half_beam, so the rail follows the hull's outline.
            const float step = 2.0f * kSkiffHalfLength_m / static_cast<float>(kSkiffGunwalePoints - 1);
            const float z0 = -kSkiffHalfLength_m + step * static_cast<float>(i), z1 = z0 + step;
            tube(b, T, {m * skiff_half_beam(z0), 0.54f, z0}, {m * skiff_half_beam(z1), 0.54f, z1}, 0.055f, 0.055f,
                 c.dark * 1.08f, 6, kShipWoodMaterial);
        }
    tube(b, T, {0.0f, -0.62f, -5.57f}, {0.0f, 0.96f, -6.27f}, 0.11f, 0.07f, c.dark * 1.12f, 7, kShipWoodMaterial);
    add_forged_ship_anchor(b, at(T, {0.32f, 0.42f, -4.8f}, Quat{0.564352f, 0.0745636f, 0.00518098f, 0.822144f}), 0.48f,
                           kShipIron, c.dark, kPinMaterial, kShipWoodMaterial);
    glow_box(b, T, {0.0f, 1.02f, -6.27f}, {0.09f, 0.12f, 0.09f}, ship_outlaw_aboard(s) ? kOutlawLantern : kBowLantern);
    for (const float z : kSkiffThwartZ)
        block(b, T, {0.0f, 0.28f, z}, {skiff_half_beam(z) - 0.08f, 0.038f, 0.2f}, 0.012f, c.light, kWoodBlock);
    block(b, T, {0.0f, 0.26f, 4.35f}, {0.928f, 0.045f, 0.52f}, 0.014f, c.light * 0.96f, kWoodBlock);
    // Blade and tiller share this hinge. The blade lies aft of it and the tiller reaches 1.28 m
    // forward, so the tiller's end swings to the opposite side from the blade.
    const Transform hinge = at(T, {0.0f, 0.1f, 5.81f}, yaw_turn(s.rudder));
    block(b, hinge, {0.0f, -0.38f, 0.22f}, {0.045f, 0.48f, 0.24f}, 0.015f, c.dark, kWoodBlock);
    tube(b, hinge, {0.0f, 0.46f, 0.02f}, {0.0f, 0.54f, -1.28f}, 0.042f, 0.03f, c.light * 1.12f, 7, kShipWoodMaterial);
    tube(b, T, {-1.05f, -0.06f, 1.85f}, {-1.05f, 0.42f, 1.85f}, 0.22f, 0.22f, c.dark, 10, kShipWoodMaterial);
}

// Steps 13-14: thole pins and oars.
void skiff_oars(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c) {
    const bool rowing = ship_rowing(s);
    for (int st = 0; st < static_cast<int>(kSkiffThwartZ.size()); ++st) {
        const float z = kSkiffThwartZ[static_cast<size_t>(st)] - kSkiffOarlockAhead_m;
        for (const float side : {-1.0f, 1.0f}) {
            // The pin stands 0.02 m outside the gunwale's centre line at its own z. The oar below
            // reuses x and z, so pin and oar stay together if the beam curve changes.
            const float x = side * (skiff_half_beam(z) + 0.02f);
            tube(b, at(T, {x, 0.58f, z}), {0.0f, -0.065f, 0.0f}, {0.0f, 0.065f, 0.0f}, 0.038f, 0.038f, c.brass, 8,
                 kPinMaterial);
            const OarAngles a = skiff_oar_angles(rowing, s.oar_phase, st, side);
            add_sculpted_oar_sweep(b, at(T, {x, 0.62f, z}, yaw_turn(a.alpha) * roll_turn(a.beta)), side, 0.65f, 2.48f,
                                   0.032f, 0.34f, 0.095f, c.light, c.dark * 1.08f, kShipWoodMaterial);
        }
    }
}

// Steps 15-18: mast, yard, forestay, sail.
void skiff_rig(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, float time, bool own_ship) {
    // The mast stands on the hull's own mast foot, the deck point the ship
    // figures of both programs name.
    const ShipHullSpec& spec = kOarSkiffSpec;
    tube(b, T, {0.0f, spec.deck_height, spec.mast_z}, {0.0f, spec.mast_height, spec.mast_z}, 0.11f, 0.065f, c.light, 8,
         kShipWoodMaterial);
    // The yard is rolled about 14 degrees, and the sail hung in this frame slants with it.
    const Transform Y = at(T, {0.0f, 4.75f, spec.mast_z}, Quat{0.0f, 0.0f, 0.121869f, 0.992546f});
    tube(b, Y, {-1.75f, 0.0f, 0.0f}, {1.75f, 0.0f, 0.0f}, 0.052f, 0.048f, c.dark, 7, kShipWoodMaterial);
    // The stay's ends are taken to world space first and its tubes are added with an identity
    // frame. The sag is then subtracted along world y and hangs downward even when the ship heels.
    const Vec3 A = T.transform_point({0.0f, 5.8f, -1.45f}), C = T.transform_point({0.0f, 0.65f, -6.0f});
    Vec3 prev = A;
    float run = 0.0f;
    for (int k = 1; k <= kForestaySegments; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(kForestaySegments);
        // The sag term is zero at both ends, so the stay still meets its fixings. It would peak at
        // 0.06 m halfway; the drawn points at t = 0.4 and 0.6 sag by 0.0576 m.
        const Vec3 p = A + (C - A) * t - Vec3{0.0f, 0.24f * t * (1.0f - t), 0.0f};
        b.add_local_tube(Transform{}, prev, p, 0.024f, 0.02304f, kSkiffRope, 8, kSkiffRopeMaterial,
                         run * kForestayPatternScale, true);
        // The length is added after the tube is drawn because the tube needs the distance to its
        // own start. That lets the rope pattern carry on across the joints instead of restarting
        // at each one.
        run += length(p - prev);
        prev = p;
    }
    constexpr SailCuts kSkiffCuts{{1.85f, 0.22f}, {2.65f, 0.3f}, {2.75f, 0.3f}, {0.36f, 0.08f}};
    // A shine of 1.0 keeps the skiff's wind warp cloth at steady brightness, unlike the galley's
    // pulsing one.
    SailShape sail = cut_sail(1.645f, -0.05f, kSkiffCuts, s.sail_state, c.canvas, 1.0f, own_ship);
    sail.belly = skiff_sail_belly(s.sail_state, time);
    sail_in_own_range(b, Y, sail, own_ship);
}

}  // namespace

float skiff_half_beam(float z) {
    const float u = clampf(z / kSkiffHalfLength_m, -1.0f, 1.0f);
    // The branch keeps the base of the fractional power at zero or above, which a negative u would
    // break.
    const float keep = u < 0.0f ? std::max(1.0f - 0.92f * pow_f(-u, 1.85f), 0.08f)
                                : std::max(1.0f - 0.44f * u * u, 0.56f);
    return 1.6f * keep;
}

// Builds the skiff and, if parts is not null, reports which vertices belong to hull, oars and rig.
// The marks are vertex counts in the batch, so each part must be added in one run and in this
// order. If the batch holds 100 vertices and the hull adds 40, the hull is 100 to 139 and the oars
// start at 140.
void add_oar_skiff_hull(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                        ShipDrawnParts* parts) {
    (void)wind;
    const auto at_vertex = [&b] { return static_cast<uint32_t>(b.vertices.size()); };
    ShipDrawnParts drawn{ship.ship_id, ship.hull_class, at_vertex(), 0, 0, 0};
    const Transform T = ship_world_transform(ship);
    const ScopedObjectFrame frame(b, T);
    const float f = ship_hull_fraction(ship);
    const HullPalette c{Vec3{0.25f, 0.16f, 0.09f} * k1_of(f), Vec3{0.36f, 0.24f, 0.14f} * k2_of(f),
                        {0.76f, 0.56f, 0.24f}, {0.84f, 0.78f, 0.64f}};
    skiff_hull(b, ship, T, c, f);
    drawn.hull_end = at_vertex();
    skiff_oars(b, ship, T, c);
    drawn.oars_end = at_vertex();
    skiff_rig(b, ship, T, c, time, own_ship);
    drawn.end = at_vertex();
    // The caller's record is written once, after the last mark, so it never holds a half-filled
    // set.
    if (parts != nullptr) *parts = drawn;
}

// ---------------------------------------------------------------------------
// The broadside brig

namespace {

constexpr Vec3 kGunmetal{0.18f, 0.19f, 0.22f};
constexpr Vec3 kMatchBlue{0.2f, 0.44f, 0.82f};
constexpr Vec3 kMatchRed{0.78f, 0.2f, 0.18f};
constexpr float kBrigFlagMaterial = 308.96f;
constexpr float kOrbMaterial = 6.95f;
constexpr uint8_t kLoadChain = 2, kLoadFirePot = 3;
// The hub basin where a brig's ladders depend on its height and mast.
constexpr float kBasinX_m = 68.0f, kBasinZ_m = 24.0f, kBasinHalfX_m = 27.5f, kBasinHalfZ_m = 17.5f;
constexpr float kBasinLadderMinY_m = 2.1f;
constexpr uint8_t kBasinLadderMaxDamage = 200;

// Outside the basin's ellipse a brig has its ladders at any height and mast damage. Inside, it
// must ride at y = 2.1 or higher with mast damage of 200 or less. A ship at x = 95.5, z = 24 gives
// a sum of exactly 1 and counts as inside.
bool brig_ladders(const ShipState& s) {
    const float dx = (s.pos.x - kBasinX_m) / kBasinHalfX_m, dz = (s.pos.z - kBasinZ_m) / kBasinHalfZ_m;
    if (dx * dx + dz * dz > 1.0f) return true;
    return s.pos.y >= kBasinLadderMinY_m && brig_mast_damage(s) <= kBasinLadderMaxDamage;
}

// Steps 2-8: skin, keel, ladders, ram, bowsprit, binnacle, wheel.
void brig_hull(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c) {
    add_ship_structural_hull(b, T, 3, {c.dark * 0.88f, c.dark * 1.04f, c.light, c.light * 0.96f}, kShipWoodMaterial);
    tube(b, T, {0.0f, -1.79f, -8.8f}, {0.0f, -1.77f, 9.0f}, 0.18f, 0.16f, c.dark * 0.76f, 6, kShipWoodMaterial);
    if (brig_ladders(s))
        for (const float d : {-1.0f, 1.0f})
            b.add_climbable_ladder(T.transform_point({2.88f * d, -1.65f, 1.85f}),
                                   T.transform_point({2.88f * d, 0.48f, 1.85f}), T.transform_vector({d, 0.0f, 0.0f}),
                                   0.54f, false);
    tube(b, T, {0.0f, -0.35f, -9.8f}, {0.0f, -0.25f, -12.1f}, 0.36f, 0.09f, c.brass, 7, kShipMetalMaterial);
    tube(b, T, {0.0f, 0.46f, -9.4f}, {0.0f, 1.31f, -11.95f}, 0.14f, 0.07f, c.dark, 6, kShipWoodMaterial);
    block(b, T, {0.0f, 1.04f, 7.6f}, {0.16f, 0.36f, 0.16f}, 0.02f, c.dark, kWoodBlock);
    add_turned_ship_wheel(b, at(T, {0.0f, 1.34f, 7.78f}, roll_turn(2.0f * s.rudder)), 0.38f, c.light * 1.15f, c.brass,
                          kShipWoodMaterial, kShipMetalMaterial);
}

// Steps 9-12: cannons, flagstaff and flag, orbs, hatch and shot rack.
void brig_guns(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, const Vec3& match,
               float time) {
    for (int i = 0; i < kBrigCannons; ++i) {
        // The first half of the cannon indices stands to port and the rest to starboard, while i %
        // 3 walks the same z positions on both sides. The barrel points along the frame's -z,
        // which the quarter turns aim outboard.
        const bool port = i < kBrigCannons / 2;
        const Transform C = at(T, {port ? -kBroadsideBrigCannonX_m : kBroadsideBrigCannonX_m, 0.0f, kBroadsideBrigCannonZ[i % 3]},
                               yaw_turn(port ? 0.5f * kPi : -0.5f * kPi));
        lit_box(b, at(C, {0.0f, 0.18f, 0.0f}), {0.26f, 0.14f, 0.48f}, c.dark * 1.05f, kShipWoodMaterial);
        tube(b, C, {0.0f, 0.4f, 0.36f}, {0.0f, 0.42f, -1.05f}, 0.155f, 0.115f, kGunmetal, 10, kShipMetalMaterial);
        // The muzzle ring is wider than the barrel and ends 0.01 m beyond it, so the barrel's end
        // face is hidden inside.
        tube(b, C, {0.0f, 0.42f, -0.96f}, {0.0f, 0.42f, -1.06f}, 0.145f, 0.145f, c.brass, 10, kShipMetalMaterial);
        const uint8_t load = brig_cannon_load(s, i);
        // Load 0 shows no shot. Chain and fire pot have colours of their own, and any other value
        // is drawn as dark round shot.
        if (load != 0) {
            const Vec3 shot = load == kLoadChain ? Vec3{0.44f, 0.48f, 0.54f}
                              : load == kLoadFirePot ? Vec3{0.96f, 0.42f, 0.14f} : Vec3{0.24f, 0.25f, 0.28f};
            b.add_local_ellipsoid(C, {0.0f, 0.58f, 0.18f}, {0.07f, 0.07f, 0.07f}, shot, 4, 5, kShipMetalMaterial);
        }
        if (brig_fuse_lit(s, i)) {
            // The spark's half size pulses between 0.035 and 0.095. Adding the cannon's index
            // shifts the phase by 1 rad per gun, so neighbouring fuses do not beat in step.
            const float h = 0.065f + 0.03f * sin_f(34.0f * time + static_cast<float>(i));
            glow_box(b, C, {0.0f, 0.6f, 0.26f}, {h, h, h}, {1.0f, 0.58f, 0.14f});
        }
    }
    tube(b, T, {0.0f, 0.68f, 9.5f}, {0.0f, 2.63f, 9.5f}, 0.03f, 0.024f, c.brass, 6, kShipMetalMaterial);
    lit_box(b, at(T, {0.0f, 2.23f, 9.8f}), {0.015f, 0.26f, 0.34f}, match, kBrigFlagMaterial);
    constexpr float kOrbZ[kBrigMaxOrbs] = {-4.5f, -4.5f, -1.5f, -1.5f, 1.5f, 1.5f, 4.5f, 4.5f};
    // The clamp keeps k inside kOrbZ whatever count the ship reports. Orbs fill from the bow in
    // pairs, port first: a count of 3 gives both at z = -4.5 and the port one at -1.5.
    const int orbs = std::min(brig_orb_count(s), kBrigMaxOrbs);
    for (int k = 0; k < orbs; ++k) {
        const float r = 0.14f + 0.06f * sin_f(14.0f * time + static_cast<float>(k));
        b.add_local_ellipsoid(T, {k % 2 == 0 ? -2.9f : 2.9f, -0.15f, kOrbZ[k]}, {r, 0.22f, r}, {0.68f, 0.92f, 1.0f}, 4,
                              5, kOrbMaterial);
    }
    lit_box(b, at(T, {0.0f, 0.09f, 0.0f}), {0.42f, 0.09f, 0.54f}, c.dark, kShipWoodMaterial);
    for (const float z : {-0.3f, 0.0f, 0.3f})
        for (const float x : {-0.18f, 0.18f}) {
            // Just one ball, at x = 0.18 and z = 0.3, is orange. The three to port are gunmetal
            // and the other two grey.
            const bool last = x > 0.0f && z > 0.0f;
            const Vec3 col = last ? Vec3{0.92f, 0.42f, 0.14f} : x < 0.0f ? kGunmetal * 1.15f : Vec3{0.26f, 0.28f, 0.32f};
            b.add_local_ellipsoid(T, {x, 0.26f, z}, {0.11f, 0.11f, 0.11f}, col, 4, 6, kShipMetalMaterial);
        }
}

// Steps 13-15: the hinged mast, yard and sail.
void brig_rig(MeshBatch& b, const ShipState& s, const Transform& T, const HullPalette& c, const Vec3& match, float time,
              bool own_ship) {
    const uint8_t damage = brig_mast_damage(s);
    // The mast pivots at its foot: damage 0 leaves it upright, 51 tips it a fifth of the way and
    // 255 the whole kBrigMastFall_rad. The cast comes before the division, which in integers would
    // give 0 for anything below 255. Yard and sail hang from M and fall with it.
    const Transform M = at(T, {0.0f, 0.0f, -1.0f}, pitch_turn(static_cast<float>(damage) / 255.0f * kBrigMastFall_rad));
    tube(b, M, {}, {0.0f, 11.8f, 0.0f}, 0.2f, 0.11f, c.dark, 10, kShipWoodMaterial);
    const Transform Y = at(M, {0.0f, 10.2f, 0.0f});
    tube(b, Y, {-2.85f, 0.0f, 0.0f}, {2.85f, 0.0f, 0.0f}, 0.085f, 0.075f, c.dark, 8, kShipWoodMaterial);
    SailShape sail;
    sail.half_width = 2.622f;
    sail.head_y = -0.08f;
    // The furled cut is the starting point. Only half or full sail on a mast damaged no further
    // than kBrigMastFurlDamage replaces it, so a badly hit mast shows furled cloth whatever the
    // sail state says, and so does a wind warp state.
    sail.drop = 0.45f, sail.foot_rise = 0.08f;
    if (damage <= kBrigMastFurlDamage) {
        if (s.sail_state == shipf::kSailHalf) sail.drop = 3.2f, sail.foot_rise = 0.46f;
        else if (s.sail_state == shipf::kSailFull) sail.drop = 4.8f, sail.foot_rise = 0.65f;
    }
    // The sail wears the team's match colour, the same one as the stern flag, and the burn tint
    // goes over it.
    sail.colour = burnt_sail_colour(match, ship_sail_burn_level(s), time);
    sail.belly = brig_sail_belly(s.sail_state, damage, time);
    sail.material = own_ship ? kOwnSailMaterial : kSailMaterial;
    sail_in_own_range(b, Y, sail, own_ship);
}

}  // namespace

// Builds the brig in one object frame, dimming its wood by the hull fraction. The match colour is
// picked once here and handed to both guns and rig, so flag and sail cannot disagree.
void add_broadside_brig_hull(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship) {
    (void)wind;
    const Transform T = ship_world_transform(ship);
    const ScopedObjectFrame frame(b, T);
    const float f = ship_hull_fraction(ship);
    const HullPalette c{Vec3{0.23f, 0.15f, 0.09f} * k1_of(f), Vec3{0.34f, 0.23f, 0.14f} * k2_of(f),
                        {0.8f, 0.58f, 0.24f}, {}};
    const Vec3 match = brig_is_blue(ship) ? kMatchBlue : kMatchRed;
    brig_hull(b, ship, T, c);
    brig_guns(b, ship, T, c, match, time);
    brig_rig(b, ship, T, c, match, time, own_ship);
}

}  // namespace tw
