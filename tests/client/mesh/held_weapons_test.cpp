/*
 * Builds held weapons into fresh mesh batches and checks the vertices that come out. The weapon()
 * helper fixes the arguments these tests don't vary, so a case states just kind, element, sheen
 * and style word. Kits have to be allowed on the batch before the weapon is added. The checks then
 * read the vertex list by position, relying on the order in which parts are appended: the glow box
 * last, the haft or grip first. Exact counts, colours and one digest over many kinds pin the
 * output, so a reordered or added part shows up here.
 */
#include "client/mesh/characters/held_weapons.h"

#include "shared/protocol/combatant_fields.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr ElementKind kEarth = 0, kWind = 1, kFire = 2, kAether = 3;
constexpr Vec3 kCenserGlow{0.32f, 0.96f, 0.84f};

// Sheen comes before element in add_weapon, the reverse of this helper's order, and both are plain
// numbers, so a swap could compile unnoticed.
void weapon(MeshBatch& b, WeaponKind kind, ElementKind element, float sheen = 0.0f, uint16_t style_word = 0) {
    b.add_weapon(mesh_test::test_frame(), kind, sheen, element, 0, 0, 0, 0, 0, 0, style_word, 0, AttackKind::None);
}

// The mean local position of the last box appended.
Vec3 last_box_centre(const MeshBatch& b) {
    // The batch must hold at least one box. With fewer vertices the unsigned start index would
    // wrap past the end, the loop would be skipped and the result would be the origin. Each face
    // repeats the two opposite corners of its diagonal, so the plain mean still lands on the box's
    // centre.
    Vec3 sum{};
    for (size_t v = b.vertices.size() - mesh_test::kBoxVerts; v < b.vertices.size(); ++v)
        sum = sum + mesh_test::local_of(b.vertices[v]);
    return sum / static_cast<float>(mesh_test::kBoxVerts);
}

TEST(HeldWeapons, PrimitiveAndKitFormsPerKind) {
    // Capped tubes give 4 triangles a segment, ellipsoids 2 a facet, boxes 12.
    struct Case {
        // Triangles are summed part by part and tripled for the vertex count: the arming sword's
        // 24 + 48 + 20 + 16 + 16 = 124 gives 372 vertices. With kits allowed, the censer and the
        // staff shrink to the test kit's single triangle plus the 12 of the glow box, 39 vertices,
        // while the sword keeps its full count.
        const char* name;
        WeaponKind kind;
        bool kits;
        size_t triangles;
    } const cases[] = {
        {"arming sword", kWeaponArmingSword, false, 24 + 48 + 20 + 16 + 16},
        {"arming sword ignores kits", kWeaponArmingSword, true, 24 + 48 + 20 + 16 + 16},
        {"zweihander", kWeaponZweihander, false, 24 + 48 + 20 + 16 + 16 + 16},
        {"crypt maul", kWeaponCryptMaul, false, 24 + 12 + 20},
        {"ossuary dagger", kWeaponOssuaryDagger, false, 20 + 16 + 16},
        {"flanged mace", kWeaponFlangedMace, false, 20 + 12 + 12},
        {"soul-censer", kWeaponSoulCenser, false, 20 + 16 + 48 + 12},
        {"soul-censer kit and glow", kWeaponSoulCenser, true, 1 + 12},
        {"great-staff", kWeaponElementalGreatStaff, false, 48 + 28 + 24 + 24 + 4 * 20 + 12},
        {"great-staff kit and orb", kWeaponElementalGreatStaff, true, 1 + 12},
        {"kind 24 is the staff", kNoWeapon, false, 48 + 28 + 24 + 24 + 4 * 20 + 12},
        {"kind 255 is the staff", 255, true, 1 + 12},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        if (c.kits) mesh_test::allow_all_kits(b);
        weapon(b, c.kind, kFire);
        EXPECT_EQ(b.vertices.size(), 3 * c.triangles) << c.name;
    }
}

TEST(HeldWeapons, HalfSwordZweihanderIsTheMartialBuildersOwn) {
    MeshBatch plain, half;
    weapon(plain, kWeaponZweihander, kFire);
    weapon(half, kWeaponZweihander, kFire, 0.0f, cf::kStanceHalfSword);
    // Pins just that the stance word changes the vertex count and still yields a mesh; the exact
    // half-sword shape is left open here.
    EXPECT_NE(half.vertices.size(), plain.vertices.size());
    EXPECT_FALSE(half.vertices.empty());
}

TEST(HeldWeapons, GlowSitsByFormAndOnlyTheOrbFollowsTheElement) {
    struct Case {
        const char* name;
        WeaponKind kind;
        bool kits;
        ElementKind element;
        Vec3 centre;
        Vec3 colour;
    } const cases[] = {
        {"censer", kWeaponSoulCenser, false, kEarth, {0.0f, 0.86f, -0.08f}, kCenserGlow},
        {"censer kit", kWeaponSoulCenser, true, kAether, {0.0f, 0.76f, -0.14f}, kCenserGlow},
        {"staff earth", kWeaponElementalGreatStaff, false, kEarth, {0.0f, 1.34f, 0.0f}, {0.92f, 0.66f, 0.22f}},
        {"staff wind kit", kWeaponElementalGreatStaff, true, kWind, {0.0f, 1.36f, 0.0f}, {0.32f, 0.96f, 0.92f}},
        {"staff fire", kWeaponElementalGreatStaff, false, kFire, {0.0f, 1.34f, 0.0f}, {1.0f, 0.44f, 0.12f}},
        {"staff aether", kWeaponElementalGreatStaff, false, kAether, {0.0f, 1.34f, 0.0f}, {0.78f, 0.36f, 1.0f}},
        {"staff element 9 burns", kWeaponElementalGreatStaff, false, 9, {0.0f, 1.34f, 0.0f}, {1.0f, 0.44f, 0.12f}},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        if (c.kits) mesh_test::allow_all_kits(b);
        weapon(b, c.kind, c.element);
        // Works because the glow box is the last part appended, with a kit or without.
        const Vec3 at = last_box_centre(b);
        EXPECT_NEAR(length(at - c.centre), 0.0f, 1e-5f) << c.name;
        const GpuVertex& g = b.vertices.back();
        EXPECT_EQ(mesh_test::colour_of(g), c.colour) << c.name;
        EXPECT_EQ(mesh_test::normal_of(g), Vec3{}) << c.name;
        EXPECT_EQ(g.col[3], kGlowMaterial) << c.name;
    }
}

TEST(HeldWeapons, SheenGildsSteelAndIron) {
    MeshBatch plain, gilt;
    weapon(plain, kWeaponCryptMaul, kFire, 0.0f);
    weapon(gilt, kWeaponCryptMaul, kFire, 1.0f);
    // Haft (24 triangles), head box, top spike.
    const size_t head = 3 * 24, spike = head + mesh_test::kBoxVerts;
    EXPECT_EQ(mesh_test::colour_of(plain.vertices[head]), (Vec3{0.30f, 0.31f, 0.35f}));
    // The comparison is exact, so the expected colours stay written as base plus full-sheen gain:
    // 0.30f + 0.58f need not equal the literal 0.88f in its last bit. The head starts at vertex
    // 72, after the haft's 24 triangles.
    EXPECT_EQ(mesh_test::colour_of(gilt.vertices[head]), (Vec3{0.30f + 0.58f, 0.31f + 0.45f, 0.35f + 0.21f}));
    EXPECT_EQ(mesh_test::colour_of(gilt.vertices[spike]), (Vec3{0.62f + 0.30f, 0.65f + 0.23f, 0.70f + 0.04f}));
    EXPECT_EQ(mesh_test::colour_of(gilt.vertices[0]), mesh_test::colour_of(plain.vertices[0]));  // wood stays
}

TEST(HeldWeapons, ObjectFrameRestoredOnEveryBranch) {
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    for (bool kits : {false, true})
        for (WeaponKind kind : {kWeaponArmingSword, kWeaponZweihander, kWeaponSoulCenser, kWeaponDuelistWand, kNoWeapon})
            for (uint16_t style : {uint16_t{0}, cf::kStanceHalfSword}) {
                MeshBatch b;
                if (kits) mesh_test::allow_all_kits(b);
                // An outer frame is already active, as when a weapon is drawn inside another
                // object. The builder may set its own frame meanwhile but has to put this one
                // back, or whatever is drawn next would sit in the weapon's frame.
                b.object_frame_active = 1;
                b.object_frame = outer;
                weapon(b, kind, kFire, 0.0f, style);
                EXPECT_EQ(b.object_frame_active, 1);
                EXPECT_EQ(b.object_frame, outer) << int(kind);
            }
    // The weapon's own local positions: the sword's grip runs along its +y.
    MeshBatch b;
    weapon(b, kWeaponArmingSword, kFire);
    // The first 24 triangles, 72 vertices, must not rise above local y = 0, with 1e-5 allowed for
    // rounding.
    for (size_t v = 0; v < 3 * 24; ++v) EXPECT_LE(mesh_test::local_of(b.vertices[v]).y, 1e-5f) << v;
}

TEST(HeldWeapons, GoldenVertexBytes) {
    MeshBatch b;
    // All kinds go into one batch in rising order, so a change to any one of them changes the
    // digest. The low two bits of the kind pick both element and sheen: a kind ending in binary 11
    // is drawn as aether at 0.75.
    for (WeaponKind kind = kWeaponArmingSword; kind <= kWeaponElementalGreatStaff; ++kind)
        weapon(b, kind, kind & 3, 0.25f * static_cast<float>(kind & 3));
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0xac8338956819f5e4ull) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
