#include "client/assets/pet_sculpt_library.h"
#include "client/assets/support/sculpt_library_counts.h"

#include "client/assets/sculpt_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <latch>
#include <thread>
#include <vector>

namespace tw::procgen {
namespace {

using detail_armor::RawTri;
using detail_armor::SculptBuilder;
using detail_pet::add_lofted_body;
using detail_pet::add_tapered_prism;
using detail_pet::TubeStop;

constexpr PetSculptPose kPoses[kPetSculptPoseCount] = {PetSculptPose::Standing, PetSculptPose::Curled,
                                                       PetSculptPose::Arched};

uint64_t digest(const ArmorSculptMesh& m) { return tw::testing::sculpt_digest(m); }

bool has_vertex_at(const ArmorSculptMesh& m, const Vec3& p) {
    for (const ArmorSculptVert& v : m.verts)
        if (v.pos == p) return true;
    return false;
}

// First in the file, so that its threads are the library's first callers.
TEST(PetSculptLibrary, BuiltOnceForConcurrentFirstCallersWithEveryMeshInItsPlace) {
    constexpr int kThreads = 8;
    std::vector<const PetSculptLibrary*> seen(kThreads, nullptr);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &PetSculptLibrary::instance();
        });
    }
    for (std::thread& t : threads) t.join();
    for (const PetSculptLibrary* lib : seen) EXPECT_EQ(lib, seen[0]);
    EXPECT_EQ(pet_sculpt_library_builds_for_test(), 1);

    const PetSculptLibrary& lib = *seen[0];
    for (uint8_t s = 0; s < kPetSpeciesCount; ++s) {
        SCOPED_TRACE(static_cast<int>(s));
        EXPECT_EQ(digest(lib.compact[s]), digest(build_pet_species_sculpt(s, true, PetSculptPose::Standing)));
        for (int p = 0; p < kPetSculptPoseCount; ++p)
            EXPECT_EQ(digest(lib.posed[s][p]), digest(build_pet_species_sculpt(s, false, kPoses[p])));
    }
    EXPECT_EQ(digest(lib.rib_cobweb), digest(build_rib_cobweb_mesh()));
}

// Triangles a species carries: a lofted body of n stops and k sides is 2nk
// (two a quad, k a cap), a prism 8, a slab 24; three vertices a triangle.
TEST(PetSculptLibrary, VertexCountsPerSpeciesAndPose) {
    struct Row { const char* name; int standing, curled, arched, compact; };
    constexpr Row kRows[kPetSpeciesCount] = {
        // body 96, legs 8 x 24, fangs 16, eyes 48 | body 60, legs 8 prisms, fangs
        {"Tomb Spider", 1056, 1056, 1056, 420},
        // body 80, ears 48, tail 30, whiskers 48, eyes 48 | body 50, ears, tail 18, four whiskers
        {"Crypt Mouse", 762, 762, 762, 444},
        // body 80, six prisms, tooth 8, eyes 48, tail 36 | body 50, six prisms, tail 24
        {"Wharf Rat", 660, 660, 660, 366},
        // body 108, six prisms, tail 36, eyes 48 | curled: body 80, head 48, ears 16, paws 48, tail 36, eyes
        {"Ribcage Cat", 720, 828, 720, 396},
        // body 64, beak 16, crest 8, wings 2 x 24, wing tips 16, feet 16, tail 8, eye and patch 48
        {"Pirate Parrot", 672, 672, 672, 408},
        // body 64, beak 8, hackles 24, wings 48, wing tips 16, feet 16, tail 8, eyes 48
        {"Graveyard Raven", 696, 696, 696, 360},
    };
    const PetSculptLibrary& lib = PetSculptLibrary::instance();
    for (uint8_t s = 0; s < kPetSpeciesCount; ++s) {
        const Row& r = kRows[s];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(lib.posed[s][0].verts.size(), static_cast<size_t>(r.standing));
        EXPECT_EQ(lib.posed[s][1].verts.size(), static_cast<size_t>(r.curled));
        EXPECT_EQ(lib.posed[s][2].verts.size(), static_cast<size_t>(r.arched));
        EXPECT_EQ(lib.compact[s].verts.size(), static_cast<size_t>(r.compact));
    }
    EXPECT_EQ(lib.rib_cobweb.verts.size(), 288u);  // twelve strands
}

// The same bytes in every build: each species standing and compact, the
// cat's other two poses and the cobweb.
TEST(PetSculptLibrary, GoldenDigestPerSpecies) {
    struct Row { uint64_t standing, compact; };
    constexpr Row kGolden[kPetSpeciesCount] = {
        {0x38555b963cb6047bull, 0x9ee8458292d3974cull},  // Tomb Spider
        {0x17c7286ae4c74348ull, 0x6d7cf341516cc495ull},  // Crypt Mouse
        {0x6b299c1ded5a0028ull, 0xe99be15a7bee917cull},  // Wharf Rat
        {0xb9f2ec2707810245ull, 0x1c590d97625cc6ffull},  // Ribcage Cat
        {0x7feaab6779986782ull, 0xbad35d3eb36b2d9bull},  // Pirate Parrot
        {0xda2a779c560731e4ull, 0x461249f41b28d6c5ull},  // Graveyard Raven
    };
    constexpr uint64_t kCurledCat = 0xb61c9cdb40a3797eull, kArchedCat = 0x63931d96943d2e23ull, kCobweb = 0x74fe22301162bba5ull;
    const PetSculptLibrary& lib = PetSculptLibrary::instance();
    for (uint8_t s = 0; s < kPetSpeciesCount; ++s) {
        SCOPED_TRACE(pet_species_display_name(s));
        EXPECT_EQ(digest(lib.posed[s][0]), kGolden[s].standing) << std::hex << digest(lib.posed[s][0]);
        EXPECT_EQ(digest(lib.compact[s]), kGolden[s].compact) << std::hex << digest(lib.compact[s]);
    }
    EXPECT_EQ(digest(lib.posed[kPetRibcageCat][1]), kCurledCat) << std::hex << digest(lib.posed[kPetRibcageCat][1]);
    EXPECT_EQ(digest(lib.posed[kPetRibcageCat][2]), kArchedCat) << std::hex << digest(lib.posed[kPetRibcageCat][2]);
    EXPECT_EQ(digest(lib.rib_cobweb), kCobweb) << std::hex << digest(lib.rib_cobweb);
}

TEST(PetSculptLibrary, OnlyTheCatTakesThePoseAndOtherSpeciesValuesAreTheCat) {
    for (PetSpecies s : {kPetTombSpider, kPetCryptMouse, kPetWharfRat, kPetPirateParrot, kPetGraveyardRaven}) {
        SCOPED_TRACE(static_cast<int>(s));
        const uint64_t standing = digest(build_pet_species_sculpt(s, false, PetSculptPose::Standing));
        EXPECT_EQ(digest(build_pet_species_sculpt(s, false, PetSculptPose::Curled)), standing);
        EXPECT_EQ(digest(build_pet_species_sculpt(s, false, PetSculptPose::Arched)), standing);
    }
    const uint64_t compact_cat = digest(build_pet_species_sculpt(kPetRibcageCat, true, PetSculptPose::Standing));
    for (PetSculptPose pose : kPoses) {
        const uint64_t cat = digest(build_pet_species_sculpt(kPetRibcageCat, false, pose));
        EXPECT_EQ(digest(build_pet_species_sculpt(7, false, pose)), cat);
        EXPECT_EQ(digest(build_pet_species_sculpt(200, false, pose)), cat);
        EXPECT_EQ(digest(build_pet_species_sculpt(kPetRibcageCat, true, pose)), compact_cat);
    }
    // The poses differ from each other; an unknown pose is Standing.
    const uint64_t standing = digest(build_pet_species_sculpt(kPetRibcageCat, false, PetSculptPose::Standing));
    EXPECT_NE(digest(build_pet_species_sculpt(kPetRibcageCat, false, PetSculptPose::Curled)), standing);
    EXPECT_NE(digest(build_pet_species_sculpt(kPetRibcageCat, false, PetSculptPose::Arched)), standing);
    EXPECT_EQ(digest(build_pet_species_sculpt(kPetRibcageCat, false, static_cast<PetSculptPose>(9))), standing);
}

// The standing cat's triangles: body 108 (lofts of 18 between its six
// stops, then two caps of 9), six prisms 48, tail 36 (lofts of 12, caps of
// 6), eyes 48.
TEST(PetSculptLibrary, ArchedCatRaisesTwoBodyStopsAndBristlesTheTailOnly) {
    const PetSculptLibrary& lib = PetSculptLibrary::instance();
    const ArmorSculptMesh& standing = lib.posed[kPetRibcageCat][0];
    const ArmorSculptMesh& arched = lib.posed[kPetRibcageCat][2];
    ASSERT_EQ(standing.verts.size(), arched.verts.size());
    const auto same_positions = [&](int first_tri, int count) {
        for (int v = first_tri * 3; v < (first_tri + count) * 3; ++v)
            if (!(standing.verts[v].pos == arched.verts[v].pos)) return false;
        return true;
    };
    const auto same_vertices = [&](int first_tri, int count) {
        for (int v = first_tri * 3; v < (first_tri + count) * 3; ++v) {
            const ArmorSculptVert& a = standing.verts[v];
            const ArmorSculptVert& b = arched.verts[v];
            if (!(a.pos == b.pos && a.normal == b.normal && a.ao == b.ao)) return false;
        }
        return true;
    };
    EXPECT_FALSE(same_positions(0, 18));    // loft from the rump to the raised back
    EXPECT_FALSE(same_positions(54, 18));   // neck to head turns with the raised stop before it
    EXPECT_TRUE(same_positions(72, 18));    // head to muzzle
    EXPECT_TRUE(same_positions(99, 9));     // the muzzle's cap
    EXPECT_TRUE(same_vertices(108, 48));    // ears and legs
    EXPECT_FALSE(same_positions(156, 24));  // the thicker tail
    for (int cap = 180; cap < 192; ++cap)   // tail caps bulge as far as before
        EXPECT_TRUE(standing.verts[cap * 3].pos == arched.verts[cap * 3].pos) << cap;
    EXPECT_TRUE(same_vertices(192, 48));    // eyes
}

TEST(PetSculptLibrary, WharfRatLeftEarDroops) {
    for (const ArmorSculptMesh* m : {&PetSculptLibrary::instance().posed[kPetWharfRat][0],
                                     &PetSculptLibrary::instance().compact[kPetWharfRat]}) {
        EXPECT_TRUE(has_vertex_at(*m, {-0.038f, 0.06688f, -0.038f}));
        EXPECT_TRUE(has_vertex_at(*m, {0.038f, 0.088f, -0.038f}));
        EXPECT_FALSE(has_vertex_at(*m, {-0.038f, 0.088f, -0.038f}));
    }
}

TEST(PetLoftedBody, NothingBelowThreeSidesOrTwoStopsAndAGroupOnlyWhenAsked) {
    const TubeStop a{{0.0f, 0.0f, 0.0f}, {0.02f, 0.02f, 0.01f}, {0.5f, 0.5f, 0.5f}, 0.9f};
    const TubeStop b{{0.0f, 0.0f, -0.1f}, {0.02f, 0.02f, 0.01f}, {0.5f, 0.5f, 0.5f}, 0.9f};
    struct Case { const char* name; std::vector<TubeStop> stops; int sides; bool new_group; size_t tris; int group_step; };
    for (const Case& c : std::initializer_list<Case>{
             {"one stop", {a}, 8, true, 0, 0},
             {"two sides", {a, b}, 2, true, 0, 0},
             {"three sides", {a, b}, 3, true, 12, 1},
             {"same group", {a, b}, 3, false, 12, 0},
             {"three stops", {a, b, {{0.0f, 0.0f, -0.2f}, a.radii, a.color, a.ao}}, 5, true, 30, 1},
         }) {
        SculptBuilder builder;
        add_lofted_body(builder, c.stops, c.sides, ArmorSculptMat::Soft, 0, c.new_group);
        EXPECT_EQ(builder.tris.size(), c.tris) << c.name;
        EXPECT_EQ(builder.group, 1 + c.group_step) << c.name;
    }
}

// A tube along -z: u = +x, v = +y. Its rings shade lighter and less
// occluded on the +v side, its caps bulge past the end stops.
TEST(PetLoftedBody, RingsAndCapsFollowTheStops) {
    SculptBuilder builder;
    const std::vector<TubeStop> stops = {{{0.0f, 0.0f, 0.0f}, {0.03f, 0.02f, 0.01f}, {0.5f, 0.4f, 0.3f}, 0.2f},
                                         {{0.0f, 0.0f, -0.1f}, {0.02f, 0.01f, 0.04f}, {0.2f, 0.6f, 0.8f}, 0.99f}};
    add_lofted_body(builder, stops, 4, ArmorSculptMat::Soft, 1, true);
    ASSERT_EQ(builder.tris.size(), 16u);  // 8 loft, 4 + 4 caps

    // The +v point of the first ring: sin a = 1.
    bool found_top = false;
    for (const RawTri& t : builder.tris) {
        for (const ArmorSculptVert& v : t.v) {
            if (std::fabs(v.pos.x) < 1e-6f && std::fabs(v.pos.y - 0.02f) < 1e-6f && v.pos.z == 0.0f) {
                found_top = true;
                EXPECT_FLOAT_EQ(v.color[0], 0.5f);  // colour x 1.0
                EXPECT_FLOAT_EQ(v.ao, 0.2f);        // ao x 1.0
            }
            if (std::fabs(v.pos.y + 0.02f) < 1e-6f && v.pos.z == 0.0f) {
                EXPECT_FLOAT_EQ(v.color[0], 0.4f);  // colour x 0.8
                EXPECT_FLOAT_EQ(v.ao, 0.16f);       // 0.2 x 0.6 raised to the floor
            }
        }
    }
    EXPECT_TRUE(found_top);

    const RawTri& start = builder.tris[8];
    EXPECT_EQ(start.v[0].pos.x, 0.0f);
    EXPECT_EQ(start.v[0].pos.y, 0.0f);
    EXPECT_FLOAT_EQ(start.v[0].pos.z, 0.01f * 0.35f);  // behind the first stop by 0.35 of its bulge
    EXPECT_FLOAT_EQ(start.v[0].color[0], 0.5f * 0.88f);
    EXPECT_FLOAT_EQ(start.v[0].ao, 0.18f);  // 0.2 x 0.72 raised to 0.18
    const RawTri& end = builder.tris[12];
    EXPECT_FLOAT_EQ(end.v[0].pos.z, -0.1f - 0.04f * 0.35f);
    EXPECT_FLOAT_EQ(end.v[0].color[2], 0.8f);
    EXPECT_FLOAT_EQ(end.v[0].ao, 1.0f);  // 0.99 x 1.02 held at 1
    for (const RawTri& t : builder.tris) {
        EXPECT_EQ(t.v[0].mat, ArmorSculptMat::Soft);
        EXPECT_EQ(t.v[0].wind_flex, 1);
    }
}

// Two stops at one centre: both rings lie across (0, 0, -1), in the x-y
// plane, and only the caps remain.
TEST(PetLoftedBody, CoincidentStopsTakeTheForwardTangent) {
    SculptBuilder builder;
    const Vec3 centre{0.1f, 0.2f, 0.3f};
    add_lofted_body(builder, {{centre, {0.02f, 0.01f, 0.05f}, {1, 1, 1}, 1}, {centre, {0.02f, 0.01f, 0.05f}, {1, 1, 1}, 1}},
                    6, ArmorSculptMat::Hard, 0, true);
    EXPECT_EQ(builder.tris.size(), 12u);
    const ArmorSculptMesh m = builder.finalize(kSculptCreaseCos);
    EXPECT_EQ(m.bounds_min.z, centre.z);
    EXPECT_EQ(m.bounds_max.z, centre.z);
    EXPECT_NEAR(m.bounds_max.x - centre.x, 0.02f, 1e-6f);
    EXPECT_NEAR(centre.x - m.bounds_min.x, 0.02f, 1e-6f);
    EXPECT_NEAR(m.bounds_max.y - centre.y, 0.01f * 0.8660254f, 1e-6f);
}

TEST(PetTaperedPrism, RingTipAndBaseAndTheFallbackSide) {
    const Vec3 colour{0.5f, 0.5f, 0.5f};
    struct Case { const char* name; Vec3 up; Vec3 first_corner; Vec3 second_corner; };
    for (const Case& c : std::initializer_list<Case>{
             // width along up, depth along up x axis
             {"up across the axis", {0.0f, 1.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {-0.05f, 0.0f, 0.0f}},
             // up along the axis: the width side is axis x (0, 1, 0)
             {"up along the axis", {0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}},
         }) {
        SculptBuilder b;
        add_tapered_prism(b, {0, 0, 0}, {0, 0, -1}, c.up, 0.1f, 0.05f, colour, {1, 1, 1}, 0.8f, 0.9f,
                          ArmorSculptMat::Hard, 0);
        ASSERT_EQ(b.tris.size(), 8u) << c.name;
        EXPECT_EQ(b.group, 2) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.tris[i].v[0].pos, Vec3(0, 0, -1)) << c.name;
        EXPECT_FLOAT_EQ(b.tris[0].v[0].ao, 0.9f);
        const Vec3 base_point{0.0f, 0.0f, 0.15f * 0.1f};  // behind the base by 0.15 half widths
        for (int i = 4; i < 8; ++i) {
            EXPECT_EQ(b.tris[i].v[0].pos, base_point) << c.name;
            EXPECT_FLOAT_EQ(b.tris[i].v[0].ao, 0.8f * 0.65f);
            EXPECT_FLOAT_EQ(b.tris[i].v[0].color[0], 0.5f * 0.75f);
        }
        bool first = false, second = false;
        for (const RawTri& t : b.tris) {
            for (const ArmorSculptVert& v : t.v) {
                if (v.pos == c.first_corner) {
                    first = true;
                    EXPECT_FLOAT_EQ(v.ao, 0.8f);
                }
                if (v.pos == c.second_corner) {
                    second = true;
                    EXPECT_FLOAT_EQ(v.ao, 0.8f * 1.08f);
                }
                if (v.pos == -c.second_corner) {  // the dark underside corner
                    EXPECT_FLOAT_EQ(v.ao, 0.8f * 0.78f);
                    EXPECT_FLOAT_EQ(v.color[0], 0.5f * 0.86f);
                }
            }
        }
        EXPECT_TRUE(first && second) << c.name;
    }

    SculptBuilder point;
    add_tapered_prism(point, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0, 1, 0}, 0.1f, 0.1f, colour, colour, 1, 1,
                      ArmorSculptMat::Hard, 0);
    EXPECT_TRUE(point.tris.empty());
    EXPECT_EQ(point.group, 2);  // the group is opened all the same
}

}  // namespace
}  // namespace tw::procgen
