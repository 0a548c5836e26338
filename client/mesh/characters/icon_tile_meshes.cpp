/*
 * Builds the model of one icon tile into a caller's mesh batch and looks up the rotation it is
 * shown at. build_tile_3d_mesh empties the batch, sets scale, detail and budget, then passes the
 * tile number down a chain of range tests to one family builder. The builders append primitives
 * through a Kit, which only refers to the batch, or append library meshes to the batch directly.
 * Models are made unrotated around the origin with the viewer on the negative z side, so labels,
 * seals and emblems get a small negative z to lie in front.
 */
#include "client/mesh/characters/icon_tile_meshes.h"

#include "client/assets/armor_sculpt_library.h"
#include "client/assets/pet_sculpt_library.h"

#include <algorithm>
#include <vector>

namespace tw::detail_icon {

namespace {

// Material values on the studio scale: metals in the 2 band, matte surfaces
// in the 4 band, and the glow value for unlit parts.
constexpr float kSteel = 2.92f;
constexpr float kBrass = 2.94f;
constexpr float kPolished = 2.96f;
constexpr float kMatte = 4.9f;
constexpr float kRough = 4.7f;
constexpr float kIconGlow = kGlowMaterial;

constexpr Vec3 kSteelColour{0.36f, 0.39f, 0.45f};
constexpr Vec3 kBrassColour{0.78f, 0.62f, 0.28f};
constexpr Vec3 kWoodColour{0.48f, 0.34f, 0.2f};
constexpr Vec3 kIconBoneColour{0.88f, 0.83f, 0.71f};
constexpr Vec3 kIconShaftColour{0.72f, 0.56f, 0.34f};
constexpr Vec3 kFletchColour{0.92f, 0.9f, 0.84f};
constexpr Vec3 kCrestRim{0.86f, 0.68f, 0.28f};
constexpr Vec3 kCrestField{0.58f, 0.14f, 0.18f};
// A quarter turn about x: a y cylinder becomes a disc facing the viewer.
constexpr Quat kQuarterX{0.70710677f, 0.0f, 0.0f, 0.70710677f};

Quat icon_about_z(float a) { return Quat::from_axis_angle({0, 0, 1}, a); }

// The appending calls the hand-built tiles use, all in the model's frame.
struct Kit {
    // A reference, not a copy: everything a Kit appends lands in the caller's batch, so a Kit must
    // not outlive it.
    MeshBatch& b;
    void box(const Vec3& at, const Vec3& half, const Vec3& c, float m, const Quat& r = Quat{}) {
        b.add_box(Transform{at, r}, half, c, false, m);
    }
    // Differs from box in two arguments, the flag set to true and the material fixed to the glow
    // value, so glowing parts need no material from the caller.
    void glow(const Vec3& at, const Vec3& half, const Vec3& c, const Quat& r = Quat{}) {
        b.add_box(Transform{at, r}, half, c, true, kIconGlow);
    }
    // Both ends are given in the model's frame because the transform is the identity. r0 belongs
    // to end a and r1 to end e, so swapping the ends without swapping the radii turns a taper
    // round.
    void tube(const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& c, int segs, float m) {
        b.add_local_tube(Transform{}, a, e, r0, r1, c, segs, m, 0.0f, true);
    }
    // The axis runs along y until q turns it, and the turn is about the cylinder's own centre, so
    // kQuarterX changes a disc's facing without moving it.
    void cyl(const Vec3& at, float r, float hh, const Vec3& c, int segs, float m, const Quat& q = Quat{}) {
        b.add_cylinder_y(Transform{at, q}, r, hh, c, segs, m);
    }
    // Takes no rotation. A tilted ellipsoid, such as a leaf of tile 60, has to call the batch with
    // a transform of its own.
    void ell(const Vec3& at, const Vec3& radii, const Vec3& c, float m, int rings = 5, int segs = 8) {
        b.add_local_ellipsoid(Transform{}, at, radii, c, rings, segs, m);
    }
    void weapon(const Transform& f, WeaponKind kind, float blend, ElementKind element, bool icon_style) {
        // The two calls differ only in three of the numbers, which are zero in the plain form.
        // Gear tiles ask for the icon style; the stance tile 83 and the crest emblems take the
        // plain one.
        if (icon_style)
            b.add_weapon(f, kind, blend, element, 2, 180, 0, 0, 16, 0, 0, 3, AttackKind::None);
        else
            b.add_weapon(f, kind, blend, element, 0, 0, 0, 0, 16, 0, 0, 0, AttackKind::None);
    }
};

// Tile 28: brass bands, a steel knob, four struts and the glowing core.
void build_reliquary(Kit& k) {
    k.tube({0, 0.13f, 0}, {0, 0.17f, 0}, 0.088f, 0.088f, kBrassColour, 8, kPolished);
    k.tube({0, -0.142f, 0}, {0, -0.098f, 0}, 0.088f, 0.088f, kBrassColour, 8, kBrass);
    k.b.add_local_ellipsoid(Transform{}, {0, 0.19f, 0}, {0.052f, 0.036f, 0.052f}, kSteelColour, 4, 8, kPolished);
    // The x and z of the struts, each pair being the one before it turned a quarter turn about y:
    // (x, z) becomes (-z, x). All stand about 0.072 from the axis, inside the bands' radius of
    // 0.088.
    constexpr float kStruts[4][2] = {
        {0.06659f, 0.02737f}, {-0.02737f, 0.06659f}, {-0.06659f, -0.02737f}, {0.02737f, -0.06659f}};
    // From -0.11 to 0.14 each strut ends inside a band, since the lower band covers -0.142 to
    // -0.098 and the upper one 0.13 to 0.17. Moving a band means moving the strut ends too.
    for (const auto& s : kStruts)
        k.tube({s[0], -0.11f, s[1]}, {s[0], 0.14f, s[1]}, 0.009f, 0.009f, kSteelColour, 5, kSteel);
    // The height 0.015 is midway between the band centres at -0.12 and 0.15, which keeps the core
    // centred in the cage.
    k.glow({0, 0.015f, 0}, {0.05f, 0.088f, 0.05f}, {0.28f, 0.95f, 0.72f}, Quat{0.0978f, 0.1977f, -0.0198f, 0.9752f});
}

// Tiles 53-60: the first half of the reagents.
void build_reagent_a(Kit& k, int tile) {
    // 55 has no case because the dispatcher sends it to build_library_tile before this builder is
    // tried. The default therefore stands for 60 alone.
    switch (tile) {
    case 53:  // bone dust in a pot, two glowing specks
        k.cyl({0, -0.05f, 0}, 0.12f, 0.04f, {0.34f, 0.24f, 0.18f}, 10, kMatte);
        // The heap is an ellipsoid centred just above the pot's top at -0.01, so its lower half is
        // sunk in the pot and only a mound shows.
        k.ell({0, 0.0f, 0}, {0.11f, 0.07f, 0.11f}, {0.9f, 0.86f, 0.75f}, kRough);
        k.glow({0.04f, 0.06f, -0.03f}, {0.012f, 0.012f, 0.012f}, {0.34f, 0.96f, 0.72f});
        k.glow({-0.05f, 0.05f, -0.02f}, {0.01f, 0.01f, 0.01f}, {0.34f, 0.96f, 0.72f});
        break;
    case 54: {  // a rolled chart at an angle with a ribbon and a seal
        // Scroll and ribbon share this lean, so the ribbon stays square to the roll. Its radius of
        // 0.054 against 0.05 lifts it clear of the paper.
        const Quat lean = icon_about_z(0.5f);
        k.cyl({0, 0, 0}, 0.05f, 0.2f, {0.86f, 0.76f, 0.54f}, 10, kMatte, lean);
        k.cyl({0, 0, 0}, 0.054f, 0.018f, {0.72f, 0.12f, 0.12f}, 10, kMatte, lean);
        // The seal spans z from -0.063 to -0.047, so it bites into the ribbon, whose front is at
        // -0.054, and still stands out towards the viewer.
        k.cyl({0.0f, 0.0f, -0.055f}, 0.026f, 0.008f, {0.62f, 0.08f, 0.1f}, 10, kPolished, kQuarterX);
        break;
    }
    case 56:  // steel disc, brass hub and six teeth
        k.cyl({0, 0, 0}, 0.16f, 0.02f, kSteelColour, 16, kSteel, kQuarterX);
        k.cyl({0, 0, -0.02f}, 0.05f, 0.02f, kBrassColour, 10, kBrass, kQuarterX);
        for (int i = 0; i < 6; ++i) {
            // The step is a sixth of a turn in radians, so tooth 2 stands at 120 degrees.
            const float a = 1.0471976f * static_cast<float>(i);
            const Quat r = icon_about_z(a);
            // The same rotation places the tooth and turns it, which keeps its long side pointing
            // outwards. It reaches from 0.155 to 0.225 from the centre and so overlaps the disc's
            // edge at 0.16 without a gap.
            k.box(r.rotate({0, 0.19f, 0}), {0.02f, 0.035f, 0.018f}, kBrassColour, kBrass, r);
        }
        break;
    case 57:  // two charcoal lumps and an ember
        k.ell({-0.05f, 0, 0}, {0.09f, 0.06f, 0.07f}, {0.14f, 0.14f, 0.16f}, kRough);
        k.ell({0.06f, -0.01f, 0.02f}, {0.07f, 0.05f, 0.06f}, {0.18f, 0.17f, 0.19f}, kRough);
        k.glow({0.01f, 0.05f, -0.03f}, {0.02f, 0.015f, 0.02f}, {1.0f, 0.38f, 0.1f});
        break;
    case 58:  // five parallel shafts with fletchings
        for (int i = 0; i < 5; ++i) {
            // The shafts stand at -0.06, -0.03, 0, 0.03 and 0.06. The fletchings are 0.024 wide,
            // which leaves 0.006 between neighbours; a wider vane or a smaller step would merge
            // them.
            const float x = -0.06f + 0.03f * static_cast<float>(i);
            k.tube({x, -0.2f, 0}, {x, 0.2f, 0}, 0.008f, 0.008f, kIconShaftColour, 6, kMatte);
            k.box({x, -0.16f, 0}, {0.012f, 0.035f, 0.002f}, {0.96f, 0.95f, 0.92f}, kMatte);
        }
        break;
    case 59:  // crossed sticks tied by twine
        for (int i = 0; i < 5; ++i) {
            // The sticks fan from -0.5 to 0.5 radians in steps of 0.25. Each runs from -d to d, so
            // all cross at the origin, where the twine is placed.
            const float a = -0.5f + 0.25f * static_cast<float>(i);
            const Vec3 d = icon_about_z(a).rotate({0, 0.2f, 0});
            k.tube(-d, d, 0.012f, 0.01f, kWoodColour, 6, kRough);
        }
        k.cyl({0, 0, 0}, 0.04f, 0.012f, {0.7f, 0.62f, 0.44f}, 10, kMatte);
        break;
    default:  // 60: stem, four alternating leaves, a bud
        k.tube({0, -0.2f, 0}, {0, 0.16f, 0}, 0.01f, 0.007f, {0.24f, 0.5f, 0.2f}, 6, kMatte);
        for (int i = 0; i < 4; ++i) {
            // Even leaves go right and odd ones left. The turn of -side * 0.9 tips a leaf's long y
            // axis outwards on its own side, so the sign must stay opposite to side.
            const float side = (i % 2 == 0) ? 1.0f : -1.0f;
            const float y = -0.12f + 0.07f * static_cast<float>(i);
            // The ellipsoid's own centre is left at zero and the offset sits in the transform, so
            // each leaf turns about its middle rather than swinging around the stem.
            k.b.add_local_ellipsoid(Transform{{side * 0.05f, y, 0}, icon_about_z(-side * 0.9f)}, {}, {0.025f, 0.06f, 0.008f},
                                    {0.3f, 0.62f, 0.24f}, 4, 6, kMatte);
        }
        k.ell({0, 0.18f, 0}, {0.025f, 0.03f, 0.025f}, {0.95f, 0.85f, 0.22f}, kMatte);
        break;
    }
}

// Tiles 61-68: the second half of the reagents.
void build_reagent_b(Kit& k, int tile) {
    // The default stands for 68, the highest number the dispatcher sends here.
    switch (tile) {
    case 61:  // dark flask, brass rings, cork, bone skull label, spark
        k.ell({0, -0.02f, 0}, {0.1f, 0.12f, 0.1f}, {0.12f, 0.1f, 0.1f}, kPolished);
        k.cyl({0, -0.12f, 0}, 0.085f, 0.012f, kBrassColour, 12, kBrass);
        k.cyl({0, 0.12f, 0}, 0.035f, 0.02f, kBrassColour, 10, kBrass);
        k.cyl({0, 0.16f, 0}, 0.028f, 0.025f, {0.62f, 0.46f, 0.3f}, 8, kRough);
        // The label's centre lies close to the front of the flask, so about half of it is sunk in
        // the glass and the rest stands out as a relief.
        k.ell({0, 0, -0.1f}, {0.035f, 0.04f, 0.015f}, kIconBoneColour, kMatte);
        k.glow({0, 0.2f, 0}, {0.012f, 0.016f, 0.012f}, {1.0f, 0.56f, 0.16f});
        break;
    case 62:  // two tapering tentacle pieces with suckers
        for (int i = 0; i < 2; ++i) {
            const float x = i == 0 ? -0.05f : 0.06f;
            k.tube({x, -0.18f, 0}, {x + 0.04f, 0.18f, 0}, 0.045f, 0.012f, {0.46f, 0.22f, 0.52f}, 8, kMatte);
            // Each sucker moves 0.01 across for 0.09 up, the same slope as the tentacle's 0.04
            // over 0.36, so the row follows the lean. Changing the tube's ends calls for a new
            // step here.
            for (int s = 0; s < 3; ++s)
                k.ell({x + 0.01f * static_cast<float>(s), -0.1f + 0.09f * static_cast<float>(s), -0.03f},
                      {0.014f, 0.014f, 0.008f}, {0.86f, 0.74f, 0.8f}, kMatte, 3, 6);
        }
        break;
    case 63:  // chitin body with a hooked tip
        k.ell({0, -0.04f, 0}, {0.09f, 0.11f, 0.08f}, {0.16f, 0.13f, 0.12f}, kPolished);
        k.tube({0, 0.04f, 0}, {0.04f, 0.15f, 0}, 0.05f, 0.025f, {0.2f, 0.16f, 0.14f}, 8, kPolished);
        // Starts at the point and radius where the previous tube ends, 0.025 at (0.04, 0.15), so
        // the bend has no step. The far end drops to 0.13 and narrows almost to nothing, which
        // makes the hook.
        k.tube({0.04f, 0.15f, 0}, {0.1f, 0.13f, 0}, 0.025f, 0.002f, {0.2f, 0.16f, 0.14f}, 8, kPolished);
        break;
    case 64:  // dark cask, steel hoops, glowing seal
        k.cyl({0, 0, 0}, 0.1f, 0.14f, {0.18f, 0.14f, 0.16f}, 12, kMatte);
        k.cyl({0, 0.09f, 0}, 0.106f, 0.012f, kSteelColour, 12, kSteel);
        k.cyl({0, -0.09f, 0}, 0.106f, 0.012f, kSteelColour, 12, kSteel);
        // The seal's back at -0.099 is just inside the cask's front at -0.1, so it touches the
        // wood, and its face stands 0.011 in front.
        k.glow({0, 0, -0.105f}, {0.03f, 0.03f, 0.006f}, {0.34f, 0.92f, 0.88f});
        break;
    case 65:  // two waxy lumps
        k.ell({-0.05f, 0, 0}, {0.1f, 0.08f, 0.08f}, {0.9f, 0.84f, 0.66f}, kRough);
        k.ell({0.07f, 0.03f, 0.01f}, {0.07f, 0.06f, 0.06f}, {0.96f, 0.9f, 0.74f}, kRough);
        break;
    case 66:  // bone frames around a teal light
        k.box({0, 0.14f, 0}, {0.09f, 0.02f, 0.09f}, kIconBoneColour, kMatte);
        k.box({0, -0.14f, 0}, {0.09f, 0.02f, 0.09f}, kIconBoneColour, kMatte);
        k.glow({0, 0, 0}, {0.06f, 0.12f, 0.06f}, {0.26f, 0.96f, 0.86f});
        break;
    case 67:  // a wooden dish with crumbs
        k.cyl({0, -0.02f, 0}, 0.16f, 0.025f, kWoodColour, 14, kRough);
        for (int i = 0; i < 6; ++i) {
            // Six crumbs run from x = -0.08 to 0.08 and alternate between two depths. The height
            // 0.015 less the half height 0.01 puts an untilted crumb exactly on the dish's top at
            // 0.005.
            const Vec3 at{-0.08f + 0.032f * static_cast<float>(i), 0.015f, (i % 2 == 0) ? -0.03f : 0.04f};
            k.box(at, {0.014f, 0.01f, 0.012f}, {0.7f, 0.6f, 0.42f}, kRough, icon_about_z(0.4f * static_cast<float>(i)));
        }
        break;
    default:  // 68: steel tin, brass lid, glowing label
        k.box({0, 0, 0}, {0.16f, 0.04f, 0.1f}, kSteelColour, kSteel);
        // The lid is 0.005 larger on each side and starts at 0.037, slightly below the tin's top
        // at 0.04, so the two overlap instead of sharing a face.
        k.box({0, 0.045f, 0}, {0.165f, 0.008f, 0.105f}, kBrassColour, kBrass);
        k.glow({0, 0, -0.102f}, {0.1f, 0.025f, 0.003f}, {0.22f, 0.98f, 0.62f});
        break;
    }
}

// Tiles 73-76 (and anything above 104): a crystal on a brass disc.
void build_crystal(Kit& k, int tile) {
    // Each shell colour is the core colour of the same index times 0.85, for example 0.88 becomes
    // 0.748. A new hue has to be entered in both tables.
    constexpr Vec3 kCrystal[4] = {
        {0.748f, 0.544f, 0.204f}, {0.289f, 0.799f, 0.782f}, {0.85f, 0.374f, 0.119f}, {0.68f, 0.323f, 0.85f}};
    constexpr Vec3 kCore[4] = {{0.88f, 0.64f, 0.24f}, {0.34f, 0.94f, 0.92f}, {1.0f, 0.44f, 0.14f}, {0.8f, 0.38f, 1.0f}};
    // Tiles 73 to 76 give 0 to 3, and any other number gives 75 - 73 = 2, the fire entry, so the
    // index cannot leave the tables even if a caller passes a number outside the range.
    const int i = (tile >= kIconTileAttuneFirst && tile < kIconTileAttuneFirst + 4) ? tile - kIconTileAttuneFirst
                                                                                   : kIconTileFireCrystal - kIconTileAttuneFirst;
    k.b.add_local_ellipsoid(Transform{}, {0, 0.02f, 0}, {0.11f, 0.19f, 0.11f}, kCrystal[i], 4, 6, kPolished);
    k.cyl({0, -0.19f, 0}, 0.13f, 0.02f, kBrassColour, 12, kBrass);
    k.glow({0, 0.02f, -0.06f}, {0.03f, 0.07f, 0.03f}, kCore[i], icon_about_z(0.35f));
}

// Tiles 83-92: stances, ammunition, the bucket and the squad banner.
void build_action(Kit& k, int tile) {
    // The shaft and fletching shared by tiles 85 to 87. The shaft ends at (0.14, 0.14), where the
    // heads of 85 and 86 begin, and the vane's turn of -0.78 lays its long side along the
    // diagonal.
    const auto arrow = [&k] {
        k.tube({-0.18f, -0.18f, 0}, {0.14f, 0.14f, 0}, 0.014f, 0.013f, kIconShaftColour, 6, kMatte);
        k.box({-0.15f, -0.15f, 0}, {0.02f, 0.05f, 0.003f}, kFletchColour, kMatte, icon_about_z(-0.78f));
    };
    switch (tile) {
    case 83:
        k.weapon(Transform{}, 1, 0.08f, 2, false);
        k.cyl({0, 0.26f, 0}, 0.05f, 0.05f, kSteelColour, 10, kSteel);
        k.glow({0, -0.26f, 0}, {0.04f, 0.04f, 0.04f}, {1.0f, 0.68f, 0.22f});
        break;
    case 84:
        k.box({0, -0.2f, 0}, {0.14f, 0.015f, 0.1f}, kSteelColour, kSteel);
        // The shaft's foot at -0.185 is the top of the plate, -0.2 plus its half height of 0.015,
        // so the spear stands on it.
        k.tube({-0.1f, -0.185f, 0}, {0.12f, 0.2f, 0}, 0.014f, 0.014f, kWoodColour, 6, kRough);
        k.tube({0.12f, 0.2f, 0}, {0.14f, 0.25f, 0}, 0.022f, 0.001f, kSteelColour, 6, kSteel);
        break;
    // This head narrows from 0.03 to 0.001 into a point, while the next tile's keeps 0.024 at both
    // ends and is blunt. That shape is all that tells the two arrows apart.
    case 85: arrow(); k.tube({0.14f, 0.14f, 0}, {0.19f, 0.19f, 0}, 0.03f, 0.001f, kSteelColour, 8, kSteel); break;
    case 86: arrow(); k.tube({0.14f, 0.14f, 0}, {0.18f, 0.18f, 0}, 0.024f, 0.024f, kSteelColour, 8, kSteel); break;
    case 87:
        arrow();
        k.ell({0.15f, 0.15f, 0}, {0.035f, 0.035f, 0.035f}, {0.1f, 0.08f, 0.07f}, kRough);
        k.glow({0.18f, 0.19f, 0}, {0.025f, 0.035f, 0.025f}, {1.0f, 0.52f, 0.14f}, icon_about_z(-0.3f));
        break;
    case 88:
        for (int i = 0; i < 3; ++i)
            k.ell({-0.08f + 0.08f * static_cast<float>(i), (i == 1) ? 0.03f : 0.0f, 0}, {0.03f, 0.045f, 0.03f},
                  {0.62f, 0.67f, 0.76f}, kSteel);
        break;
    case 89:
        k.ell({-0.05f, 0, 0}, {0.09f, 0.065f, 0.08f}, {0.58f, 0.56f, 0.52f}, kRough);
        k.ell({0.07f, 0.02f, 0.01f}, {0.06f, 0.05f, 0.055f}, {0.68f, 0.65f, 0.58f}, kRough);
        break;
    case 90:
        k.ell({0, -0.03f, 0}, {0.1f, 0.1f, 0.1f}, {0.68f, 0.36f, 0.22f}, kMatte);
        k.tube({0, 0.05f, 0}, {0, 0.12f, 0}, 0.035f, 0.03f, {0.68f, 0.36f, 0.22f}, 8, kMatte);
        k.glow({0, 0.15f, 0}, {0.012f, 0.03f, 0.012f}, {1.0f, 0.56f, 0.16f});
        break;
    case 91:
        k.tube({0, -0.13f, 0}, {0, 0.13f, 0}, 0.1f, 0.13f, {0.48f, 0.33f, 0.19f}, 12, kRough);
        // The bucket widens upwards, so each hoop has its own radius. At y = -0.07 the wall is
        // about 0.107 wide and the hoop 0.112; at 0.07 they are about 0.123 and 0.127.
        k.cyl({0, -0.07f, 0}, 0.112f, 0.012f, kSteelColour, 12, kSteel);
        k.cyl({0, 0.07f, 0}, 0.127f, 0.012f, kSteelColour, 12, kSteel);
        // The water's top is at 0.133, just above the rim at 0.13, so it shows from outside, and
        // its radius stays below the rim's.
        k.cyl({0, 0.125f, 0}, 0.122f, 0.008f, {0.22f, 0.68f, 0.92f}, 12, kPolished);
        break;
    default:  // 92
        k.tube({-0.12f, -0.22f, 0}, {-0.12f, 0.22f, 0}, 0.012f, 0.012f, kBrassColour, 6, kBrass);
        // The cloth's left edge at -0.11 falls within the pole, which spans -0.132 to -0.108, so
        // the banner looks attached.
        k.box({0.0f, 0.09f, 0}, {0.11f, 0.12f, 0.006f}, {0.82f, 0.18f, 0.22f}, kMatte);
        // An eighth of a turn makes the square a diamond. Its back at -0.004 is inside the cloth
        // and its face at -0.012 is in front of the cloth's at -0.006.
        k.box({0.0f, 0.09f, -0.008f}, {0.035f, 0.035f, 0.004f}, {0.96f, 0.78f, 0.26f}, kPolished, icon_about_z(0.785398f));
        break;
    }
}

// Full-size weapons and off-hands would overflow the medal: the emblem's
// vertices are scaled about its centre until it fits inside the field.
constexpr float kEmblemSpan = 0.3f;
// Works on the vertices from first to the end of the batch, so the emblem has to be the last thing
// appended. Positions are scaled by one factor on all three axes, which leaves the direction of
// normals valid.
void fit_emblem(std::vector<GpuVertex>& v, size_t first, const Vec3& centre) {
    // The bounds start inside out. With no vertices the span stays hugely negative and the
    // function leaves at the test below.
    float lo_x = 1e30f, hi_x = -1e30f, lo_y = 1e30f, hi_y = -1e30f;
    for (size_t i = first; i < v.size(); ++i) {
        lo_x = std::min(lo_x, v[i].pos[0]);
        hi_x = std::max(hi_x, v[i].pos[0]);
        lo_y = std::min(lo_y, v[i].pos[1]);
        hi_y = std::max(hi_y, v[i].pos[1]);
    }
    // Only width and height count, because the medal limits the emblem across its face and not in
    // depth.
    const float span = std::max(hi_x - lo_x, hi_y - lo_y);
    // Emblems are shrunk but never enlarged, and one that already fits is not recentred either. A
    // span of 0.6 gives a factor of 0.5.
    if (!(span > kEmblemSpan)) return;
    const float f = kEmblemSpan / span;
    const float cx = (lo_x + hi_x) * 0.5f, cy = (lo_y + hi_y) * 0.5f;
    for (size_t i = first; i < v.size(); ++i) {
        // Across the face the emblem's own box centre is moved onto the medal's. Depth is scaled
        // about centre.z instead, so a point 0.1 in front of it ends 0.05 in front at a factor of
        // 0.5, and the emblem keeps its layer.
        v[i].pos[0] = centre.x + (v[i].pos[0] - cx) * f;
        v[i].pos[1] = centre.y + (v[i].pos[1] - cy) * f;
        v[i].pos[2] = centre.z + (v[i].pos[2] - centre.z) * f;
    }
}

// Tiles 93-104: a medal with the class's emblem.
void build_crest(Kit& k, int crest) {
    struct CrestLook { Vec3 field, rim; };
    constexpr CrestLook kLooks[12] = {
        {kCrestField, kCrestRim}, {{0.16f, 0.42f, 0.24f}, kCrestRim}, {{0.28f, 0.18f, 0.56f}, kCrestRim},
        {{0.56f, 0.38f, 0.14f}, kCrestRim}, {{0.52f, 0.16f, 0.14f}, kCrestRim},
        {{0.22f, 0.28f, 0.38f}, {0.72f, 0.78f, 0.88f}}, {{0.16f, 0.3f, 0.58f}, kCrestRim},
        {{0.12f, 0.42f, 0.34f}, kCrestRim}, {{0.48f, 0.18f, 0.1f}, kCrestRim},
        {{0.16f, 0.16f, 0.24f}, {0.66f, 0.46f, 0.92f}}, {{0.46f, 0.14f, 0.38f}, kCrestRim},
        {{0.18f, 0.36f, 0.44f}, kCrestRim}};
    // There is no range check here: crest must be 0 to 11. The dispatcher ensures it by replacing
    // tiles above 104 before it subtracts the first crest tile.
    const CrestLook& look = kLooks[crest];
    k.cyl({0, 0, 0.03f}, 0.205f, 0.018f, look.rim, 20, kPolished, kQuarterX);
    // The field's front lies at z = -0.005 and the rim disc's at 0.012, so the smaller field
    // covers the middle and leaves a ring of rim colour around it.
    k.cyl({0, 0, 0.015f}, 0.178f, 0.02f, look.field, 20, kMatte, kQuarterX);
    const Vec3 e{0, 0, -0.045f};
    // Taken after both discs and before the emblem. Any earlier and fit_emblem would measure and
    // shrink the medal as well.
    const size_t emblem_first = k.b.vertices.size();
    // dy shifts a weapon along y and turn rolls it about its own origin. Neither has to make it
    // fit, since fit_emblem recentres and scales whatever is too large.
    const auto emblem_weapon = [&](WeaponKind kind, ElementKind element, float dy, float turn) {
        k.weapon(Transform{e + Vec3{0, dy, 0}, icon_about_z(turn)}, kind, 0.0f, element, false);
    };
    switch (crest) {
    case 0: emblem_weapon(1, 2, -0.14f, -0.62f); break;
    case 1: emblem_weapon(14, 1, 0.0f, -0.55f); break;
    case 2: k.glow(e, {0.06f, 0.06f, 0.02f}, {0.72f, 0.42f, 1.0f}, icon_about_z(0.6f)); break;
    case 3:
        k.box(e, {0.13f, 0.014f, 0.01f}, look.rim, kPolished, icon_about_z(0.785398f));
        k.box(e, {0.13f, 0.014f, 0.01f}, look.rim, kPolished, icon_about_z(-0.785398f));
        k.cyl(e + Vec3{0, 0, -0.012f}, 0.035f, 0.012f, look.rim, 10, kPolished, kQuarterX);
        break;
    case 4: emblem_weapon(18, 2, -0.12f, -0.58f); break;
    case 5: emblem_weapon(2, 0, -0.14f, -0.58f); break;
    case 6: k.b.add_offhand(Transform{e, Quat{}}, 2, 2); break;
    case 7: k.glow(e, {0.06f, 0.06f, 0.02f}, {0.28f, 0.98f, 0.72f}, icon_about_z(0.6f)); break;
    case 8: k.b.add_skull(Transform{e, Quat{}}, {0.94f, 0.88f, 0.76f}, true, {1.0f, 0.52f, 0.14f}); break;
    case 9: {
        const procgen::ArmorSculptMesh hood =
            procgen::ArmorSculptLibrary::instance().build_standalone_slot_mesh(0, 1);
        k.b.add_sculpted_armor_template(hood, Transform{e, Quat{}}, 1.0f);
        break;
    }
    case 10:
        k.cyl(e, 0.08f, 0.03f, {0.96f, 0.78f, 0.26f}, 14, kPolished);
        // Five prongs fan from -0.9 to 0.9 radians. Each starts 0.02 from the centre and ends at
        // 0.12, so its root is buried in the disc of radius 0.08.
        for (int i = 0; i < 5; ++i) {
            const Quat r = icon_about_z(-0.9f + 0.45f * static_cast<float>(i));
            k.box(e + r.rotate({0, 0.07f, 0}), {0.012f, 0.05f, 0.012f}, {0.96f, 0.78f, 0.26f}, kPolished, r);
        }
        break;
    default: k.b.add_grappling_hook_head(Transform{e, Quat{}}, 1.15f); break;
    }
    fit_emblem(k.b.vertices, emblem_first, e);
}

// A library mesh moved so that its bounding-box centre is the origin.
void add_centred(MeshBatch& b, const procgen::ArmorSculptMesh& m) {
    // Subtracting the centre of the bounds balances the mesh around the origin: bounds of 0 to 0.4
    // on an axis become -0.2 to 0.2.
    const Vec3 c = (m.bounds_min + m.bounds_max) * 0.5f;
    b.add_sculpted_armor_template(m, Transform{-c, Quat{}}, 1.0f);
}

// Tiles 0-52: weapons, off-hands, the pavise, the reliquary and armour.
void build_gear(Kit& k, int tile) {
    const procgen::ArmorSculptLibrary& lib = procgen::ArmorSculptLibrary::instance();
    // Has to come before the weapon range, because 21 also passes the test against the last weapon
    // tile and would be drawn as an ordinary weapon.
    if (tile == kIconTileLooseBoneClub) {
        k.b.add_anatomical_limb(Transform{}, BoneId::UpperLegR, {0.062f, 0.24f, 0.062f}, kIconBoneColour);
    } else if (tile <= kIconTileLastWeapon) {
        // For these tiles the tile number is the weapon kind itself, so renumbering either one
        // changes the pictures.
        k.weapon(Transform{}, static_cast<WeaponKind>(tile), 0.08f, 2, true);
    } else if (tile == 24 || tile == 25) {
        k.b.add_offhand(Transform{}, static_cast<OffhandKind>(tile - 23), 2);
    } else if (tile == kIconTilePavise) {
        k.b.add_sculpted_armor_template(lib.tower_pavise, Transform{}, 1.0f);
    } else if (tile == 27) {
        k.b.add_offhand(Transform{}, 3, 3);
    } else if (tile == kIconTileReliquary) {
        build_reliquary(k);
    } else {
        // Armour tiles run in groups of four, one group per slot. An offset of 6 gives slot 1 and
        // kind 3; the added 1 is there because kinds start at 1 here.
        const int i = tile - kIconTileArmor;
        const procgen::ArmorSculptMesh piece = lib.build_standalone_slot_mesh(
            static_cast<ArmorSlotId>(i / 4), static_cast<BoneArmorKind>(i % 4 + 1));
        k.b.add_sculpted_armor_template(piece, Transform{}, 1.0f);
    }
}

// Tiles 55, 69-72 and the pets: the models that lean on libraries.
void build_library_tile(Kit& k, int tile, bool turntable) {
    const procgen::ArmorSculptLibrary& lib = procgen::ArmorSculptLibrary::instance();
    if (tile == kIconTileCrimsonSkull) {
        constexpr Vec3 kCrimson{0.92f, 0.26f, 0.23f}, kEyes{1.0f, 0.22f, 0.16f};
        // The sculpted skull at its reduced level: the turntable shows an
        // item, not a warrior, and the reduced bone keeps its raster cheap.
        constexpr bool kReducedBone = true, kFullDetail = false;
        // Without a loaded skeleton library the procedural skull takes over with the same bone and
        // eye colours, so the tile keeps its look in both cases.
        if (k.b.skeletons().loaded != 0)
            k.b.add_sculpted_glb_bone(Transform{}, BoneId::Skull, kCrimson, true, kEyes, kReducedBone, 1.0f,
                                      kFullDetail);
        else
            k.b.add_skull(Transform{}, kCrimson, true, kEyes);
    } else if (tile == kIconTileFallback || tile == kIconTileTaggedSack) {
        k.b.add_sculpted_armor_template(lib.cinched_burlap_sack, Transform{}, 1.0f);
        // The tag's height comes from the sack's bounds: its centre is 0.02 above the top and its
        // half height is 0.02, so it rests on the sack whatever the sack's size.
        if (tile == kIconTileTaggedSack)
            k.glow({0, lib.cinched_burlap_sack.bounds_max.y + 0.02f, 0}, {0.03f, 0.02f, 0.006f},
                   {0.26f, 0.96f, 0.68f});
    } else if (tile == kIconTileGrapplingHook) {
        k.b.add_grappling_hook_head(Transform{{0, 0.12f, 0}, Quat{}}, 1.45f);
        k.cyl({0, -0.08f, 0}, 0.1f, 0.035f, {0.62f, 0.48f, 0.28f}, 14, kRough, kQuarterX);
    } else if (tile == kIconTileQuiver) {
        LoosePropNet prop;
        prop.kind = kQuiverPropKind;
        k.b.add_loose_prop(prop);
    } else {
        // Everything not matched above is taken to be a pet. The index holds only because the
        // dispatcher sends no other tiles here.
        const PetSpecies s = static_cast<PetSpecies>(tile - kIconTilePets);
        const procgen::PetSculptLibrary& pets = procgen::PetSculptLibrary::instance();
        add_centred(k.b, turntable ? pets.posed[s][0] : pets.compact[s]);
    }
}

struct RotationRow {
    uint8_t last_tile;  // the row covers the tiles after the previous row's up to this one
    Quat rotation;
};
// Rows must stay in ascending order of last_tile, since the first row that reaches the tile wins.
// Tile 40 passes over the rows up to 28 and takes the one ending at 52.
constexpr RotationRow kRotations[] = {
    {23, {-0.1503f, 0.1434f, -0.3378f, 0.9180f}},  {24, {-0.1002f, 0.2020f, -0.0397f, 0.9734f}},
    {25, {-0.0982f, 0.2030f, -0.0300f, 0.9738f}},  {26, {-0.0963f, 0.2137f, -0.0193f, 0.9720f}},
    {27, {-0.1752f, 0.2198f, -0.0485f, 0.9585f}},  {28, {-0.1158f, 0.2173f, -0.0143f, 0.9691f}},
    {52, {-0.1066f, 0.2363f, 0.0261f, 0.9655f}},   {68, {-0.1264f, 0.2212f, 0.0289f, 0.9666f}},
    {69, {-0.1135f, 0.2039f, -0.0063f, 0.9724f}},  {70, {-0.1660f, 0.2041f, -0.1874f, 0.9464f}},
    {71, {-0.1399f, 0.1592f, -0.2139f, 0.9536f}},  {72, {-0.1135f, 0.2039f, -0.0063f, 0.9724f}},
    {76, {-0.1613f, 0.2287f, -0.0710f, 0.9574f}},  {82, {-0.1055f, -0.2747f, -0.0303f, 0.9552f}},
    {83, {-0.0100f, 0.1988f, 0.4053f, 0.8922f}},   {84, {-0.1081f, 0.1731f, 0.0191f, 0.9788f}},
    {87, {-0.0791f, 0.1391f, 0.0112f, 0.9870f}},   {90, {-0.1168f, 0.2167f, 0.0261f, 0.9689f}},
    {91, {-0.1639f, 0.1994f, -0.0054f, 0.9661f}},  {92, {-0.0937f, 0.1756f, -0.0133f, 0.9799f}},
    {104, {-0.0694f, 0.1194f, 0.0084f, 0.9904f}},
};

}  // namespace

Quat tile_display_rotation(IconTileId tile) {
    if (tile > kIconTileLastCrest) tile = kIconTileFireCrystal;
    for (const RotationRow& r : kRotations)
        if (tile <= r.last_tile) return r.rotation;
    // Not reached while the last row ends at 104, because larger numbers have been replaced by
    // then. A shortened table would fall back to no rotation.
    return Quat{};
}

void build_tile_3d_mesh(IconTileId tile, MeshBatch& batch, Quat& rotation, bool turntable) {
    // 1. A fresh model at the icon detail; the attached libraries stay.
    batch.reset();
    // The bake sends one batch through many tiles, so scale, pivot, detail and budget are set
    // again for each model, before anything is appended.
    batch.instance_scale = 1.0f;
    batch.instance_pivot = Vec3{};
    batch.detail_tier = kIconDetailTier;
    batch.vertex_budget = kIconVertexBudget;
    // 2. The tile's model.
    Kit k{batch};
    // Only the model needs the replaced number; tile_display_rotation receives the original and
    // makes the same replacement itself.
    const int t = tile > kIconTileLastCrest ? kIconTileFireCrystal : tile;
    // The order of the tests matters. The library tiles are taken out second, which lets the later
    // tests check an upper limit only: 70 goes to the library builder, and the test against the
    // first pet tile is left with just the crystals.
    if (t < kIconTileReagents) build_gear(k, t);
    else if (t == kIconTileCrimsonSkull || (t >= kIconTileFallback && t <= kIconTileTaggedSack) ||
             (t >= kIconTilePets && t < kIconTilePets + kPetSpeciesCount))
        build_library_tile(k, t, turntable);
    else if (t <= 60) build_reagent_a(k, t);
    else if (t < kIconTileFallback) build_reagent_b(k, t);
    else if (t < kIconTilePets) build_crystal(k, t);
    else if (t < kIconTileCrests) build_action(k, t);
    else build_crest(k, t - kIconTileCrests);
    // 3. Its display rotation.
    rotation = tile_display_rotation(tile);
}

}  // namespace tw::detail_icon
