/*
 * Builds held off-hand items into fresh vertex batches and checks the triangle counts, colours,
 * placement and frame state that result. The vertices are unindexed, three to a triangle, so the
 * tests find a piece by its place in the output: a shield's board at the front, a glowing part at
 * the back. Reordering an item's pieces therefore breaks these checks even if the item looks the
 * same.
 */
#include "client/mesh/characters/offhand_items.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr Vec3 kSoulFlame{0.24f, 0.88f, 0.72f};

TEST(OffhandItems, PrimitiveAndKitFormsPerKind) {
    // Capped tubes give 4 triangles a segment, ellipsoids 2 a facet, boxes 12.
    constexpr size_t kLantern = 2 * 20 + 32 + 32 + 6 * 20 + 12;
    struct Case {
        const char* name;
        OffhandKind kind;
        bool kits;
        // A kit piece counts as one triangle here. The grimoire with kits is 1 + 12 because its
        // sigil is still built as a box, while the lantern comes to 40 + 32 + 32 + 120 + 12 = 236
        // either way.
        size_t triangles;
    } const cases[] = {
        {"empty", kNoOffhand, true, 0},
        {"round shield", kOffhandRoundShield, false, 48 + 48 + 64},
        {"round shield kit", kOffhandRoundShield, true, 1},
        {"kite shield", kOffhandKiteShield, false, 36},
        {"kite shield kit", kOffhandKiteShield, true, 1},
        {"grimoire", kOffhandElementalGrimoire, false, 36 + 24 + 48 + 12},
        {"grimoire kit and sigil", kOffhandElementalGrimoire, true, 1 + 12},
        {"lantern", kOffhandSoulLantern, false, kLantern},
        {"lantern has no kit", kOffhandSoulLantern, true, kLantern},
        {"kind 5", 5, false, 0},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        if (c.kits) mesh_test::allow_all_kits(b);
        b.add_offhand(mesh_test::test_frame(), c.kind, 2);
        EXPECT_EQ(b.vertices.size(), 3 * c.triangles) << c.name;
    }
}

TEST(OffhandItems, OnlyTheSigilFollowsTheElement) {
    struct Case {
        const char* name;
        OffhandKind kind;
        bool kits;
        // Element 7 lies outside the four colours listed and takes the fire colour.
        ElementKind element;
        Vec3 colour;
    } const cases[] = {
        {"sigil earth", kOffhandElementalGrimoire, false, 0, {0.92f, 0.68f, 0.22f}},
        {"sigil wind kit", kOffhandElementalGrimoire, true, 1, {0.32f, 0.96f, 0.92f}},
        {"sigil fire", kOffhandElementalGrimoire, false, 2, {1.0f, 0.45f, 0.15f}},
        {"sigil aether", kOffhandElementalGrimoire, false, 3, {0.80f, 0.36f, 1.0f}},
        {"sigil element 7 burns", kOffhandElementalGrimoire, false, 7, {1.0f, 0.45f, 0.15f}},
        {"lantern earth", kOffhandSoulLantern, false, 0, kSoulFlame},
        {"lantern aether", kOffhandSoulLantern, false, 3, kSoulFlame},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        if (c.kits) mesh_test::allow_all_kits(b);
        b.add_offhand(mesh_test::test_frame(), c.kind, c.element);
        const GpuVertex& g = b.vertices.back();
        EXPECT_EQ(mesh_test::colour_of(g), c.colour) << c.name;
        // A glowing vertex carries a zero normal, with its material code in the colour's fourth
        // component.
        EXPECT_EQ(mesh_test::normal_of(g), Vec3{}) << c.name;
        EXPECT_EQ(g.col[3], kGlowMaterial) << c.name;
    }
}

TEST(OffhandItems, RoundShieldDiscsFaceAlongZ) {
    MeshBatch b;
    b.add_offhand(Transform{}, kOffhandRoundShield, 2);
    // The wooden board's 0.048 m thickness lies along z, its 0.39 m radius across x and y.
    float zlo = 1e9f, zhi = -1e9f, ylo = 1e9f, yhi = -1e9f;
    for (size_t v = 0; v < 3 * 48; ++v) {
        zlo = std::min(zlo, b.vertices[v].pos[2]);
        zhi = std::max(zhi, b.vertices[v].pos[2]);
        ylo = std::min(ylo, b.vertices[v].pos[1]);
        yhi = std::max(yhi, b.vertices[v].pos[1]);
    }
    EXPECT_NEAR(zhi - zlo, 0.048f, 1e-5f);
    // The bound is looser than the full 0.78 m because a segmented rim need not have corners
    // exactly on the y axis. A disc lying along y would measure only 0.048 m.
    EXPECT_GT(yhi - ylo, 0.7f);
}

TEST(OffhandItems, ObjectFrameUntouchedByKindZeroAndRestoredByTheRest) {
    // Differs from a default frame, so resetting the frame instead of restoring it would fail.
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    for (bool kits : {false, true})
        for (OffhandKind kind = 0; kind <= 6; ++kind) {
            MeshBatch b;
            if (kits) mesh_test::allow_all_kits(b);
            b.object_frame = outer;
            b.add_offhand(mesh_test::test_frame(), kind, 2);
            EXPECT_EQ(b.object_frame_active, 0) << int(kind);
            EXPECT_EQ(b.object_frame, outer) << int(kind);
        }
    // The kite shield's board sits at (0, 0.06, 0) of the item frame.
    MeshBatch b;
    b.add_offhand(mesh_test::test_frame(), kOffhandKiteShield, 2);
    Vec3 sum{};
    // Averaging a box's triangle corners gives its centre, since each face's doubled corners lie
    // opposite each other.
    for (size_t v = 0; v < mesh_test::kBoxVerts; ++v) sum = sum + mesh_test::local_of(b.vertices[v]);
    EXPECT_NEAR(length(sum / static_cast<float>(mesh_test::kBoxVerts) - Vec3{0.0f, 0.06f, 0.0f}), 0.0f, 1e-5f);
}

TEST(OffhandItems, GoldenVertexBytes) {
    MeshBatch b;
    // All kinds share one batch, so the digest also depends on their order.
    for (OffhandKind kind = kOffhandRoundShield; kind <= kOffhandSoulLantern; ++kind)
        b.add_offhand(mesh_test::test_frame(), kind, kind & 3);
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0xddd0161728cc80e9ull) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
