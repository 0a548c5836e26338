// The armour sculpt library: built once under concurrent first use, its
// lookups and their empty answers, the left-hand mirrors, the slot meshes
// for icons, and the sack and pavise sculpts.
#include "client/assets/armor_sculpt_library.h"
#include "client/assets/support/sculpt_library_counts.h"

#include "client/assets/armor_head_torso_sculpts.h"
#include "tests/client/assets/sculpt_digest.h"
#include "tests/support/same_bits.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <latch>
#include <thread>
#include <vector>

namespace tw::procgen {
namespace {

using testing::same_bits;

// First in this file so that, run alone or first, it races the first build.
TEST(ArmorSculptLibrary, BuiltOnceUnderConcurrentFirstUse) {
    // The latch count must equal the number of threads started, or the waiting threads would never
    // be released.
    constexpr int kThreads = 8;
    std::vector<const ArmorSculptLibrary*> seen(kThreads, nullptr);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own element, so no lock is needed; the joins below make
            // the writes visible before they are read.
            seen[static_cast<size_t>(i)] = &ArmorSculptLibrary::instance();
        });
    }
    for (std::thread& t : threads) t.join();
    for (const ArmorSculptLibrary* lib : seen) EXPECT_EQ(lib, seen[0]);
    EXPECT_EQ(&ArmorSculptLibrary::instance(), seen[0]);
    // Equal addresses alone would not reveal a second library that was built and then discarded;
    // the count does.
    EXPECT_EQ(armor_sculpt_library_constructions_for_test(), 1);
}

TEST(ArmorSculptLibrary, BoneArmorLookups) {
    const ArmorSculptLibrary& lib = ArmorSculptLibrary::instance();
    // Casts plain integers so the table can also name a bone outside the valid range, such as 12.
    const auto bone = [](int b) { return static_cast<BoneId>(b); };
    struct Case { const char* name; int bone; BoneArmorKind kind; bool battered; bool empty; };
    for (const Case& c : std::initializer_list<Case>{
             {"bare bone", 2, 0, false, true},
             {"kind past gothic", 2, 5, false, true},
             {"bone past the shin", 12, 1, false, true},
             {"bronze jaw", 3, 3, false, true},
             {"bronze jaw battered", 3, 3, true, true},
             {"linen jaw battered", 3, 1, true, true},
             {"iron jaw battered", 3, 2, true, true},
             {"gothic jaw battered", 3, 4, true, true},
             {"linen jaw", 3, 1, false, false},
             {"gothic bevor", 3, 4, false, false},
             {"bronze chest battered", 1, 3, true, false},
             {"left sabaton", 9, 4, false, false},
         }) {
        // Bound by reference because the checks below compare the mesh's address, not just its
        // contents.
        const ArmorSculptMesh& m = lib.bone_armor(bone(c.bone), c.kind, c.battered);
        EXPECT_EQ(m.verts.empty(), c.empty) << c.name;
        // Two kinds of empty answer are told apart. Arguments out of range must return the shared
        // kEmpty object itself, while a valid combination without geometry returns its own table
        // entry: the battered bronze jaw is meshes[2][3][1], since kinds count from 1 and the
        // table from 0.
        if (c.kind < 1 || c.kind > 4 || c.bone > 11) {
            EXPECT_EQ(&m, &ArmorSculptLibrary::kEmpty) << c.name;
        } else {
            EXPECT_EQ(&m, &lib.meshes[c.kind - 1][c.bone][c.battered ? 1 : 0]) << c.name;
        }
    }
    EXPECT_TRUE(ArmorSculptLibrary::kEmpty.verts.empty());
    // The empty box is inverted, so merging it with a real box by min and max leaves the real box
    // unchanged.
    EXPECT_EQ(ArmorSculptLibrary::kEmpty.bounds_min, (Vec3{1e9f, 1e9f, 1e9f}));
    // The library holds what the sculpt functions build.
    const ArmorSculptMesh chest = build_chest_sculpt(3, true);
    EXPECT_EQ(testing::sculpt_digest(lib.bone_armor(BoneId::Spine, 3, true)), testing::sculpt_digest(chest));
    // The battered bronze chest has one front disc fewer.
    EXPECT_EQ(lib.bone_armor(BoneId::Spine, 3, false).verts.size(), chest.verts.size() + 72);
}

// True when a is b reflected in the plane x = 0: x changes sign in both position and normal, while
// the other compared attributes stay equal.
bool mirrored(const ArmorSculptVert& a, const ArmorSculptVert& b) {
    return same_bits(a.pos.x, -b.pos.x) && same_bits(a.pos.y, b.pos.y) && same_bits(a.pos.z, b.pos.z) &&
           same_bits(a.normal.x, -b.normal.x) && same_bits(a.normal.y, b.normal.y) &&
           same_bits(a.normal.z, b.normal.z) && same_bits(a.ao, b.ao) && same_bits(a.color[0], b.color[0]) &&
           a.mat == b.mat && a.wind_flex == b.wind_flex;
}

TEST(ArmorSculptLibrary, LeftPiecesMirrorTheRight) {
    const ArmorSculptLibrary& lib = ArmorSculptLibrary::instance();
    // Columns index the library's bone dimension; in each pair the right bone is the left one plus
    // 2.
    constexpr int kPairs[4][2] = {{4, 6}, {5, 7}, {8, 10}, {9, 11}};  // left, right
    for (int kind = 0; kind < ArmorSculptLibrary::kKinds; ++kind) {
        for (int variant = 0; variant < ArmorSculptLibrary::kVariants; ++variant) {
            for (const auto& pair : kPairs) {
                const ArmorSculptMesh& left = lib.meshes[kind][pair[0]][variant];
                const ArmorSculptMesh& right = lib.meshes[kind][pair[1]][variant];
                // Without this an empty right piece would pass, because the triangle loop would
                // have nothing to compare.
                ASSERT_FALSE(right.verts.empty());
                // The loop runs to the right mesh's size but also indexes the left, so a mismatch
                // has to stop the test here.
                ASSERT_EQ(left.verts.size(), right.verts.size());
                // A reflection reverses the winding, so the second and third corners trade places
                // to keep faces pointing outward. At t = 3, left vertex 4 is checked against right
                // vertex 5 and left 5 against right 4.
                for (size_t t = 0; t < right.verts.size(); t += 3) {
                    // Corners (A, B, C) become (A', C', B').
                    ASSERT_TRUE(mirrored(left.verts[t], right.verts[t]) &&
                                mirrored(left.verts[t + 1], right.verts[t + 2]) &&
                                mirrored(left.verts[t + 2], right.verts[t + 1]))
                        << "kind " << kind + 1 << " bone " << pair[0] << " triangle " << t / 3;
                }
                // Negating x swaps the ends of the range: a right piece spanning 0.02 to 0.10
                // becomes a left piece spanning -0.10 to -0.02.
                EXPECT_EQ(left.bounds_min.x, -right.bounds_max.x);
                EXPECT_EQ(left.bounds_max.x, -right.bounds_min.x);
                EXPECT_EQ(left.bounds_min.y, right.bounds_min.y);
                EXPECT_EQ(left.crease_pairs, right.crease_pairs);
            }
        }
    }
    // A trailing partial triangle is dropped; an empty mesh stays empty.
    ArmorSculptMesh ragged = lib.bone_armor(BoneId::LowerArmR, 1, false);
    // Four vertices are one whole triangle and one stray corner, so three must remain after
    // mirroring.
    ragged.verts.resize(4);
    EXPECT_EQ(mirror_armor_mesh_x(ragged).verts.size(), 3u);
    // The inverted box survives reflection: the negated maximum of -1e9 is again the minimum of
    // 1e9, and the reverse.
    const ArmorSculptMesh none = mirror_armor_mesh_x(ArmorSculptLibrary::kEmpty);
    EXPECT_TRUE(none.verts.empty());
    EXPECT_EQ(none.bounds_max, (Vec3{-1e9f, -1e9f, -1e9f}));
}

TEST(ArmorSculptLibrary, StandaloneSlotMeshes) {
    const ArmorSculptLibrary& lib = ArmorSculptLibrary::instance();
    struct Case { const char* name; ArmorSlotId slot; BoneArmorKind kind; std::vector<int> bones; };
    // Each row lists the bones whose pieces make up the slot; an empty list means the slot or kind
    // yields no geometry.
    for (const Case& c : std::initializer_list<Case>{
             {"linen head", 0, 1, {2, 3}},
             {"bronze head: no jaw", 0, 3, {2}},
             {"gothic head", 0, 4, {2, 3}},
             {"iron chest", 1, 2, {1}},
             {"bronze shoulders", 2, 3, {4, 6}},
             {"gothic arms", 3, 4, {5, 7}},
             {"linen hips", 4, 1, {0, 8, 10}},
             {"iron legs", 5, 2, {9, 11}},
             {"slot past legs", 6, 1, {}},
             {"bare", 2, 0, {}},
             {"kind past gothic", 1, 5, {}},
         }) {
        const ArmorSculptMesh m = lib.build_standalone_slot_mesh(c.slot, c.kind);
        size_t verts = 0;
        uint64_t creases = 0;
        // A slot mesh must be the plain sum of its intact pieces, with nothing dropped or welded.
        // The linen head is a helmet of 408 vertices and a jaw guard of 72, so 480.
        for (const int b : c.bones) {
            const ArmorSculptMesh& piece = lib.bone_armor(static_cast<BoneId>(b), c.kind, false);
            verts += piece.verts.size();
            creases += piece.crease_pairs;
        }
        EXPECT_EQ(m.verts.size(), verts) << c.name;
        EXPECT_EQ(m.crease_pairs, creases) << c.name;
        if (c.bones.empty()) {
            EXPECT_EQ(m.bounds_min, (Vec3{1e9f, 1e9f, 1e9f})) << c.name;
            EXPECT_EQ(m.bounds_max, (Vec3{-1e9f, -1e9f, -1e9f})) << c.name;
        }
    }
    // Placement: the jaw guard 7.5 cm under the helmet and 1.5 cm forward;
    // the right shoulder turned a half turn about x at +12.5 cm.
    const ArmorSculptMesh head = lib.build_standalone_slot_mesh(0, 1);
    const ArmorSculptMesh& helmet = lib.bone_armor(BoneId::Skull, 1, false);
    const ArmorSculptMesh& jaw = lib.bone_armor(BoneId::Jaw, 1, false);
    EXPECT_EQ(head.verts[0].pos, helmet.verts[0].pos + Vec3(0.0f, 0.02f, 0.0f));
    // The jaw guard follows the whole helmet, so its first vertex sits at the helmet's vertex
    // count. This fixes the order of the pieces, which the sums above cannot see.
    const ArmorSculptVert& placed_jaw = head.verts[helmet.verts.size()];
    // The helmet is raised by 0.02 and the jaw lowered by 0.055, which makes the 0.075 gap;
    // forward is -z.
    EXPECT_EQ(placed_jaw.pos, jaw.verts[0].pos + Vec3(0.0f, -0.055f, -0.015f));
    const ArmorSculptMesh shoulders = lib.build_standalone_slot_mesh(2, 2);
    const ArmorSculptMesh& right = lib.bone_armor(BoneId::UpperArmR, 2, false);
    // The right shoulder is appended last, so its first vertex is found by counting back from the
    // end. The iron pieces have 216 vertices each, which gives index 216 of 432.
    const ArmorSculptVert& r0 = shoulders.verts[shoulders.verts.size() - right.verts.size()];
    // A half turn about x keeps x and negates y and z; the offset is added after the turn.
    EXPECT_EQ(r0.pos, (Vec3{0.125f + right.verts[0].pos.x, -right.verts[0].pos.y, -right.verts[0].pos.z}));
    // Normals take the rotation but not the offset, so they must keep unit length.
    EXPECT_NEAR(length(r0.normal), 1.0f, 1e-5f);
    EXPECT_NEAR(r0.normal.y, -right.verts[0].normal.y, 1e-6f);
    // The turn leaves x alone, so the right end of the box moves only by the offset.
    EXPECT_NEAR(shoulders.bounds_max.x, 0.125f + right.bounds_max.x, 1e-6f);
}

TEST(ArmorSculptLibrary, SackAndPavise) {
    const ArmorSculptLibrary& lib = ArmorSculptLibrary::instance();
    // mesh refers to the library's stored sculpt, while fresh is a new build to compare it with.
    struct Case { const char* name; const ArmorSculptMesh& mesh; ArmorSculptMesh fresh; size_t verts; uint64_t golden; };
    // Sack: two caps and six lofts of 16, two rope bands of 12, three slabs.
    // Pavise: three lofts and two caps of 7, one boss slab.
    for (const Case& c : std::initializer_list<Case>{
             {"sack", lib.cinched_burlap_sack, build_cinched_burlap_sack_sculpt(), 3 * (32 + 192 + 48 + 72), 0xf153b39997fa0a73ull},
             {"pavise", lib.tower_pavise, build_tower_pavise_sculpt(), 3 * (42 + 14 + 24), 0x7e1064d88e269974ull},
         }) {
        // The table counts triangles and multiplies by three: the sack has 344, or 1032 vertices,
        // and the pavise 80, or 240. A loft spends two triangles per segment and a cap one, so the
        // sack's six lofts of 16 give 192.
        EXPECT_EQ(c.mesh.verts.size(), c.verts) << c.name;
        // This ties the stored mesh to its builder; the golden below catches a change in the
        // builder itself, which would alter both digests alike.
        EXPECT_EQ(testing::sculpt_digest(c.mesh), testing::sculpt_digest(c.fresh)) << c.name;
        EXPECT_EQ(testing::sculpt_digest(c.mesh), c.golden)
            << c.name << " 0x" << std::hex << testing::sculpt_digest(c.mesh);
    }
    // Everything in the sack is soft and rigid; the pavise mixes steel and wood.
    for (const ArmorSculptVert& v : lib.cinched_burlap_sack.verts) {
        // An assertion that stops at the first bad vertex, so one wrong material does not produce
        // a thousand failures.
        ASSERT_EQ(v.mat, ArmorSculptMat::Soft);
        ASSERT_EQ(v.wind_flex, 0);
    }
    // The shield is 0.99 tall and not quite centred on its origin, its middle lying at y -0.005.
    EXPECT_NEAR(lib.tower_pavise.bounds_min.y, -0.5f, 1e-6f);
    EXPECT_NEAR(lib.tower_pavise.bounds_max.y, 0.49f, 1e-6f);
}

}  // namespace
}  // namespace tw::procgen
