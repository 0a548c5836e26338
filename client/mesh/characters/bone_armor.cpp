// Helmets and armour pieces on the bones. At normal detail a piece is a
// sculpt (the intact iron helmet a kit mesh); at low detail, or when the
// batch forces primitives, each piece is rebuilt from the recipes below.
#include "client/mesh/characters/bone_armor.h"

#include "client/assets/armor_sculpt_library.h"
#include "client/mesh/batch/mesh_pieces.h"

#include <array>
#include <cmath>
#include <span>

namespace tw {

namespace {

constexpr PieceForm D = PieceForm::DamagedOnly;
constexpr PieceForm I = PieceForm::IntactOnly;

const Vec3 kAxisX{1.0f, 0.0f, 0.0f};
const Vec3 kAxisZ{0.0f, 0.0f, 1.0f};
Quat turn(const Vec3& axis, float angle) { return Quat::from_axis_angle(axis, angle); }

// The armour groups of the bones: both arms and both legs share recipes.
enum ArmorGroup : uint8_t { kOnPelvis, kOnRibcage, kOnSkull, kOnJaw, kOnUpperArm, kOnForearm, kOnThigh, kOnShin, kGroupCount };
// Indexed by the bone's number, so the entries must keep the order of BoneId. Each arm and each
// leg points to the same two groups.
constexpr ArmorGroup kGroupOfBone[kBoneCount] = {kOnPelvis,   kOnRibcage, kOnSkull, kOnJaw,   kOnUpperArm, kOnForearm,
                                                 kOnUpperArm, kOnForearm, kOnThigh, kOnShin, kOnThigh,    kOnShin};

// Gothic knight plate.
enum : uint8_t { kSteel = 0, kDarkSteel = 1, kBrass = 2, kBlack = 3 };
// The entries follow the enum above; a row's palette number is an index into this array, so both
// must change together.
const std::array<Vec3, 4> kGothicPalette = {
    Vec3{0.5f, 0.53f, 0.58f}, Vec3{0.28f, 0.3f, 0.35f}, Vec3{0.76f, 0.6f, 0.26f}, Vec3{0.04f, 0.04f, 0.05f}};
constexpr float kPlate = 2.98f;
constexpr float kSlit = 2.25f;
// The broken plate is narrower and shifted: it spans x -0.151 to 0.099 where the whole one spans
// -0.17 to 0.17. Of the two lower plates only the one at negative x survives damage.
const MeshPiece kGothicPelvis[] = {
    box({-0.026f, -0.015f, 0.0f}, {0.125f, 0.078f, 0.116f}, kSteel, 1.0f, kPlate, D),
    box({0.0f, -0.015f, 0.0f}, {0.17f, 0.078f, 0.116f}, kSteel, 1.0f, kPlate, I),
    box({-0.088f, -0.095f, -0.098f}, {0.058f, 0.058f, 0.016f}, kSteel, 1.04f, kPlate, PieceForm::Both,
        turn(kAxisZ, -0.12f)),
    box({0.088f, -0.095f, -0.098f}, {0.058f, 0.058f, 0.016f}, kSteel, 1.04f, kPlate, I, turn(kAxisZ, 0.12f)),
};
const MeshPiece kGothicRibcage[] = {
    box({-0.078f, 0.045f, -0.01f}, {0.096f, 0.152f, 0.118f}, kSteel, 1.0f, kPlate, D),
    box({0.092f, 0.085f, 0.035f}, {0.075f, 0.095f, 0.085f}, kDarkSteel, 1.0f, kPlate, D),
    box({0.0f, 0.045f, -0.01f}, {0.184f, 0.158f, 0.122f}, kSteel, 1.0f, kPlate, I),
    box({0.0f, -0.025f, -0.134f}, {0.135f, 0.088f, 0.018f}, kSteel, 1.06f, kPlate, I),  // plackart
    box({0.0f, 0.185f, -0.02f}, {0.128f, 0.022f, 0.105f}, kBrass, 1.0f, kPlate, I),     // gorget
};
// Intact rows build outward: the slit's front at z = -0.168 lies ahead of the visor, or the dark
// bar would be hidden within the steel.
const MeshPiece kGothicSkull[] = {
    box({-0.054f, 0.042f, 0.01f}, {0.074f, 0.112f, 0.136f}, kSteel, 1.0f, kPlate, D),
    box({-0.045f, -0.012f, -0.128f}, {0.048f, 0.042f, 0.026f}, kDarkSteel, 1.0f, kPlate, D),
    ell({0.0f, 0.048f, 0.012f}, {0.134f, 0.126f, 0.148f}, 6, 10, kSteel, 1.0f, kPlate, I),
    box({0.0f, -0.012f, -0.132f}, {0.096f, 0.048f, 0.032f}, kSteel, 1.0f, kPlate, I, turn(kAxisX, 0.22f)),  // visor
    box({0.0f, 0.018f, -0.158f}, {0.084f, 0.009f, 0.01f}, kBlack, 1.0f, kSlit, I),                         // eye slit
    box({0.0f, 0.162f, 0.008f}, {0.016f, 0.024f, 0.136f}, kBrass, 1.0f, kPlate, I),                        // crest ridge
    box({0.0f, -0.055f, 0.122f}, {0.112f, 0.045f, 0.038f}, kDarkSteel, 1.0f, kPlate, I,
        turn(kAxisX, -0.35f)),  // neck guard
};
// Both rows are for the intact form, so a damaged jaw shows no armour.
const MeshPiece kGothicJaw[] = {
    box({0.0f, -0.008f, -0.076f}, {0.088f, 0.044f, 0.032f}, kSteel, 1.0f, kPlate, I),
    box({0.0f, -0.042f, -0.068f}, {0.076f, 0.014f, 0.026f}, kBrass, 1.0f, kPlate, I),
};
// Upper arms as worn on the sword arm; the shield arm's is mirrored.
const MeshPiece kGothicUpperArm[] = {
    ell({0.024f, -0.105f, 0.0f}, {0.088f, 0.082f, 0.088f}, 5, 8, kSteel, 1.0f, kPlate),  // pauldron
    {PieceShape::CylinderY, {0.065f, -0.075f, -0.068f}, {}, 0.044f, 0.01f, 0, 8, kBrass, 1.0f, kPlate,
     turn(kAxisX, kPi / 2.0f)},  // rondel
    tube({0.0f, -0.04f, 0.0f}, {0.0f, 0.12f, 0.0f}, 0.048f, 0.042f, 6, kDarkSteel, 1.0f, kPlate, I),
};
// The damaged tube keeps its upper end and stops short: 0.14 m long instead of 0.24, with the same
// end radii and therefore a sharper taper. Gauntlet and cuff are lost.
const MeshPiece kGothicForearm[] = {
    tube({0.0f, -0.13f, 0.0f}, {0.0f, 0.01f, 0.0f}, 0.046f, 0.038f, 6, kSteel, 1.0f, kPlate, D),
    tube({0.0f, -0.13f, 0.0f}, {0.0f, 0.11f, 0.0f}, 0.046f, 0.038f, 6, kSteel, 1.0f, kPlate, I),
    box({0.0f, 0.145f, -0.01f}, {0.042f, 0.042f, 0.026f}, kSteel, 1.05f, kPlate, I),  // gauntlet
    box({0.0f, 0.105f, 0.0f}, {0.046f, 0.012f, 0.042f}, kBrass, 1.0f, kPlate, I),     // cuff
};
// Damage cuts the tube from 0.29 m to 0.16 and drops the knee-cop.
const MeshPiece kGothicThigh[] = {
    tube({0.0f, -0.15f, 0.0f}, {0.0f, 0.01f, 0.0f}, 0.058f, 0.05f, 6, kSteel, 1.0f, kPlate, D),
    tube({0.0f, -0.15f, 0.0f}, {0.0f, 0.14f, 0.0f}, 0.058f, 0.05f, 6, kSteel, 1.0f, kPlate, I),
    ell({0.0f, 0.155f, -0.036f}, {0.042f, 0.044f, 0.028f}, 4, 6, kBrass, 1.0f, kPlate, I),  // knee-cop
};
// Cut short in the same way as the thigh; the sabaton belongs to the intact form alone.
const MeshPiece kGothicShin[] = {
    tube({0.0f, -0.15f, 0.006f}, {0.0f, 0.01f, 0.006f}, 0.046f, 0.038f, 6, kSteel, 1.0f, kPlate, D),
    tube({0.0f, -0.15f, 0.006f}, {0.0f, 0.14f, 0.006f}, 0.046f, 0.038f, 6, kSteel, 1.0f, kPlate, I),
    tube({0.0f, 0.165f, -0.045f}, {0.0f, 0.18f, 0.175f}, 0.038f, 0.012f, 5, kSteel, 1.05f, kPlate, I),  // sabaton
};

// Bronze.
enum : uint8_t { kBronze = 0, kLeather = 1, kRed = 2 };
const std::array<Vec3, 3> kBronzePalette = {Vec3{0.72f, 0.52f, 0.22f}, Vec3{0.3f, 0.19f, 0.11f},
                                            Vec3{0.78f, 0.18f, 0.14f}};
// Metal and soft parts use different material values, so leather and crest are not shaded as
// bronze.
constexpr float kBronzeMetal = 2.96f;
constexpr float kBronzeSoft = 8.92f;
// Five strips hang 0.055 m apart. The two at positive x are for the intact form, so damage leaves
// the belt with three on one side.
const MeshPiece kBronzePelvis[] = {
    box({0.0f, 0.02f, 0.0f}, {0.148f, 0.028f, 0.102f}, kLeather, 1.0f, kBronzeSoft),  // belt
    box({-0.11f, -0.048f, -0.102f}, {0.018f, 0.058f, 0.01f}, kBronze, 1.0f, kBronzeMetal),  // hanging strips
    box({-0.055f, -0.048f, -0.102f}, {0.018f, 0.058f, 0.01f}, kBronze, 1.0f, kBronzeMetal),
    box({0.0f, -0.048f, -0.102f}, {0.018f, 0.058f, 0.01f}, kBronze, 1.0f, kBronzeMetal),
    box({0.055f, -0.048f, -0.102f}, {0.018f, 0.058f, 0.01f}, kBronze, 1.0f, kBronzeMetal, I),
    box({0.11f, -0.048f, -0.102f}, {0.018f, 0.058f, 0.01f}, kBronze, 1.0f, kBronzeMetal, I),
};
// One strap box turned by 0.58 rad both ways makes the cross. The bosses reach z = -0.130, past
// the straps at -0.122, so they sit on top; damage takes one of them.
const MeshPiece kBronzeRibcage[] = {
    box({0.0f, 0.08f, -0.104f}, {0.145f, 0.022f, 0.018f}, kLeather, 1.0f, kBronzeSoft, PieceForm::Both,
        turn(kAxisZ, 0.58f)),
    box({0.0f, 0.08f, -0.104f}, {0.145f, 0.022f, 0.018f}, kLeather, 1.0f, kBronzeSoft, PieceForm::Both,
        turn(kAxisZ, -0.58f)),
    ell({-0.072f, 0.095f, -0.108f}, {0.056f, 0.052f, 0.022f}, 4, 7, kBronze, 1.0f, kBronzeMetal),  // bosses
    ell({0.072f, 0.095f, -0.108f}, {0.056f, 0.052f, 0.022f}, 4, 7, kBronze, 1.0f, kBronzeMetal, I),
};
// The broken helmet keeps a block over the negative x side and loses the crest.
const MeshPiece kBronzeSkull[] = {
    box({-0.048f, 0.065f, 0.02f}, {0.068f, 0.075f, 0.115f}, kBronze, 1.0f, kBronzeMetal, D),
    ell({0.0f, 0.068f, 0.022f}, {0.122f, 0.088f, 0.132f}, 5, 9, kBronze, 1.0f, kBronzeMetal, I),
    box({0.0f, 0.175f, 0.015f}, {0.018f, 0.046f, 0.132f}, kRed, 1.0f, kBronzeSoft, I),  // crest
};
// Damage only flattens the shoulder cap, from a half height of 0.06 to 0.042.
const MeshPiece kBronzeUpperArm[] = {
    ell({0.02f, -0.105f, 0.0f}, {0.068f, 0.042f, 0.068f}, 4, 7, kBronze, 1.0f, kBronzeMetal, D),
    ell({0.02f, -0.105f, 0.0f}, {0.068f, 0.06f, 0.068f}, 4, 7, kBronze, 1.0f, kBronzeMetal, I),
    box({0.0f, -0.08f, 0.0f}, {0.044f, 0.016f, 0.044f}, kLeather, 1.0f, kBronzeSoft),
};
// No form is named, and the bronze forearm has no separate broken cut.
const MeshPiece kBronzeForearm[] = {
    tube({0.0f, -0.08f, 0.014f}, {0.0f, 0.09f, 0.014f}, 0.032f, 0.028f, 5, kBronze, 1.0f, kBronzeMetal),
};
const MeshPiece kBronzeThigh[] = {
    box({0.0f, -0.05f, 0.0f}, {0.046f, 0.018f, 0.046f}, kLeather, 1.0f, kBronzeSoft),
};
// Shifted 0.022 in z, so the greave is not centred on the bone. Damage shortens it from 0.24 m to
// 0.15.
const MeshPiece kBronzeShin[] = {
    tube({0.0f, -0.13f, 0.022f}, {0.0f, 0.02f, 0.022f}, 0.03f, 0.025f, 6, kBronze, 1.0f, kBronzeMetal, D),
    tube({0.0f, -0.13f, 0.022f}, {0.0f, 0.11f, 0.022f}, 0.03f, 0.025f, 6, kBronze, 1.0f, kBronzeMetal, I),
};

// Linen vestment.
enum : uint8_t { kBlue = 0, kDarkBlue = 1, kGold = 2 };
// Kept in step with the colour enum above, as for the other armours.
const std::array<Vec3, 3> kLinenPalette = {Vec3{0.19f, 0.23f, 0.38f}, Vec3{0.11f, 0.13f, 0.22f},
                                           Vec3{0.74f, 0.58f, 0.24f}};
constexpr float kCloth = 8.95f;
// The gold panel reaches z = -0.128, in front of the cloth at -0.114, and is not tied to the whole
// skirt: it stays when the skirt is torn.
const MeshPiece kLinenPelvis[] = {
    box({-0.026f, -0.055f, 0.0f}, {0.115f, 0.11f, 0.114f}, kBlue, 0.9f, kCloth, D),
    box({0.0f, -0.055f, 0.0f}, {0.162f, 0.11f, 0.114f}, kBlue, 0.9f, kCloth, I),
    box({0.0f, 0.02f, -0.114f}, {0.052f, 0.125f, 0.014f}, kGold, 1.0f, kCloth),  // front panel
};
// Torn cloth is two unequal boxes, the smaller one darker and set back; the gold trims go with the
// whole front.
const MeshPiece kLinenRibcage[] = {
    box({-0.065f, 0.015f, 0.0f}, {0.095f, 0.155f, 0.112f}, kBlue, 1.0f, kCloth, D),
    box({0.085f, -0.045f, 0.04f}, {0.065f, 0.095f, 0.075f}, kDarkBlue, 1.0f, kCloth, D),
    box({0.0f, 0.015f, 0.0f}, {0.174f, 0.165f, 0.114f}, kBlue, 1.0f, kCloth, I),
    box({-0.058f, 0.01f, -0.118f}, {0.022f, 0.162f, 0.012f}, kGold, 1.0f, kCloth, I),  // trims
    box({0.058f, 0.01f, -0.118f}, {0.022f, 0.162f, 0.012f}, kGold, 1.0f, kCloth, I),
};
// Hood, brow and band are lost to damage, but the drape behind the neck stays.
const MeshPiece kLinenSkull[] = {
    box({-0.052f, 0.048f, 0.02f}, {0.072f, 0.112f, 0.132f}, kBlue, 1.0f, kCloth, D),
    ell({0.0f, 0.052f, 0.024f}, {0.134f, 0.128f, 0.148f}, 5, 9, kBlue, 1.0f, kCloth, I),    // hood
    box({0.0f, 0.078f, -0.118f}, {0.112f, 0.024f, 0.036f}, kDarkBlue, 1.0f, kCloth, I),  // brow
    box({0.0f, 0.092f, -0.128f}, {0.114f, 0.012f, 0.014f}, kGold, 1.0f, kCloth, I),       // band
    box({0.0f, -0.068f, 0.065f}, {0.118f, 0.058f, 0.065f}, kDarkBlue, 1.0f, kCloth),      // drape
};
// A single intact row: when damaged, the jaw is bare.
const MeshPiece kLinenJaw[] = {
    box({0.0f, -0.015f, -0.065f}, {0.076f, 0.034f, 0.028f}, kDarkBlue, 1.0f, kCloth, I),  // veil
};
// The sleeve widens from 0.056 to 0.062 along the bone; the torn one is 0.17 m long instead of
// 0.28.
const MeshPiece kLinenUpperArm[] = {
    tube({0.0f, -0.14f, 0.0f}, {0.0f, 0.03f, 0.0f}, 0.056f, 0.062f, 6, kBlue, 1.0f, kCloth, D),
    tube({0.0f, -0.14f, 0.0f}, {0.0f, 0.14f, 0.0f}, 0.056f, 0.062f, 6, kBlue, 1.0f, kCloth, I),
};
const MeshPiece kLinenForearm[] = {
    tube({0.0f, -0.12f, 0.0f}, {0.0f, 0.02f, 0.0f}, 0.044f, 0.052f, 5, kDarkBlue, 1.0f, kCloth, D),
    tube({0.0f, -0.12f, 0.0f}, {0.0f, 0.12f, 0.0f}, 0.044f, 0.052f, 5, kDarkBlue, 1.0f, kCloth, I),
};
// Widens along the bone like the sleeve, so the cloth hangs loose; torn, it ends at y 0.02 instead
// of 0.16.
const MeshPiece kLinenThigh[] = {
    tube({0.0f, -0.16f, 0.0f}, {0.0f, 0.02f, 0.0f}, 0.068f, 0.078f, 6, kBlue, 0.88f, kCloth, D),
    tube({0.0f, -0.16f, 0.0f}, {0.0f, 0.16f, 0.0f}, 0.068f, 0.078f, 6, kBlue, 0.88f, kCloth, I),
};
const MeshPiece kLinenShin[] = {
    tube({0.0f, -0.14f, 0.0f}, {0.0f, 0.02f, 0.0f}, 0.046f, 0.04f, 5, kDarkBlue, 1.0f, kCloth, D),
    tube({0.0f, -0.14f, 0.0f}, {0.0f, 0.14f, 0.0f}, 0.046f, 0.04f, 5, kDarkBlue, 1.0f, kCloth, I),
};

// Iron plate. The intact skull is the helmet, drawn apart.
enum : uint8_t { kIron = 0, kIronBrass = 1 };
const std::array<Vec3, 2> kIronPalette = {Vec3{0.42f, 0.44f, 0.48f}, Vec3{0.7f, 0.54f, 0.24f}};
constexpr float kIronMetal = 3.0f;
const MeshPiece kIronPelvis[] = {
    box({-0.026f, 0.01f, -0.095f}, {0.105f, 0.062f, 0.024f}, kIron, 1.0f, kIronMetal, D),
    box({0.0f, 0.01f, -0.095f}, {0.155f, 0.062f, 0.024f}, kIron, 1.0f, kIronMetal, I),
};
// The emblem's front at z = -0.136 stands clear of the plate's at -0.127, and it has to fit both
// cuts, since it is drawn on the broken plate too.
const MeshPiece kIronRibcage[] = {
    box({-0.055f, 0.06f, -0.095f}, {0.105f, 0.085f, 0.032f}, kIron, 1.0f, kIronMetal, D),
    box({0.0f, 0.06f, -0.095f}, {0.175f, 0.085f, 0.032f}, kIron, 1.0f, kIronMetal, I),
    box({0.0f, 0.06f, -0.128f}, {0.035f, 0.065f, 0.008f}, kIronBrass, 1.0f, kIronMetal),  // emblem
};
// Only a damaged row: an intact iron skull must be sent to add_helmet before this table is read,
// or the head would be left bare.
const MeshPiece kIronSkull[] = {
    box({-0.05f, 0.035f, 0.0f}, {0.068f, 0.108f, 0.124f}, kIron, 1.0f, kIronMetal, D),
};
const MeshPiece kIronJaw[] = {
    box({0.0f, -0.01f, -0.068f}, {0.082f, 0.036f, 0.024f}, kIron, 1.0f, kIronMetal, I),
};
// The spike points out to positive x, which makes this recipe one-sided and is why one arm needs
// it mirrored.
const MeshPiece kIronUpperArm[] = {
    ell({0.018f, -0.1f, 0.0f}, {0.072f, 0.045f, 0.072f}, 4, 7, kIron, 1.0f, kIronMetal, D),
    ell({0.018f, -0.1f, 0.0f}, {0.072f, 0.068f, 0.072f}, 4, 7, kIron, 1.0f, kIronMetal, I),
    tube({0.055f, -0.11f, 0.0f}, {0.115f, -0.15f, 0.0f}, 0.016f, 0.004f, 5, kIronBrass, 1.0f, kIronMetal),  // spike
};
const MeshPiece kIronForearm[] = {
    tube({0.0f, -0.12f, 0.0f}, {0.0f, 0.01f, 0.0f}, 0.038f, 0.034f, 5, kIron, 1.0f, kIronMetal, D),
    tube({0.0f, -0.12f, 0.0f}, {0.0f, 0.12f, 0.0f}, 0.038f, 0.034f, 5, kIron, 1.0f, kIronMetal, I),
};
const MeshPiece kIronThigh[] = {
    tube({0.0f, -0.14f, 0.02f}, {0.0f, 0.01f, 0.02f}, 0.044f, 0.038f, 5, kIron, 1.0f, kIronMetal, D),
    tube({0.0f, -0.14f, 0.02f}, {0.0f, 0.13f, 0.02f}, 0.044f, 0.038f, 5, kIron, 1.0f, kIronMetal, I),
};
// The thinnest of the leg tubes, set 0.02 off the bone's axis in z; damage cuts it from 0.26 m to
// 0.15.
const MeshPiece kIronShin[] = {
    tube({0.0f, -0.14f, 0.02f}, {0.0f, 0.01f, 0.02f}, 0.032f, 0.026f, 6, kIron, 1.0f, kIronMetal, D),
    tube({0.0f, -0.14f, 0.02f}, {0.0f, 0.12f, 0.02f}, 0.032f, 0.026f, 6, kIron, 1.0f, kIronMetal, I),
};

// Views of the static tables above; it owns nothing, so those arrays have to live as long as the
// recipes.
struct ArmorRecipe {
    std::span<const Vec3> palette;
    // Indexed by ArmorGroup. An empty span is a valid entry with no pieces, as for the bronze jaw.
    std::span<const MeshPiece> groups[kGroupCount];
};
// Indexed by armour kind; kind 0 wears nothing.
const ArmorRecipe kArmorRecipes[kArmorMaterialCount] = {
    {},
    {kLinenPalette,
     {kLinenPelvis, kLinenRibcage, kLinenSkull, kLinenJaw, kLinenUpperArm, kLinenForearm, kLinenThigh, kLinenShin}},
    {kIronPalette,
     {kIronPelvis, kIronRibcage, kIronSkull, kIronJaw, kIronUpperArm, kIronForearm, kIronThigh, kIronShin}},
    {kBronzePalette,
     {kBronzePelvis, kBronzeRibcage, kBronzeSkull, {}, kBronzeUpperArm, kBronzeForearm, kBronzeThigh, kBronzeShin}},
    {kGothicPalette,
     {kGothicPelvis, kGothicRibcage, kGothicSkull, kGothicJaw, kGothicUpperArm, kGothicForearm, kGothicThigh,
      kGothicShin}},
};

// The primitive helmets, in the head frame.
enum : uint8_t { kHelmIron = 0, kHelmBronze = 1, kHelmCrest = 2, kHelmSlit = 3 };
// Separate from the armour palettes, as the same helmets are drawn for a loadout without any
// armour kind.
const std::array<Vec3, 4> kHelmPalette = {Vec3{0.4f, 0.42f, 0.46f}, Vec3{0.72f, 0.52f, 0.22f},
                                          Vec3{0.78f, 0.18f, 0.14f}, Vec3{0.05f, 0.05f, 0.06f}};
const MeshPiece kCrestedHelm[] = {
    ell({0.0f, 0.055f, 0.015f}, {0.124f, 0.105f, 0.138f}, 5, 10, kHelmBronze, 1.0f, 3.0f),
    box({0.0f, 0.015f, -0.132f}, {0.014f, 0.045f, 0.014f}, kHelmBronze, 1.0f, 3.0f),  // nose guard
    box({0.0f, 0.185f, 0.015f}, {0.02f, 0.048f, 0.135f}, kHelmCrest, 1.0f, 9.0f),     // crest
};
// Added over the drum, which add_helmet draws as a tube. The slit's front at z = -0.142 lies
// outside the drum's radius of 0.132, so it stays visible.
const MeshPiece kPotHelmFaces[] = {
    box({0.0f, 0.01f, -0.134f}, {0.088f, 0.014f, 0.008f}, kHelmSlit, 1.0f, 2.25f),  // eye slit
    box({0.0f, 0.16f, 0.0f}, {0.022f, 0.018f, 0.13f}, kHelmBronze, 1.0f, 3.0f),     // ridge
};
// The pot helm's drum sits in the head frame moved up by this much.
constexpr Vec3 kPotHelmDrumOffset{0.0f, 0.02f, 0.0f};
// Loadout 0 wears the crested helm; any other value gets the pot helm.
constexpr LoadoutId kCrestedHelmLoadout = 0;
// The helmet a primitive armour piece shows, a word of its still-piece key.
enum : uint32_t { kNoHelmetShape = 0, kCrestedHelmShape = 1, kPotHelmShape = 2 };

}  // namespace

// Decides between detailed meshes and primitive pieces, strongest rule first. Forced primitives
// win over everything; a hero override then looks at kit_detail alone and ignores tier and budget;
// otherwise the tier must be above 0 and the vertex budget strictly above the floor.
bool armor_meshes_allowed(const MeshBatch& batch) {
    if (batch.force_primitive_meshes != 0) return false;
    if (batch.hero_override != 0) return batch.kit_detail != 0;
    return batch.detail_tier > 0 && batch.vertex_budget > kArmorMeshBudgetFloor;
}

// Reached directly and from both armour paths below, so it checks the detail level for itself.
void MeshBatch::add_helmet(const Transform& head_frame, LoadoutId loadout) {
    const ScopedObjectFrame object(*this, head_frame);
    // Allowed meshes are not enough: until the kits are loaded the helmet falls back to
    // primitives.
    if (armor_meshes_allowed(*this) && kits().loaded == 1) {
        const WorldKitId kit = loadout == kCrestedHelmLoadout ? kKitCrestedHelm : kKitPotHelm;
        add_sculpted_kit_mesh(kit, head_frame, Vec3{1.0f, 1.0f, 1.0f}, Vec3{1.0f, 1.0f, 1.0f}, false);
        return;
    }
    if (loadout == kCrestedHelmLoadout) {
        emit_pieces(*this, head_frame, kCrestedHelm, kHelmPalette, false);
        return;
    }
    // The raised frame puts the drum between y -0.115 and 0.155 of the head. The slit and ridge
    // are given in the unraised head frame, so they are emitted separately.
    add_local_tube(head_frame * Transform{kPotHelmDrumOffset, Quat{}}, Vec3{0.0f, -0.135f, 0.0f},
                   Vec3{0.0f, 0.135f, 0.0f}, 0.132f, 0.132f, kHelmPalette[kHelmIron], 8, 3.0f, 0.0f, true);
    emit_pieces(*this, head_frame, kPotHelmFaces, kHelmPalette, false);
}

// Draws one bone's armour by the first way that applies: kit helmet, sculpt, shared still piece,
// or primitives built in place.
void MeshBatch::add_bone_armor(const Transform& bone_frame, BoneId bone, BoneArmorKind kind, LoadoutId loadout,
                               uint8_t condition) {
    const int b = static_cast<int>(bone);
    // Bare bone has nothing to draw. The upper limits also protect the recipe and group tables,
    // which are indexed by kind and bone further on.
    if (kind == kArmorBareBone || kind >= kArmorMaterialCount || b >= kBoneCount) return;
    const ScopedObjectFrame object(*this, bone_frame);
    // A condition exactly at the threshold still counts as intact.
    const bool damaged = condition < kArmorIntactCondition;
    const bool intact_iron_skull = bone == BoneId::Skull && kind == kArmorIronPlate && !damaged;
    if (armor_meshes_allowed(*this)) {
        // With the kits not yet loaded, the intact iron skull goes on to the sculpt library like
        // any other piece.
        if (intact_iron_skull && kits().loaded == 1) {
            add_helmet(bone_frame, loadout);
            return;
        }
        const procgen::ArmorSculptMesh& sculpt = procgen::ArmorSculptLibrary::instance().bone_armor(bone, kind, damaged);
        // An empty sculpt draws nothing, and the return below means that no primitive takes its
        // place.
        if (!sculpt.verts.empty()) add_sculpted_armor_template(sculpt, bone_frame, 1.0f);
        return;
    }
    // The primitive piece is rigid in the bone frame and set by the bone, the
    // kind and the condition's form (and, for the helmet, its shape): at
    // unit scale it is one still piece.
    const auto build = [&](const Transform& at, float) { emit_primitive_bone_armor(at, bone, kind, loadout, damaged); };
    // The key holds no scale, so only pieces at unit scale, within the tolerance, may be shared;
    // others are built directly at the end.
    if (piece_instance_batch != nullptr && std::fabs(instance_scale - 1.0f) <= kInstanceScaleTolerance) {
        // The loadout alters the shape of the intact iron skull alone. Elsewhere the word stays 0,
        // so wearers with different loadouts share one piece instead of storing equal copies.
        const uint32_t helmet = !intact_iron_skull ? kNoHelmetShape
                                : loadout == kCrestedHelmLoadout ? kCrestedHelmShape
                                                                 : kPotHelmShape;
        // Has to contain everything that changes what build makes; with the damaged flag left out,
        // for instance, broken and whole plates would share one mesh.
        const uint64_t key = still_piece_key(StillPieceFamily::BoneArmor,
                                             {static_cast<uint32_t>(b), kind, damaged ? 1u : 0u, helmet});
        // The piece is placed by bone_frame, while build receives its frame as an argument and so
        // does not depend on this particular bone's position.
        add_still_piece(key, bone_frame, kUntintedGlowGain, build);
        return;
    }
    build(bone_frame, kUntintedGlowGain);
}

// Builds the low-detail form in whatever frame it is given, either for a still piece or straight
// into the batch.
void MeshBatch::emit_primitive_bone_armor(const Transform& bone_frame, BoneId bone, BoneArmorKind kind,
                                          LoadoutId loadout, bool damaged) {
    const ScopedObjectFrame object(*this, bone_frame);
    // Has to come before the recipe lookup, as the iron skull table holds only the damaged form.
    if (bone == BoneId::Skull && kind == kArmorIronPlate && !damaged) {
        add_helmet(bone_frame, loadout);
        return;
    }
    // Relies on kind having been range-checked by add_bone_armor. Of the limb recipes only the
    // upper arms have pieces off the centre in x, so mirroring the left upper arm is enough;
    // forearms, thighs and shins are the same on both sides.
    const ArmorRecipe& recipe = kArmorRecipes[kind];
    // Recipes are written for the sword arm; the shield arm wears them mirrored.
    emit_pieces(*this, bone_frame, recipe.groups[kGroupOfBone[static_cast<int>(bone)]], recipe.palette,
                bone == BoneId::UpperArmL, damaged);
}

}  // namespace tw
