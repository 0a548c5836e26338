/*
 * Checks the bone shape builders one at a time, each drawn into an empty batch. `shape_cases`
 * pairs a builder call with its expected vertex count, while other tests look at colours and
 * material values at known offsets and compare digests of the vertices. The counts and offsets
 * depend on how many segments a shape has and on the order in which its pieces are added.
 */
#include "client/mesh/characters/skeleton_bone_shapes.h"

#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace tw {
namespace {

using ShapeEmit = std::function<void(MeshBatch&)>;
constexpr Vec3 kBoneColour{0.83f, 0.87f, 0.93f};
constexpr Vec3 kEyeColour{0.98f, 0.44f, 0.10f};
constexpr Vec3 kUpperArmHalf{0.052f, 0.165f, 0.052f};

struct ShapeCase {
    const char* name;
    ShapeEmit emit;
    size_t vertices;
};

// Ellipsoids are rings x segments x 6 vertices, capped tubes 12 a segment,
// boxes 36.
std::vector<ShapeCase> shape_cases(const Transform& f) {
    // The lambdas capture by value because they are called after this function has returned; `[=]`
    // copies the transform behind `f`, not the reference.
    std::vector<ShapeCase> c = {
        {"skull", [=](MeshBatch& b) { b.add_skull(f, kBoneColour, false, kEyeColour); }, 2352},
        {"skull with glowing eyes", [=](MeshBatch& b) { b.add_skull(f, kBoneColour, true, kEyeColour); }, 2352 + 72},
        {"jaw", [=](MeshBatch& b) { b.add_jaw(f, kBoneColour); }, 1020},
        {"ribcage", [=](MeshBatch& b) { b.add_ribcage(f, kBoneColour); }, 2532},
        {"pelvis", [=](MeshBatch& b) { b.add_pelvis(f, kBoneColour); }, 756},
    };
    // Limbs by bone id: upper arms, forearms, thighs; everything else is a shin.
    constexpr size_t kLimb[kBoneCount] = {192, 192, 192, 192, 504, 156, 504, 156, 648, 192, 648, 192};
    // Runs over ids that are not limbs as well: 0 to 3 fall through to the shin shape and its 192
    // vertices.
    for (int id = 0; id < kBoneCount; ++id)
        c.push_back({"limb", [=](MeshBatch& b) { b.add_anatomical_limb(f, static_cast<BoneId>(id), kUpperArmHalf, kBoneColour); },
                     kLimb[id]});
    // A limb of no length: shafts shorter than 1e-5 vanish, knobs, hand and
    // the short side tubes stay.
    constexpr struct { BoneId bone; size_t vertices; } kFlat[] = {
        {BoneId::UpperArmR, 432}, {BoneId::LowerArmR, 156}, {BoneId::UpperLegL, 576}, {BoneId::LowerLegL, 120}};
    // Against the full-length limbs, the upper arm drops from 504 to 432, the thigh from 648 to
    // 576 and the shin from 192 to 120. That is 72 each, one capped tube of six segments; the
    // forearm keeps its 156.
    for (const auto& z : kFlat)
        c.push_back({"flat limb", [=](MeshBatch& b) { b.add_anatomical_limb(f, z.bone, {0.05f, 0.0f, 0.05f}, kBoneColour); },
                     z.vertices});
    return c;
}

TEST(SkeletonBoneShapes, VertexCountsPerBone) {
    for (const ShapeCase& c : shape_cases(mesh_test::test_frame())) {
        MeshBatch b;
        c.emit(b);
        EXPECT_EQ(b.vertices.size(), c.vertices) << c.name;
    }
}

TEST(SkeletonBoneShapes, BonesAreBoneMaterialAndOnlyTheEyesGlow) {
    MeshBatch b;
    b.add_skull(mesh_test::test_frame(), kBoneColour, true, kEyeColour);
    size_t glowing = 0;
    for (const GpuVertex& v : b.vertices) {
        // The sign of the fourth colour value separates the two materials: positive glows,
        // negative is shaded bone.
        if (v.col[3] > 0.0f) {
            ++glowing;
            EXPECT_EQ(v.col[3], 1.0f);
            EXPECT_EQ(mesh_test::normal_of(v), Vec3{});
            EXPECT_EQ(mesh_test::colour_of(v), kEyeColour);
        } else {
            EXPECT_LT(v.col[3], 0.0f);
            EXPECT_GT(v.col[3], -1.0f);  // pure shading, never a wet level
        }
    }
    EXPECT_EQ(glowing, 72u);
}

TEST(SkeletonBoneShapes, TeethAndCavitiesDeriveFromTheBoneColour) {
    MeshBatch b;
    b.add_jaw(Transform{}, kBoneColour);
    const Vec3 teeth = tooth_colour(kBoneColour);
    // Worked through, this is 0.83 + 0.13 x 0.65 = 0.9145, 65 percent of the way from the bone
    // colour to 0.96.
    EXPECT_NEAR(teeth.x, 0.83f + (0.96f - 0.83f) * 0.65f, 1e-6f);
    // The five lower teeth close the jaw's list.
    for (size_t v = b.vertices.size() - 300; v < b.vertices.size(); ++v) {
        EXPECT_EQ(mesh_test::colour_of(b.vertices[v]), teeth);
        EXPECT_EQ(b.vertices[v].col[3], -0.93f);
    }
    MeshBatch s;
    s.add_skull(Transform{}, kBoneColour, false, kEyeColour);
    // The left eye socket follows the face, brows, cheekbone and jaw rim.
    const size_t socket = 504 + 300 + 144 + 72 + 60;
    // The socket starts at vertex 1080. Its colour is the bone's at 16 percent, about (0.133,
    // 0.139, 0.149), so a change of bone colour carries into the cavities.
    EXPECT_EQ(mesh_test::colour_of(s.vertices[socket]), kBoneColour * 0.16f);
    EXPECT_EQ(s.vertices[socket].col[3], -0.24f);
}

TEST(SkeletonBoneShapes, GoldenVertexBytes) {
    const Transform f = mesh_test::test_frame();
    const struct {
        const char* name;
        ShapeEmit emit;
        uint64_t digest;
    } kCases[] = {
        {"skull", [&](MeshBatch& b) { b.add_skull(f, kBoneColour, true, kEyeColour); }, 0xab4330eb8b0e611bull},
        {"jaw", [&](MeshBatch& b) { b.add_jaw(f, kBoneColour); }, 0x9e7fc2b56c7caf6dull},
        {"ribcage", [&](MeshBatch& b) { b.add_ribcage(f, kBoneColour); }, 0xe0119539af510bc2ull},
        {"pelvis", [&](MeshBatch& b) { b.add_pelvis(f, kBoneColour); }, 0x78a07d4eb25b59b4ull},
        {"limbs", [&](MeshBatch& b) {
             for (int id = 0; id < kBoneCount; ++id) b.add_anatomical_limb(f, static_cast<BoneId>(id), kUpperArmHalf, kBoneColour);
         }, 0x5602a69f035e41b5ull},
    };
    for (const auto& c : kCases) {
        MeshBatch b;
        b.object_frame_active = 1;
        // The inverse of the drawing frame takes world positions back into the shape's own space,
        // so the local positions are exercised with a real frame and not the identity.
        b.object_frame = f.inverse();
        c.emit(b);
        const uint64_t got = mesh_test::vertex_digest(b.vertices);
        // The limbs case folds twelve calls into one digest, so a mismatch there does not say
        // which bone changed; the per-bone counts above can narrow it down.
        EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got;
    }
}

}  // namespace
}  // namespace tw
