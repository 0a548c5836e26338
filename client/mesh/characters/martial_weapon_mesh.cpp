/*
 * Builds the mesh of a held weapon in the frame of its grip, with +y running up the weapon from
 * the hand. The entry point turns the sheen into a palette, gathers the material values beside it
 * in a Look, and chooses by weapon kind. Rigid weapons are constant tables of rows walked by one
 * emitter; those that bend, charge, swing or burn add pieces computed from the state bytes.
 * Nothing is remembered between calls, so the same arguments give the same mesh. A false result
 * means that nothing was added to the batch.
 */
#include "client/mesh/characters/martial_weapon_mesh.h"

#include "client/mesh/batch/glow_triangles.h"
#include "shared/base/float_math.h"

#include <array>
#include <span>

namespace tw::vfx {

// The tables keep a namespace of their own: the flame head has tongues too.
namespace weapon_parts {
namespace {

// ---- Weapons drawn here ----
enum MartialWeapon : uint8_t {
    // These numbers are compared directly with the kind passed in, so they must not be renumbered
    // on their own. Kinds 2 to 6 have no entry and end in the switch's default.
    kWeaponZweihander = 1,
    kWeaponDuelistWand = 7,
    kWeaponConduitRod = 8,
    kWeaponNecroStaff = 9,
    kWeaponTourneyLongsword = 10,
    kWeaponTourneyZweihander = 11,
    kWeaponTourneyMaul = 12,
    kWeaponShortbow = 13,
    kWeaponWarbow = 14,
    kWeaponBoneSling = 15,
    kWeaponWarSpear = 16,
    kWeaponHalberd = 17,
    kWeaponBoardingAxe = 18,
    kWeaponDaneAxe = 19,
    kWeaponFlail = 20,
    kWeaponBoneClub = 21,
    kWeaponGrapplingHook = 22,
    kWeaponJoustingLance = 23,
};

// ---- Table rows ----
enum class Shape : uint8_t { Tube, Ellipsoid, Box, GlowBox };
// Indexes Look::colours, so the order must match the initialiser in add_martial_weapon_mesh.
// kColOwn has a slot only to keep the count right; emit_row takes the row's own colour instead of
// reading it.
enum Colour : uint8_t { kColSteel, kColIron, kColBrass, kColBone, kColCrimson, kColEbony, kColOwn, kColColourCount };
// Indexes Look::materials in the same way: inserting a role without inserting its value at the
// same place shifts the material of each role after it.
enum Role : uint8_t { kRoleMetal, kRoleGlow, kRoleBoneRole, kRoleRope, kRoleHaft, kRoleLeather, kRoleUnlit, kRoleString, kRoleCloth, kRoleRoleCount };
// The bow hands this value straight to its fletching tubes. The bowstring, despite the name, is
// drawn with the rope material.
constexpr float kStringMaterial = 8.94f;
constexpr float kClothMaterial = 308.95f;  // cloth of wind class 3: it flutters

// One layout serves all the shapes, so some fields go unread: radii r0 and r1 matter to tubes,
// rings to ellipsoids, and rot to boxes.
struct Row {
    Shape shape;
    Vec3 a, b;  // tube ends; ellipsoid centre and radii; box centre and half extents
    float r0, r1;
    int rings, segments;
    Colour colour;
    Vec3 own;  // the colour when kColOwn
    Role role;
    Quat rot;
};
// r0 belongs to end a and r1 to end b. A blade is a four-sided tube, and a point is a tube whose
// last radius is nearly zero, such as 0.0025.
constexpr Row tb(Vec3 a, Vec3 b, float r0, float r1, int segs, Colour c, Role m) {
    return {Shape::Tube, a, b, r0, r1, 0, segs, c, {}, m, {}};
}
// Chosen when a Vec3 stands where a palette colour would. It sets kColOwn so that the sheen does
// not touch this colour.
constexpr Row tb(Vec3 a, Vec3 b, float r0, float r1, int segs, Vec3 own, Role m) {
    return {Shape::Tube, a, b, r0, r1, 0, segs, kColOwn, own, m, {}};
}
constexpr Row el(Vec3 c, Vec3 r, int rings, int segs, Colour col, Role m) {
    return {Shape::Ellipsoid, c, r, 0, 0, rings, segs, col, {}, m, {}};
}
constexpr Row bx(Vec3 c, Vec3 h, Colour col, Role m) { return {Shape::Box, c, h, 0, 0, 0, 0, col, {}, m, {}}; }

// Must stay above the tables that copy it: objects at namespace scope in one file are initialised
// in the order they are defined.
const Vec3 kGrip{0.34f, 0.16f, 0.12f};

// The weapon's palette and material values for one call.
struct Look {
    // Filled once per call and passed by reference, so a change of sheen or material reaches the
    // tables without touching them.
    std::array<Vec3, kColColourCount> colours;
    std::array<float, kRoleRoleCount> materials;
};

// Resolves colour and material through the Look, then lets the shape decide how a and b are read.
// A box gets its centre and rotation as a local transform applied after the weapon's frame, so its
// half extents run along its own turned axes.
void emit_row(MeshBatch& b, const Transform& f, const Row& r, const Look& look) {
    const Vec3 c = r.colour == kColOwn ? r.own : look.colours[r.colour];
    const float m = look.materials[r.role];
    switch (r.shape) {
        case Shape::Tube: b.add_local_tube(f, r.a, r.b, r.r0, r.r1, c, r.segments, m, 0.0f, true); break;
        case Shape::Ellipsoid: b.add_local_ellipsoid(f, r.a, r.b, c, r.rings, r.segments, m); break;
        case Shape::Box: b.add_box(f * Transform{r.a, r.rot}, r.b, c, false, m); break;
        case Shape::GlowBox: b.add_box(f * Transform{r.a, r.rot}, r.b, c, true, m); break;
    }
}
void emit_rows(MeshBatch& b, const Transform& f, std::span<const Row> rows, const Look& look) {
    for (const Row& r : rows) emit_row(b, f, r, look);
}
// Takes the segment count before the colour, while add_local_tube wants the colour first; keep
// this in mind when moving a call from one to the other.
void tube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& z, float r0, float r1, int segs, const Vec3& c,
          float m) {
    b.add_local_tube(f, a, z, r0, r1, c, segs, m, 0.0f, true);
}
// For glowing pieces with a tilt and a computed size or colour, which a constant row could not
// hold.
void unlit_box(MeshBatch& b, const Transform& f, const Vec3& at, const Quat& rot, const Vec3& half, const Vec3& c) {
    b.add_box(f * Transform{at, rot}, half, c, true, kGlowMaterial);
}

// ---- Kind 1: the Zweihander ----
const Row kHalfSwordReversed[] = {
    tb({0, -0.24f, 0}, {0, -0.06f, 0}, 0.004f, 0.028f, 4, kColSteel, kRoleMetal),
    tb({0, -0.06f, 0}, {0, 0.9f, 0}, 0.028f, 0.042f, 4, kColSteel, kRoleMetal),
    tb({0, -0.04f, 0}, {0, 0.08f, 0}, 0.032f, 0.032f, 5, kGrip, kRoleLeather),
    tb({0, 0.3f, 0}, {0, 0.44f, 0}, 0.035f, 0.035f, 5, kGrip, kRoleLeather),
    tb({-0.11f, 0.9f, 0}, {0.11f, 0.88f, 0}, 0.014f, 0.014f, 4, kColIron, kRoleMetal),
    tb({0, 0.9f, 0}, {0, 1.12f, 0}, 0.034f, 0.032f, 5, kGrip, kRoleLeather),
    tb({-0.26f, 1.14f, 0}, {0.26f, 1.14f, 0}, 0.024f, 0.022f, 6, kColIron, kRoleMetal),
    el({-0.27f, 1.14f, 0}, {0.03f, 0.026f, 0.03f}, 4, 5, kColBrass, kRoleMetal),
    el({0.27f, 1.14f, 0}, {0.03f, 0.026f, 0.03f}, 4, 5, kColBrass, kRoleMetal),
    tb({0, 1.15f, 0}, {0, 1.32f, 0}, 0.024f, 0.022f, 6, kGrip, kRoleLeather),
    el({0, 1.35f, 0}, {0.048f, 0.042f, 0.048f}, 5, 6, kColBrass, kRoleMetal),
};
// The sword the usual way up: pommel at y = -0.33, point at 1.35. The table before it is the same
// weapon turned over, with the point at -0.24 below the hand and the pommel at 1.35. A change to
// the sword's looks has to be made in both.
const Row kHalfSwordHeld[] = {
    tb({0, -0.3f, 0}, {0, 0, 0}, 0.022f, 0.024f, 6, kGrip, kRoleLeather),
    el({0, -0.33f, 0}, {0.044f, 0.038f, 0.044f}, 4, 6, kColBrass, kRoleMetal),
    tb({-0.23f, 0.02f, 0}, {0.23f, 0.02f, 0}, 0.02f, 0.016f, 5, kColIron, kRoleMetal),
    tb({0, 0.03f, 0}, {0, 0.24f, 0}, 0.034f, 0.032f, 5, kGrip, kRoleLeather),
    tb({-0.1f, 0.25f, 0}, {0.1f, 0.27f, 0}, 0.013f, 0.013f, 4, kColIron, kRoleMetal),
    tb({0, 0.25f, 0}, {0, 1.14f, 0}, 0.04f, 0.026f, 4, kColSteel, kRoleMetal),
    tb({0, 0.44f, 0}, {0, 0.6f, 0}, 0.036f, 0.034f, 6, kColCrimson, kRoleLeather),
    tb({0, 1.14f, 0}, {0, 1.35f, 0}, 0.026f, 0.0025f, 4, kColSteel, kRoleMetal),
};

// ---- Kind 7: the Duelist Wand ----
const Row kWand[] = {
    el({0, -0.14f, 0}, {0.024f, 0.028f, 0.024f}, 4, 6, kColBone, kRoleBoneRole),
    tb({0, -0.12f, 0}, {0, 0.01f, 0}, 0.016f, 0.018f, 6, kColEbony, kRoleLeather),
    tb({-0.065f, 0.015f, 0}, {0.065f, 0.015f, 0}, 0.012f, 0.012f, 5, kColBrass, kRoleMetal),
    tb({0.055f, 0.015f, -0.02f}, {0.035f, -0.1f, -0.04f}, 0.009f, 0.008f, 4, kColBrass, kRoleMetal),
    tb({0, 0.02f, 0}, {0, 0.54f, 0}, 0.015f, 0.006f, 7, kColEbony, kRoleHaft),
};
// A wire wound round the wand: each point is a third of a turn past the last and 0.068 higher, two
// full turns in all. The radius falls from 0.0155 to 0.0085 because the wand narrows beneath it.
constexpr std::array<Vec3, 7> kWandWire = {{{0.0155f, 0.05f, 0},
                                            {-0.007167f, 0.118333f, 0.012413f},
                                            {-0.006583f, 0.186667f, -0.011403f},
                                            {0.012f, 0.255f, 0},
                                            {-0.005417f, 0.323333f, 0.009382f},
                                            {-0.004833f, 0.391667f, -0.008372f},
                                            {0.0085f, 0.46f, 0}}};

void wand(MeshBatch& b, const Transform& f, const Look& look, const Vec3& E) {
    emit_rows(b, f, kWand, look);
    const Vec3 brass = look.colours[kColBrass];
    const float metal = look.materials[kRoleMetal];
    // Seven points make six pieces; testing i + 1 keeps the second end inside the array.
    for (size_t i = 0; i + 1 < kWandWire.size(); ++i)
        tube(b, f, kWandWire[i], kWandWire[i + 1], 0.0032f, 0.0026f, 4, brass, metal);
    tube(b, f, {0, 0.48f, 0}, {0, 0.55f, 0}, 0.01f, 0.014f, 6, brass, metal);
    // Three prongs a third of a turn apart, leaning out from radius 0.012 to 0.022. They end at y
    // = 0.61, around the glowing stone centred at 0.6, and so appear to hold it.
    const Vec3 from[3] = {{0.012f, 0.54f, 0}, {-0.006f, 0.54f, 0.010392f}, {-0.006f, 0.54f, -0.010392f}};
    const Vec3 to[3] = {{0.022f, 0.61f, 0}, {-0.011f, 0.61f, 0.019053f}, {-0.011f, 0.61f, -0.019053f}};
    for (int i = 0; i < 3; ++i) tube(b, f, from[i], to[i], 0.0045f, 0.0022f, 4, brass, metal);
    unlit_box(b, f, {0, 0.6f, 0}, {0.251156f, 0.365903f, -0.103239f, 0.890156f}, {0.028f, 0.046f, 0.028f}, E * 1.18f);
}

// ---- Kind 8: the Conduit Rod ----
const Row kRodBody[] = {
    tb({0, -0.16f, 0}, {0, 0.02f, 0}, 0.02f, 0.022f, 6, kColEbony, kRoleLeather),
    el({0, -0.18f, 0}, {0.032f, 0.026f, 0.032f}, 4, 6, kColBrass, kRoleMetal),
    tb({0, 0.02f, 0}, {0, 0.62f, 0}, 0.022f, 0.018f, 6, kColIron, kRoleMetal),
};
const Row kRodProngs[] = {
    tb({-0.034f, 0.6f, 0}, {-0.038f, 0.72f, 0}, 0.009f, 0.006f, 4, kColBrass, kRoleMetal),
    tb({0.034f, 0.6f, 0}, {0.038f, 0.72f, 0}, 0.009f, 0.006f, 4, kColBrass, kRoleMetal),
};
// Listed from the bottom up. Charges light the rings in this order, so the order is part of the
// display.
constexpr float kRodRingY[3] = {0.16f, 0.31f, 0.46f};
constexpr float kRodLitCharge = 0.15f;

// Two inputs drive the glow. charge_count lights single rings, while phase, scaled from 0..255 to
// 0..1, whitens the colour, lights the remaining rings and swells the stone at the tip.
void conduit_rod(MeshBatch& b, const Transform& f, const Look& look, const Vec3& E, uint8_t charge_count,
                 uint8_t phase) {
    const float p = static_cast<float>(phase) / 255.0f;
    const Vec3 Cp = E + (Vec3{1.0f, 0.94f, 0.8f} - E) * p;
    const Vec3 C = Cp * 1.25f;
    emit_rows(b, f, kRodBody, look);
    for (int i = 0; i < 3; ++i) {
        // With phase at 0 and two charges, the rings at 0.16 and 0.31 are lit and the top one
        // stays brass. Once phase reaches 39 (39 / 255 = 0.153) the three light together whatever
        // the charge count.
        const bool lit = p > kRodLitCharge || charge_count > i;
        // The lit state switches both the colour and the glow flag; the metal material stays, so a
        // ring keeps its place and size when it lights.
        b.add_box(f * Transform{{0, kRodRingY[i], 0}, {}}, {0.032f, 0.016f, 0.032f}, lit ? C : look.colours[kColBrass], lit,
                  look.materials[kRoleMetal]);
    }
    emit_rows(b, f, kRodProngs, look);
    // Half size and brightness rise together with p: from 0.03 and 1.1 at rest to 0.056 and 1.7 at
    // full phase. The stone is centred low enough to stay between the brass prongs.
    const float s = 0.03f + 0.026f * p;
    unlit_box(b, f, {0, 0.67f, 0}, {0.239713f, 0.239713f, -0.061209f, 0.938791f}, {s, s, s}, Cp * (1.1f + 0.6f * p));
}

// ---- Kind 9: the Necromancer's Staff ----
const Row kStaff[] = {
    tb({0, -0.32f, 0}, {0, 1.34f, 0}, 0.024f, 0.026f, 6, kColEbony, kRoleHaft),
    el({0, 0.35f, 0}, {0.034f, 0.022f, 0.034f}, 4, 5, kColBone, kRoleBoneRole),
    el({0, 0.57f, 0}, {0.034f, 0.022f, 0.034f}, 4, 5, kColBone, kRoleBoneRole),
    el({0, 0.79f, 0}, {0.034f, 0.022f, 0.034f}, 4, 5, kColBone, kRoleBoneRole),
    el({0, 1.01f, 0}, {0.034f, 0.022f, 0.034f}, 4, 5, kColBone, kRoleBoneRole),
    tb({-0.12f, 1.34f, 0}, {0.12f, 1.34f, 0}, 0.016f, 0.016f, 5, kColBrass, kRoleMetal),
    el({0, 1.48f, -0.02f}, {0.078f, 0.092f, 0.082f}, 5, 6, kColBone, kRoleBoneRole),
    tb({-0.06f, 1.52f, 0}, {-0.18f, 1.66f, 0.04f}, 0.02f, 0.005f, 5, kColBone, kRoleBoneRole),
    tb({0.06f, 1.52f, 0}, {0.18f, 1.66f, 0.04f}, 0.02f, 0.005f, 5, kColBone, kRoleBoneRole),
    {Shape::GlowBox, {0, 1.46f, -0.08f}, {0.052f, 0.068f, 0.052f}, 0, 0, 0, 0, kColOwn, {0.275f, 1.225f, 0.825f}, kRoleUnlit,
     {0.189796f, 0.289629f, -0.058711f, 0.936293f}},
};

// ---- Kinds 10-12: tourney weapons ----
const Row kTourneyLongsword[] = {
    tb({0, -0.19f, 0}, {0, 0, 0}, 0.02f, 0.022f, 6, kColCrimson, kRoleLeather),
    el({0, -0.21f, 0}, {0.036f, 0.032f, 0.036f}, 4, 6, kColBrass, kRoleMetal),
    tb({-0.15f, 0.01f, 0}, {0.15f, 0.01f, 0}, 0.018f, 0.015f, 5, kColBrass, kRoleMetal),
    tb({0, 0.02f, 0}, {0, 0.77f, 0}, 0.036f, 0.026f, 4, kColSteel, kRoleMetal),
    tb({0, 0.77f, 0}, {0, 0.92f, 0}, 0.026f, 0.003f, 4, kColSteel, kRoleMetal),
};
// The blade is two tubes that meet at y = 1.32 with the same radius, 0.03. Keep the end of one
// equal to the start of the next, in radius as well as height, or a step appears in the outline.
const Row kTourneyZweihander[] = {
    tb({0, -0.31f, 0}, {0, 0, 0}, 0.022f, 0.024f, 6, kColCrimson, kRoleLeather),
    el({0, -0.34f, 0}, {0.044f, 0.038f, 0.044f}, 4, 6, kColBrass, kRoleMetal),
    tb({-0.24f, 0.02f, 0}, {0.24f, 0.02f, 0}, 0.02f, 0.016f, 5, kColBrass, kRoleMetal),
    tb({0, 0.03f, 0}, {0, 0.27f, 0}, 0.034f, 0.032f, 5, kColCrimson, kRoleLeather),
    tb({-0.1f, 0.28f, 0}, {0.1f, 0.3f, 0}, 0.013f, 0.013f, 4, kColBrass, kRoleMetal),
    tb({0, 0.28f, 0}, {0, 1.32f, 0}, 0.042f, 0.03f, 4, kColSteel, kRoleMetal),
    tb({0, 1.32f, 0}, {0, 1.52f, 0}, 0.03f, 0.003f, 4, kColSteel, kRoleMetal),
};
// The brass band has the head's centre but stands 0.006 proud of it in x and z. With equal extents
// the two surfaces would coincide and flicker.
const Row kTourneyMaul[] = {
    tb({0, -0.24f, 0}, {0, 1.06f, 0}, 0.026f, 0.028f, 6, kColCrimson, kRoleHaft),
    bx({0, 0.95f, 0}, {0.098f, 0.112f, 0.2f}, kColIron, kRoleMetal),
    bx({0, 0.95f, 0}, {0.104f, 0.03f, 0.206f}, kColBrass, kRoleMetal),
    tb({0, 1.06f, 0}, {0, 1.2f, 0}, 0.026f, 0.004f, 5, kColSteel, kRoleMetal),
};

// ---- Kinds 16-19: polearms and axes ----
const Row kWarSpear[] = {
    tb({0, -0.36f, 0}, {0, -0.24f, 0}, 0.004f, 0.02f, 5, kColIron, kRoleMetal),
    tb({0, -0.24f, 0}, {0, 1.21f, 0}, 0.02f, 0.018f, 6, Vec3{0.56f, 0.42f, 0.25f}, kRoleHaft),
    tb({0, -0.08f, 0}, {0, 0.2f, 0}, 0.023f, 0.023f, 6, Vec3{0.26f, 0.16f, 0.1f}, kRoleLeather),
    tb({0, 1.18f, 0}, {0, 1.25f, 0}, 0.021f, 0.024f, 6, kColBrass, kRoleMetal),
    tb({-0.075f, 1.24f, 0}, {0.075f, 1.24f, 0}, 0.01f, 0.01f, 4, kColIron, kRoleMetal),
    tb({0, 1.24f, 0}, {0, 1.38f, 0}, 0.024f, 0.036f, 4, kColSteel, kRoleMetal),
    tb({0, 1.38f, 0}, {0, 1.62f, 0}, 0.036f, 0.0025f, 4, kColSteel, kRoleMetal),
};
// The cutting side faces -z and the back spike +z. A thick iron plate carries a thinner, taller
// steel edge, and the two overlap from z = -0.19 to -0.145, so the edge does not float off the
// plate.
const Row kHalberd[] = {
    tb({0, -0.4f, 0}, {0, -0.28f, 0}, 0.005f, 0.024f, 5, kColIron, kRoleMetal),
    tb({0, -0.28f, 0}, {0, 1.44f, 0}, 0.024f, 0.022f, 6, Vec3{0.48f, 0.35f, 0.2f}, kRoleHaft),
    tb({0, -0.22f, 0}, {0, 0.06f, 0}, 0.027f, 0.027f, 6, Vec3{0.24f, 0.15f, 0.1f}, kRoleLeather),
    tb({0, 0.42f, 0}, {0, 0.62f, 0}, 0.026f, 0.026f, 6, Vec3{0.24f, 0.15f, 0.1f}, kRoleLeather),
    tb({0, 1.32f, 0}, {0, 1.52f, 0}, 0.026f, 0.028f, 6, kColIron, kRoleMetal),
    tb({0, 1.3f, 0}, {0, 1.35f, 0}, 0.029f, 0.029f, 6, kColBrass, kRoleMetal),
    bx({0, 1.44f, -0.1f}, {0.012f, 0.14f, 0.09f}, kColIron, kRoleMetal),
    bx({0, 1.43f, -0.19f}, {0.006f, 0.19f, 0.045f}, kColSteel, kRoleMetal),
    tb({0, 1.28f, -0.16f}, {0, 1.2f, -0.11f}, 0.016f, 0.004f, 4, kColSteel, kRoleMetal),
    tb({0, 1.46f, 0.02f}, {0, 1.38f, 0.18f}, 0.02f, 0.003f, 4, kColSteel, kRoleMetal),
    tb({0, 1.5f, 0}, {0, 1.92f, 0}, 0.024f, 0.0025f, 4, kColSteel, kRoleMetal),
};
// Built on the halberd's plan at hand-weapon length: iron plate and steel edge toward -z, spike
// toward +z, with the haft running up inside the iron socket to hide the join.
const Row kBoardingAxe[] = {
    el({0, -0.19f, 0}, {0.028f, 0.022f, 0.028f}, 4, 5, kColBrass, kRoleMetal),
    tb({0, -0.18f, 0}, {0, 0.78f, 0}, 0.021f, 0.019f, 6, Vec3{0.38f, 0.24f, 0.13f}, kRoleHaft),
    tb({0, -0.12f, 0}, {0, 0.14f, 0}, 0.024f, 0.024f, 6, Vec3{0.16f, 0.13f, 0.11f}, kRoleRope),
    tb({0, 0.62f, 0}, {0, 0.8f, 0}, 0.024f, 0.025f, 6, kColIron, kRoleMetal),
    bx({0, 0.7f, -0.09f}, {0.011f, 0.085f, 0.075f}, kColIron, kRoleMetal),
    bx({0, 0.67f, -0.17f}, {0.005f, 0.135f, 0.036f}, kColSteel, kRoleMetal),
    tb({0, 0.56f, -0.16f}, {0, 0.47f, -0.09f}, 0.016f, 0.004f, 4, kColSteel, kRoleMetal),
    tb({0, 0.72f, 0.02f}, {0, 0.68f, 0.14f}, 0.016f, 0.003f, 4, kColSteel, kRoleMetal),
    tb({0, 0.79f, 0}, {0, 0.84f, 0}, 0.016f, 0.004f, 4, kColSteel, kRoleMetal),
};
// The steel edge is 0.42 tall against 0.26 for the iron plate behind it, which gives the wide
// blade. They overlap by 0.033 in z; moving one without the other opens a gap.
const Row kDaneAxe[] = {
    el({0, -0.32f, 0}, {0.032f, 0.026f, 0.032f}, 4, 5, kColIron, kRoleMetal),
    tb({0, -0.3f, 0}, {0, 1.32f, 0}, 0.024f, 0.022f, 6, Vec3{0.5f, 0.36f, 0.21f}, kRoleHaft),
    tb({0, -0.22f, 0}, {0, 0.06f, 0}, 0.027f, 0.027f, 6, Vec3{0.26f, 0.16f, 0.1f}, kRoleLeather),
    tb({0, 0.4f, 0}, {0, 0.62f, 0}, 0.026f, 0.026f, 6, Vec3{0.26f, 0.16f, 0.1f}, kRoleLeather),
    tb({0, 1.1f, 0}, {0, 1.34f, 0}, 0.027f, 0.029f, 6, kColIron, kRoleMetal),
    bx({0, 1.2f, -0.11f}, {0.013f, 0.13f, 0.095f}, kColIron, kRoleMetal),
    bx({0, 1.18f, -0.22f}, {0.006f, 0.21f, 0.048f}, kColSteel, kRoleMetal),
    tb({0, 1.0f, -0.21f}, {0, 0.9f, -0.12f}, 0.018f, 0.004f, 4, kColSteel, kRoleMetal),
    tb({0, 1.33f, 0}, {0, 1.38f, 0}, 0.02f, 0.006f, 5, kColBrass, kRoleMetal),
};

// ---- Kind 23: the Jousting Lance ----
const Row kLanceButt[] = {
    el({0, -0.68f, 0}, {0.044f, 0.036f, 0.044f}, 5, 6, kColBrass, kRoleMetal),
    tb({0, -0.66f, 0}, {0, -0.36f, 0}, 0.038f, 0.068f, 7, Vec3{0.56f, 0.42f, 0.25f}, kRoleHaft),
    tb({0, -0.36f, 0}, {0, -0.14f, 0}, 0.068f, 0.03f, 7, kColCrimson, kRoleHaft),
    tb({0, -0.14f, 0}, {0, 0.08f, 0}, 0.025f, 0.026f, 6, Vec3{0.22f, 0.14f, 0.09f}, kRoleLeather),
    tb({0, 0.08f, 0}, {0, 0.11f, 0}, 0.142f, 0.148f, 8, kColBrass, kRoleMetal),
    tb({0, 0.1f, 0}, {0, 0.28f, 0}, 0.145f, 0.056f, 8, kColSteel, kRoleMetal),
};
// Starts at y = 2.4, slightly below the shaft's end at 2.42 and a little thicker than it, so the
// iron sleeve covers the join. Three brass prongs spread evenly round the steel point, and the
// last row is the cloth pennon.
const Row kLanceHead[] = {
    tb({0, 2.4f, 0}, {0, 2.54f, 0}, 0.026f, 0.032f, 6, kColIron, kRoleMetal),
    tb({0, 2.52f, 0}, {0.032f, 2.6f, 0}, 0.012f, 0.004f, 4, kColBrass, kRoleMetal),
    tb({0, 2.52f, 0}, {-0.016f, 2.6f, 0.027713f}, 0.012f, 0.004f, 4, kColBrass, kRoleMetal),
    tb({0, 2.52f, 0}, {-0.016f, 2.6f, -0.027713f}, 0.012f, 0.004f, 4, kColBrass, kRoleMetal),
    tb({0, 2.52f, 0}, {0, 2.72f, 0}, 0.024f, 0.003f, 5, kColSteel, kRoleMetal),
    bx({0, 2.36f, 0.09f}, {0.006f, 0.14f, 0.085f}, kColCrimson, kRoleCloth),
};

// Butt and head are tables, but the shaft between them is computed, because its bands need an
// alternating colour and a steady taper.
void lance(MeshBatch& b, const Transform& f, const Look& look) {
    emit_rows(b, f, kLanceButt, look);
    constexpr int kShaftSteps = 6;
    constexpr float kShaftFrom = 0.28f, kShaftTo = 2.42f;
    const float step = (kShaftTo - kShaftFrom) / static_cast<float>(kShaftSteps);
    for (int i = 0; i < kShaftSteps; ++i) {
        // Each band begins with the radius at which the one below ended. Six bands take it from
        // 0.054 down to 0.024, near the butt's 0.056 at one end and the head's 0.026 at the other.
        const float r0 = 0.054f - 0.00504f * static_cast<float>(i);
        // Bands are (2.42 - 0.28) / 6 = 0.357 long. Both ends are computed from the band index, so
        // neighbours meet at the same height; even bands are bone and odd ones crimson.
        tube(b, f, {0, kShaftFrom + step * static_cast<float>(i), 0}, {0, kShaftFrom + step * static_cast<float>(i + 1), 0},
             r0, r0 - 0.00504f, 7, look.colours[i % 2 == 0 ? kColBone : kColCrimson], look.materials[kRoleHaft]);
    }
    emit_rows(b, f, kLanceHead, look);
}

// ---- Kinds 13 and 14: the bows ----
struct Bow {
    // Measures of one bow. Length is from the middle to one limb tip; rest_depth is how far the
    // tips stand toward +z at rest, and depth_gain what a full draw adds. The nock's z while
    // drawing is nock_z0 plus nock_zgain times the draw.
    Vec3 limb, tip;
    float length, rest_depth, depth_gain, radius, tip_radius, full_draw, nock_z0, nock_zgain, arrow;
};
const Bow kShortbowLook{{0.52f, 0.34f, 0.18f}, {0.52f, 0.34f, 0.18f}, 0.58f, 0.18f, 0.16f, 0.016f, 0.007f, 0.38f,
                        0.19f, 0.19f, 0.76f};
// Against the shortbow it is longer, bends deeper and has pale limb ends. Its full_draw is also
// larger, so the same phase byte draws it less far.
const Bow kWarbowLook{{0.44f, 0.23f, 0.10f}, {0.78f, 0.68f, 0.46f}, 0.88f, 0.20f, 0.23f, 0.020f, 0.0085f, 0.85f,
                      0.18f, 0.22f, 0.92f};
// Applied only while drawing. It turns the wooden parts but not the string's middle or the arrow,
// which are given in the weapon's own frame.
const Quat kBowCant{0.0f, 0.0f, 0.207912f, 0.978148f};  // 24 degrees about z
const Vec3 kShaftWood{0.78f, 0.68f, 0.46f};
const Vec3 kFletch{0.76f, 0.74f, 0.69f};
const Vec3 kSteelPoint{0.66f, 0.70f, 0.76f};

// One flame: x is its sideways offset, y its rise, height its length along the trailing direction,
// width half its base, and phase its place in the flicker.
struct ArrowTongue {
    float x, y, height, width, phase;
};
// The first tongue is the tallest and sits in the middle; the others flank it. pitch_flames also
// gives index 0 a paler colour, so the main flame has to stay first.
constexpr std::array<ArrowTongue, 5> kArrowTongues = {{{0.0f, 0.072f, 0.255f, 0.022f, 0.0f},
                                             {-0.028f, 0.046f, 0.215f, 0.018f, 1.3f},
                                             {0.028f, 0.050f, 0.220f, 0.018f, 2.7f},
                                             {-0.016f, 0.096f, 0.185f, 0.016f, 4.1f},
                                             {0.018f, 0.090f, 0.192f, 0.016f, 5.2f}}};

// Flames of a burning pitch head at T, trailing back along -D.
void pitch_flames(MeshBatch& b, const Transform& f, const Vec3& T, const Vec3& D, uint8_t phase) {
    // Root and directions are taken into world space here because the triangles below go to the
    // batch without a frame. The root lies 0.048 behind T, within the pitch wad that bow draws
    // from 0.095 to 0.024 behind it.
    const Vec3 R0 = f.transform_point(T - D * 0.048f);
    const Vec3 B = normalize_or_zero(f.transform_vector(D * -1.0f));
    const Vec3 U = normalize_or_zero(f.transform_vector({0, 1, 0}));
    const Vec3 X = normalize_or_zero(f.transform_vector({1, 0, 0}));
    for (size_t i = 0; i < kArrowTongues.size(); ++i) {
        const ArrowTongue& t = kArrowTongues[i];
        // The flicker is driven by the phase byte, not by a clock: with a steady phase the flames
        // stand still. The tongue's own phase keeps the five from bending together.
        const float fl = sin_f(0.21f * static_cast<float>(phase) + 2.1f * t.phase);
        const Vec3 P0 = R0 + U * 0.008f + X * (0.45f * t.x) - B * 0.02f;
        // Alternating signs turn neighbouring tongues onto crossing planes, so the fire does not
        // vanish when seen edge on.
        const Vec3 v = normalize_or_zero(X * 0.65f + U * (i % 2 == 0 ? 0.75f : -0.75f));
        // The middle lies 46% of the way back and sways half as much as the tip. With the width
        // cut to 54% there, each tongue narrows along a bent line.
        const Vec3 M = P0 + X * (t.x + 0.006f * fl) + B * (0.46f * t.height) + U * (0.48f * t.y);
        const Vec3 tip = P0 + X * (1.3f * t.x + 0.012f * fl) + B * t.height + U * t.y;
        const Vec3 cb = i == 0 ? Vec3{1.0f, 0.96f, 0.72f} : Vec3{1.0f, 0.85f, 0.38f};
        const Vec3 cm = i == 0 ? Vec3{1.0f, 0.64f, 0.16f} : Vec3{0.98f, 0.46f, 0.09f};
        const Vec3 ct{0.9f, 0.22f, 0.03f};
        const Vec3 bl = P0 - v * t.width, br = P0 + v * t.width;
        const Vec3 ml = M - v * (0.54f * t.width), mr = M + v * (0.54f * t.width);
        // Base and middle form a four-cornered strip cut into two triangles, and the third runs
        // out to the tip, fading from pale through orange to red.
        push_glow_tri_both(b, bl, cb, br, cb, mr, cm);
        push_glow_tri_both(b, bl, cb, mr, cm, ml, cm);
        push_glow_tri_both(b, ml, cm, mr, cm, tip, ct);
    }
}

constexpr uint8_t kArrowBroadhead = 0, kArrowBodkin = 1;
constexpr uint8_t kArrowKinds = 3;
// One arrow is already on the string, so spares appear only when a second is left.
constexpr uint8_t kSpareArrowsFrom = 2;

// Draws the bow at rest or partly drawn. The limbs live in bf, which is canted during a draw,
// while string, spare arrows and nocked arrow use the weapon frame f; a new part has to pick the
// right one.
void bow(MeshBatch& b, const Transform& f, const Look& look, bool warbow, uint8_t phase, uint8_t style,
         uint8_t variant, uint8_t ammo_count) {
    const Bow& w = warbow ? kWarbowLook : kShortbowLook;
    const float metal = look.materials[kRoleMetal], haft = look.materials[kRoleHaft];
    // 1-3. Draw and cant.
    const bool drawing = (style & kBowDrawing) != 0;
    // The draw runs from 0 to 1 and then holds. The shortbow is full from phase 45 (45 / 255 * 2.2
    // = 0.388, above 0.38), the warbow only from phase 99. Without the drawing bit it is 0
    // whatever the phase.
    const float d = clampf((drawing ? static_cast<float>(phase) / 255.0f * 2.2f : 0.0f) / w.full_draw, 0.0f, 1.0f);
    const Transform bf = drawing ? f * Transform{{}, kBowCant} : f;
    // 4-5. Grip and limbs.
    const float F = w.radius;
    tube(b, bf, {0, -0.095f, 0}, {0, 0.095f, 0}, 1.08f * F, 1.08f * F, 6, {0.22f, 0.14f, 0.09f}, look.materials[kRoleLeather]);
    // Bending brings the tips closer together and farther back. For the warbow at full draw the
    // half span shrinks from 0.88 to 0.79 while the depth grows from 0.20 to 0.43.
    const float a = (1.0f - 0.1f * d) * w.length;
    const float e = w.rest_depth + w.depth_gain * d;
    for (const float s : {1.0f, -1.0f}) {
        // Upper and lower limb mirror each other through s. The depth rises slowly at first, 13%
        // at a third of the span and 48% at two thirds, so the curve gathers toward the tips.
        // Neighbouring tubes share their end radii.
        const Vec3 p0{0, s * 0.085f, 0}, p1{0, s * 0.34f * a, 0.13f * e}, p2{0, s * 0.68f * a, 0.48f * e}, p3{0, s * a, e};
        tube(b, bf, p0, p1, F, 0.86f * F, 6, w.limb, haft);
        tube(b, bf, p1, p2, 0.86f * F, 0.64f * F, 6, w.limb, haft);
        tube(b, bf, p2, p3, 0.64f * F, w.tip_radius, 5, w.tip, haft);
    }
    // 6. Nocks.
    for (const float s : {1.0f, -1.0f})
        tube(b, bf, {0, s * a, e}, {0, s * (a + 0.032f), e + 0.014f}, w.tip_radius, 0.0035f, 5, {0.15f, 0.13f, 0.11f},
             look.materials[kRoleBoneRole]);
    // 7. The string, in the weapon frame, to the nock point.
    const Vec3 N = drawing ? Vec3{0.114f, 0.016f, w.nock_z0 + w.nock_zgain * d} : Vec3{0.018f, 0.016f, w.rest_depth};
    // Both halves of the string meet at N, which is in the weapon frame. The tips belong to the
    // canted bow, so they are rotated by the cant before use; without that the string would leave
    // the nocks as soon as the draw begins.
    for (const float s : {1.0f, -1.0f}) {
        const Vec3 end{0, s * (a + 0.022f), e + 0.01f};
        tube(b, f, drawing ? kBowCant.rotate(end) : end, N, 0.0022f, 0.002f, 6, {0.76f, 0.74f, 0.69f},
             look.materials[kRoleRope]);
    }
    // 8. Spare arrows along the shortbow's grip.
    if (!warbow && ammo_count >= kSpareArrowsFrom) {
        // The pair lies either side of the grip, pointing along -z like the nocked arrow, each
        // with one fletching tube near its tail.
        for (const float x : {0.026f, -0.026f}) {
            tube(b, f, {x, 0, 0.2f}, {x, 0, -0.36f}, 0.0046f, 0.0042f, 6, kShaftWood, haft);
            tube(b, f, {x, 0, 0.18f}, {x, 0, 0.1f}, 0.0065f, 0.002f, 4, kFletch, kStringMaterial);
        }
    }
    // 9. The nocked arrow.
    if (!drawing && ammo_count == 0) return;
    // A resting bow without ammunition has already returned; a drawing one shows its arrow even at
    // a count of 0. While drawing, the direction leans very slightly toward -x and +y, with 0.022
    // and 0.036 set against more than 17 in z.
    const Vec3 D = drawing ? normalize_or_zero(Vec3{-0.022f, 0.036f, -17.32f - N.z}) : Vec3{0, 0, -1};
    // The tip follows from the nock, so pulling the string back carries the whole arrow with it.
    // Head, bindings and flames are all measured from T along D.
    const Vec3 T = N + D * w.arrow;
    tube(b, f, N, T, 0.0052f, 0.0046f, 6, kShaftWood, haft);
    struct Vane {
        Vec3 o, o2;
        float r;
    };
    // Start and end offsets of three vanes spaced round the shaft. Each starts clear of it near
    // the nock and slopes down to it toward the head.
    const Vane vanes[3] = {{{0, 0.0065f, 0}, {0, 0.002f, 0}, 0.0026f},
                           {{0.0058f, -0.0032f, 0}, {0.0018f, -0.001f, 0}, 0.0024f},
                           {{-0.0058f, -0.0032f, 0}, {-0.0018f, -0.001f, 0}, 0.0024f}};
    for (const Vane& v : vanes)
        tube(b, f, N + D * 0.045f + v.o, N + D * 0.145f + v.o2, v.r, 0.001f, 4, kFletch, kStringMaterial);
    // The remainder folds any variant into three heads: 0 broadhead, 1 bodkin, 2 pitch, and 3 is a
    // broadhead again.
    const uint8_t head = variant % kArrowKinds;
    const Vec3 steel = look.colours[kColSteel];
    if (head == kArrowBroadhead) {
        const Vec3 root = T - D * 0.03f, point = T + D * 0.066f;
        tube(b, f, root, point, 0.0088f, 0.0014f, 4, steel, metal);
        // Two side edges start 0.017 out from the root and run to the same point as the core,
        // which gives the flat, barbed outline.
        for (const float s : {1.0f, -1.0f})
            tube(b, f, root + Vec3{-s * 0.017f, -s * 0.002f, 0}, point, 0.004f, 0.0012f, 4, steel, metal);
    } else if (head == kArrowBodkin) {
        tube(b, f, T - D * 0.028f, T + D * 0.012f, 0.006f, 0.015f, 6, look.colours[kColIron], metal);
    } else {
        // The wad is bound by two rope rings of radius 0.0155, just above its own 0.0145, so they
        // show on its surface. The steel point begins exactly where the wad stops.
        tube(b, f, T - D * 0.095f, T - D * 0.024f, 0.012f, 0.0145f, 6, {0.13f, 0.10f, 0.08f}, look.materials[kRoleLeather]);
        tube(b, f, T - D * 0.074f, T - D * 0.064f, 0.0155f, 0.0155f, 6, {0.42f, 0.31f, 0.19f}, look.materials[kRoleRope]);
        tube(b, f, T - D * 0.044f, T - D * 0.034f, 0.0155f, 0.0155f, 6, {0.42f, 0.31f, 0.19f}, look.materials[kRoleRope]);
        tube(b, f, T - D * 0.024f, T + D * 0.056f, 0.011f, 0.0015f, 4, steel, metal);
        // Needs both the pitch head and the burning bit; on the other two heads the bit has no
        // effect.
        if ((style & kBowArrowBurning) != 0) pitch_flames(b, f, T, D, phase);
    }
}

// ---- Kind 15: the Balearic Bone-Sling ----
constexpr uint8_t kShotGlans = 0, kShotStone = 1, kShotClay = 2, kShotSkull = 3;
const Vec3 kSkullEyes{0.98f, 0.44f, 0.1f};
constexpr int kWhirlWedges = 8;

// Draws cords, pouch, shot and, while whirling, a ribbon of light. The cord length L sets the
// height of the pouch, and shot and ribbon are placed from it, so letting the sling out moves them
// together.
void sling(MeshBatch& b, const Transform& f, const Look& look, uint8_t style, uint8_t variant, uint8_t spin) {
    const float L = (style & kSlingLetOutBits) != 0 ? 0.58f : 0.46f;
    const float rope = look.materials[kRoleRope], leather = look.materials[kRoleLeather], metal = look.materials[kRoleMetal];
    b.add_local_ellipsoid(f, {0, 0, 0}, {0.018f, 0.014f, 0.018f}, look.colours[kColBone], 4, 5, look.materials[kRoleBoneRole]);
    const Vec3 cord{0.76f, 0.66f, 0.48f};
    tube(b, f, {-0.01f, 0, 0}, {-0.054f, L, 0}, 0.0046f, 0.0038f, 6, cord, rope);
    tube(b, f, {0.01f, 0, 0}, {0.054f, L, 0}, 0.0046f, 0.0038f, 6, cord, rope);
    const Vec3 left{-0.054f, L, 0}, right{0.054f, L, 0};
    // Two leather strips bow out to either side in z, and the lip after them closes the middle.
    // They start and end at the cords' far ends, so the pouch hangs from the cords at both sides.
    for (const float s : {1.0f, -1.0f}) {
        const Vec3 mid{0, L + 0.02f, s * 0.024f};
        tube(b, f, left, mid, 0.0065f, 0.0095f, 5, {0.36f, 0.21f, 0.11f}, leather);
        tube(b, f, mid, right, 0.0095f, 0.0065f, 5, {0.36f, 0.21f, 0.11f}, leather);
    }
    const Vec3 lip{0, L + 0.032f, 0};
    tube(b, f, left, lip, 0.0055f, 0.0085f, 4, {0.52f, 0.34f, 0.18f}, leather);
    tube(b, f, lip, right, 0.0085f, 0.0055f, 4, {0.52f, 0.34f, 0.18f}, leather);
    // The shot.
    const Vec3 centre{0, L + 0.016f, 0};
    // Only the two low bits name the shot, so a variant of 5 means stone.
    uint8_t shot = variant & 3u;
    // The skull shows only while spin carries its bit; otherwise the sling falls back to the lead
    // bullet and is not left empty.
    if (shot == kShotSkull && (spin & kSlingSkullSpin) == 0) shot = kShotGlans;
    if (shot == kShotGlans) {
        // Two cones placed base to base at the centre, 0.02 thick there and nearly pointed at
        // 0.044 to either side, make the spindle form.
        for (const float s : {1.0f, -1.0f})
            tube(b, f, centre, {s * 0.044f, L + 0.012f, 0}, 0.02f, 0.003f, 6, {0.64f, 0.68f, 0.75f}, metal);
    } else if (shot == kShotStone) {
        b.add_local_ellipsoid(f, centre, {0.036f, 0.03f, 0.036f}, {0.48f, 0.45f, 0.40f}, 4, 6, metal);
    } else if (shot == kShotClay) {
        b.add_local_ellipsoid(f, centre, {0.04f, 0.038f, 0.04f}, {0.72f, 0.36f, 0.18f}, 4, 6, leather);
    } else {
        // Placed 0.028 higher than the other shots' centre, so that the larger skull rests on the
        // pouch and does not sink through it.
        b.add_skull(f * Transform{{0, L + 0.044f, 0}, {}}, look.colours[kColBone], false, kSkullEyes);
    }
    // The whirl ribbon.
    if ((style & kSlingWhirlBits) == 0) return;
    const Vec3 c0 = (style & kSlingWhirlBright) != 0 ? Vec3{0.96f, 0.90f, 0.66f} : Vec3{0.76f, 0.82f, 0.92f};
    const Vec3 c1{0.16f, 0.19f, 0.26f};
    // The ribbon's radius equals the distance from the hand to the shot's centre, so it lies on
    // the arc the shot would sweep.
    const float u = L + 0.016f;
    struct Edge {
        Vec3 inner, outer, colour;
    };
    // Gives the ribbon's cross line at step k, already in world space. The angle starts beside +y
    // at 0.06 and runs toward +x to 1.58, about a quarter turn. The half width shrinks from 0.038
    // to 0.003, and squaring t keeps the colour bright near the shot before it falls off.
    auto edge = [&](int k) {
        const float t = static_cast<float>(k) / kWhirlWedges;
        float sa, ca;
        sincos_f(0.06f + 1.52f * t, sa, ca);
        const float w = 0.038f - 0.035f * t;
        return Edge{f.transform_point(Vec3{sa, ca, 0} * (u - w)), f.transform_point(Vec3{sa, ca, 0} * (u + w)),
                    c0 + (c1 - c0) * (t * t)};
    };
    Edge e0 = edge(0);
    // Each wedge reuses the last one's far edge as its near edge, so neighbours share exact
    // corners, and nine edges are computed for eight wedges.
    for (int j = 0; j < kWhirlWedges; ++j) {
        const Edge e1 = edge(j + 1);
        push_glow_tri_both(b, e0.inner, e0.colour, e0.outer, e0.colour, e1.outer, e1.colour);
        push_glow_tri_both(b, e0.inner, e0.colour, e1.outer, e1.colour, e1.inner, e1.colour);
        e0 = e1;
    }
}

// ---- Kind 20: the Morning-Star Flail ----
const Row kFlailHandle[] = {
    el({0, -0.19f, 0}, {0.03f, 0.026f, 0.03f}, 4, 6, kColBrass, kRoleMetal),
    tb({0, -0.18f, 0}, {0, 0.44f, 0}, 0.022f, 0.024f, 6, Vec3{0.34f, 0.22f, 0.13f}, kRoleHaft),
    tb({0, 0.36f, 0}, {0, 0.46f, 0}, 0.026f, 0.028f, 6, kColIron, kRoleMetal),
    el({0, 0.48f, 0}, {0.024f, 0.018f, 0.024f}, 4, 5, kColBrass, kRoleMetal),
};
// The six axis directions and four upward diagonals. The diagonals have length 0.58 * 1.732 =
// 1.005, close enough to 1 for their spikes to match the others.
constexpr std::array<Vec3, 10> kSpikeDirs = {{{0, 1, 0},
                                              {0, -1, 0},
                                              {1, 0, 0},
                                              {-1, 0, 0},
                                              {0, 0, 1},
                                              {0, 0, -1},
                                              {0.58f, 0.58f, -0.58f},
                                              {-0.58f, 0.58f, -0.58f},
                                              {0.58f, 0.58f, 0.58f},
                                              {-0.58f, 0.58f, 0.58f}}};
constexpr int kChainLinks = 5;
// Just above the brass cap centred at 0.48, so the first link leaves the top of the handle.
const Vec3 kChainStart{0, 0.49f, 0};

// One bit of the style word chooses between two fixed poses: ball thrown up beyond the handle, or
// hanging beside it. There is no motion in between.
void flail(MeshBatch& b, const Transform& f, const Look& look, uint16_t style_word) {
    emit_rows(b, f, kFlailHandle, look);
    const bool swung = (style_word & kStyleFlailSwung) != 0;
    // J is the ball's centre and K the point that bends the chain. K lies off the straight line
    // from handle to ball and is only approached, so moving it changes the curve without moving
    // either end.
    const Vec3 J = swung ? Vec3{0, 0.88f, -0.06f} : Vec3{0.08f, 0.30f, -0.26f};
    const Vec3 K = swung ? Vec3{0.04f, 0.69f, -0.05f} : Vec3{0.05f, 0.46f, -0.16f};
    const float metal = look.materials[kRoleMetal];
    Vec3 prev = kChainStart;
    for (int i = 1; i <= kChainLinks; ++i) {
        const float t = static_cast<float>(i) / kChainLinks;
        const float s = 1.0f - t;
        // A quadratic curve through the handle's end and J. At t = 0.2 the weights are 0.64, 0.32
        // and 0.04; at t = 1 only J is left, so the last link always ends inside the ball.
        const Vec3 p = kChainStart * (s * s) + K * (2.0f * s * t) + J * (t * t);
        tube(b, f, prev, p, 0.012f, 0.012f, 5, look.colours[i % 2 == 1 ? kColIron : kColSteel], metal);
        prev = p;
    }
    b.add_local_ellipsoid(f, J, {0.072f, 0.072f, 0.072f}, look.colours[kColIron], 6, 7, metal);
    // Spikes start 0.058 from the centre, inside the ball's radius of 0.072, which hides their
    // bases, and stand out to 0.128.
    for (const Vec3& u : kSpikeDirs) tube(b, f, J + u * 0.058f, J + u * 0.128f, 0.017f, 0.002f, 4, look.colours[kColSteel], metal);
    // A flat glowing smear beside the ball, shown only in the swung pose.
    if (swung)
        unlit_box(b, f, J + Vec3{0.1f, -0.04f, 0.06f}, {0.126285f, 0.126117f, 0.180836f, 0.967184f},
                 {0.11f, 0.022f, 0.055f}, {0.92f, 0.84f, 0.56f});
}

// ---- Kind 21: the Loose-Bone Club ----
constexpr uint8_t kClubAgeMask = 0x07, kClubShapeShift = 3, kClubShapeMask = 0x03;
// Shape 1 has no name and gets the plain case, long and thin. These values are read after the
// shift: a byte of 18 (binary 10010) holds age 2 in its low three bits and shape 2, the short
// bone, above them.
constexpr uint8_t kClubSkullOnStick = 3, kClubShortBone = 2, kClubThickBone = 0;

void club(MeshBatch& b, const Transform& f, const Look& look, uint8_t club_bone) {
    const uint8_t age = club_bone & kClubAgeMask;
    const uint8_t shape = (club_bone >> kClubShapeShift) & kClubShapeMask;
    // Only age 1 dulls the bone; the other ages keep the palette's colour. The dark band further
    // down appears for ages 1 and 2.
    const Vec3 c = age == 1 ? Vec3{0.72f, 0.66f, 0.56f} : look.colours[kColBone];
    const float m = look.materials[kRoleBoneRole];
    // Returns before the knobs and the dark band, so of the age only the duller colour shows on
    // the skull form.
    if (shape == kClubSkullOnStick) {
        tube(b, f, {0, -0.1f, 0}, {0, 0.3f, 0}, 0.022f, 0.028f, 5, c, m);
        b.add_skull(f * Transform{{0, 0.42f, 0}, {}}, c, false, kSkullEyes);
        return;
    }
    // Length and thickness are separate choices: shape 2 is shorter and thin, shape 0 is long and
    // thick. The two end knobs follow y1 and stay on the end of the shaft.
    const float y1 = shape == kClubShortBone ? 0.46f : 0.5f;
    const float r0 = shape == kClubThickBone ? 0.026f : 0.021f;
    b.add_local_ellipsoid(f, {0.015f, -0.1f, 0}, {0.038f, 0.032f, 0.034f}, c, 5, 6, m);
    tube(b, f, {0, -0.1f, 0}, {0, y1, 0}, 0.88f * r0, 1.2f * r0, 6, c, m);
    for (const float s : {1.0f, -1.0f}) b.add_local_ellipsoid(f, {s * 0.03f, y1 + 0.015f, 0}, {0.042f, 0.04f, 0.038f}, c, 5, 6, m);
    // A short, slanting tube slightly wider than most of the shaft reads as a dark band across the
    // bone.
    if (age == 1 || age == 2) tube(b, f, {-0.018f, 0.26f, 0}, {0.018f, 0.3f, 0}, 0.028f, 0.028f, 5, {0.24f, 0.18f, 0.14f}, m);
}

// ---- Kind 22: the Grappling Hook ----
void grappling_hook(MeshBatch& b, const Transform& f, const Look& look) {
    const Vec3 A{0.72f, 0.58f, 0.36f}, B{0.54f, 0.41f, 0.24f};
    const float rope = look.materials[kRoleRope], metal = look.materials[kRoleMetal];
    struct Coil {
        float R, h;
        Vec3 colour;
    };
    constexpr int kCoilSteps = 10;
    // Three loops of rope, each 0.018 wider and 0.018 higher than the last. The middle one is
    // darker, so the loops can be told apart.
    for (const Coil& c : {Coil{0.082f, -0.14f, A}, Coil{0.1f, -0.122f, B}, Coil{0.118f, -0.104f, A}}) {
        // A point on the loop after k tenths of a turn. Ten steps of 0.6283 come to 6.283, so the
        // last point falls back on the first and the ring closes. The sine of twice the angle
        // lifts the rope in two gentle waves per turn.
        auto at = [&](int k) {
            const float th = static_cast<float>(k) * 0.6283f;
            float s, co;
            sincos_f(th, s, co);
            return Vec3{c.R * co, c.h + 0.012f * sin_f(2.0f * th), c.R * s};
        };
        for (int k = 0; k < kCoilSteps; ++k) tube(b, f, at(k), at(k + 1), 0.014f, 0.014f, 5, c.colour, rope);
    }
    tube(b, f, {0, -0.1f, 0}, {0, 0.06f, 0}, 0.016f, 0.015f, 5, A, rope);
    b.add_local_ellipsoid(f, {0, 0.08f, 0}, {0.036f, 0.036f, 0.02f}, look.colours[kColBrass], 5, 7, metal);
    tube(b, f, {0, 0.09f, 0}, {0, 0.38f, 0}, 0.024f, 0.028f, 6, look.colours[kColIron], metal);
    tube(b, f, {0, 0.36f, 0}, {0, 0.45f, 0}, 0.026f, 0.006f, 5, look.colours[kColSteel], metal);
    // The outline of one prong in the xy plane: out from the shaft to x = 0.155, then down and
    // back in to y = 0.13, so that the points face the hand.
    const Vec3 pts[4] = {{0, 0.36f, 0}, {0.115f, 0.3f, 0}, {0.155f, 0.19f, 0}, {0.125f, 0.13f, 0}};
    for (int p = 0; p < 3; ++p) {
        // Turns the same outline about the shaft by 0, 120 and 240 degrees. Only these four points
        // need changing to reshape the three prongs alike.
        const Quat turn = Quat::from_axis_angle({0, 1, 0}, static_cast<float>(p) * (2.0f * kPi / 3.0f));
        const Vec3 q[4] = {turn.rotate(pts[0]), turn.rotate(pts[1]), turn.rotate(pts[2]), turn.rotate(pts[3])};
        tube(b, f, q[0], q[1], 0.02f, 0.017f, 5, look.colours[kColIron], metal);
        tube(b, f, q[1], q[2], 0.017f, 0.012f, 5, look.colours[kColSteel], metal);
        tube(b, f, q[2], q[3], 0.012f, 0.003f, 4, look.colours[kColSteel], metal);
    }
}

}  // namespace
}  // namespace weapon_parts

// The glow colour of an element, used for weapons here and for projectiles elsewhere. Any value
// other than the three named ones gets the violet, so an unexpected element still has a colour.
Vec3 martial_element_glow(ElementKind element) {
    constexpr ElementKind kEarth = 0, kWind = 1, kFire = 2;
    switch (element) {
        case kEarth: return {0.94f, 0.68f, 0.22f};
        case kWind: return {0.34f, 0.98f, 0.94f};
        case kFire: return {1.00f, 0.46f, 0.12f};
        default: return {0.82f, 0.36f, 1.00f};
    }
}

// Gathers the look and hands it to the builder of the kind. Most state bytes matter to a few
// weapons only: charge_count to the conduit rod, ammo_count to the bows, spin to the sling,
// club_bone to the bone club and attack to the Zweihander.
bool add_martial_weapon_mesh(MeshBatch& batch, const Transform& frame, WeaponKind kind, float sheen,
                             ElementKind element, uint8_t charge_count, uint8_t phase, float metal, float glow,
                             float bone, uint8_t style, uint8_t variant, uint8_t ammo_count, uint8_t spin,
                             uint16_t style_word, uint8_t club_bone, AttackKind attack, float rope, float haft,
                             float leather) {
    using namespace weapon_parts;
    (void)glow;  // every glowing piece here is unlit (material 1)
    const float s = sheen;
    // Values stand in the order of the Colour and Role enums. Sheen acts on steel and iron alone,
    // warming steel from (0.66, 0.70, 0.76) at 0 to (0.95, 0.90, 0.76) at 1. It is not clamped
    // here, so a value outside 0..1 carries straight into the colours.
    const Look look{{Vec3{0.66f + 0.29f * s, 0.70f + 0.20f * s, 0.76f},
                     Vec3{0.28f + 0.62f * s, 0.30f + 0.48f * s, 0.34f + 0.24f * s}, Vec3{0.72f, 0.54f, 0.22f},
                     Vec3{0.86f, 0.82f, 0.73f}, Vec3{0.58f, 0.14f, 0.12f}, Vec3{0.16f, 0.13f, 0.14f}, Vec3{}},
                    {metal, glow, bone, rope, haft, leather, kGlowMaterial, kStringMaterial, kClothMaterial}};
    const Vec3 E = martial_element_glow(element);
    switch (kind) {
        case kWeaponZweihander:
            // Without the half-sword bit the Zweihander is not drawn here, and the caller learns
            // this from the false result. With it, the attack decides which way up the sword is.
            if ((style_word & kStyleHalfSword) == 0) return false;
            if (is_zweihander_reversing(attack)) emit_rows(batch, frame, kHalfSwordReversed, look);
            else emit_rows(batch, frame, kHalfSwordHeld, look);
            return true;
        case kWeaponDuelistWand: wand(batch, frame, look, E); return true;
        case kWeaponConduitRod: conduit_rod(batch, frame, look, E, charge_count, phase); return true;
        case kWeaponNecroStaff: emit_rows(batch, frame, kStaff, look); return true;
        case kWeaponTourneyLongsword: emit_rows(batch, frame, kTourneyLongsword, look); return true;
        case kWeaponTourneyZweihander: emit_rows(batch, frame, kTourneyZweihander, look); return true;
        case kWeaponTourneyMaul: emit_rows(batch, frame, kTourneyMaul, look); return true;
        // Both bows share one builder; the flag picks their measures and also withholds the spare
        // arrows from the warbow.
        case kWeaponShortbow:
        case kWeaponWarbow: bow(batch, frame, look, kind == kWeaponWarbow, phase, style, variant, ammo_count); return true;
        case kWeaponBoneSling: sling(batch, frame, look, style, variant, spin); return true;
        case kWeaponWarSpear: emit_rows(batch, frame, kWarSpear, look); return true;
        case kWeaponHalberd: emit_rows(batch, frame, kHalberd, look); return true;
        case kWeaponBoardingAxe: emit_rows(batch, frame, kBoardingAxe, look); return true;
        case kWeaponDaneAxe: emit_rows(batch, frame, kDaneAxe, look); return true;
        case kWeaponFlail: flail(batch, frame, look, style_word); return true;
        case kWeaponBoneClub: club(batch, frame, look, club_bone); return true;
        case kWeaponGrapplingHook: grappling_hook(batch, frame, look); return true;
        case kWeaponJoustingLance: lance(batch, frame, look); return true;
        // Reached by kinds without a mesh here, before anything has gone into the batch, so the
        // caller can draw the weapon by other means without doubling it.
        default: return false;
    }
}

}  // namespace tw::vfx
