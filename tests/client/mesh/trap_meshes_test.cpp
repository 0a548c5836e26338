/*
 * Checks the triangles add_trap emits for a trap record: their number, place, colour and digest.
 * make_trap builds a record, draw runs it through a fresh batch, and the tests find a part by
 * counting vertices from the front or back of the result, so the order in which a trap emits its
 * pieces is itself under test. Vertices carry a world and a local position, and mapping the local
 * one through an expected frame shows whether a moving part stands where it should. Adding or
 * reordering pieces in a mesh shifts these ranges, and the counts here must follow.
 */
#include "client/mesh/underground/trap_meshes.h"

#include "client/shapes/masonry_stones.h"
#include "mesh_test_support.h"
#include "shared/world/graveyard_cavern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace trap_mesh_test {

using mesh_test::colour_of;
using mesh_test::kBoxVerts;
using mesh_test::local_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

TrapNet make_trap(uint8_t kind, uint8_t state, float timer, float yaw = 0.0f, Vec3 pos = {}) {
    TrapNet t;
    // The masonry seeds expected below (10, 82, 91 and up) belong to this id; 82, for one, is 11 x
    // 7 + 5. Another id would change the stones and with them the digests.
    t.id = 7;
    t.kind = kind;
    t.state = state;
    t.pos = pos;
    t.yaw = yaw;
    // Slot 3 is the timer that drives the moving parts; the other slots keep their defaults.
    t.trap_values[3] = timer;
    return t;
}

std::vector<GpuVertex> draw(const TrapNet& t, float time = 0.0f) {
    MeshBatch b;
    add_trap(b, t, time);
    return b.vertices;
}

size_t stone_verts(procgen::MasonryStoneKind kind, uint32_t seed) {
    MeshBatch b;
    b.add_masonry_stone(kind, Transform{}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, seed, 0.0f, 44.0f);
    return b.vertices.size();
}

// Every vertex from `first` on lies where `frame` puts its local position.
void expect_placed_by(const std::vector<GpuVertex>& v, size_t first, size_t end, const Transform& frame,
                      const char* name) {
    // An empty range fails instead of passing with nothing checked. A failed ASSERT leaves this
    // helper but not the test that called it, so the caller runs on.
    ASSERT_LT(first, end) << name;
    ASSERT_LE(end, v.size()) << name;
    for (size_t i = first; i < end; ++i) {
        const Vec3 want = frame.transform_point(local_of(v[i]));
        ASSERT_NEAR(length(pos_of(v[i]) - want), 0.0f, 2e-4f) << name << " vertex " << i;
    }
}

// The offset of the moving group that ends the batch (a pure translation in
// a trap of yaw 0 at the origin): world minus local of the last vertex.
Vec3 last_group_offset(const std::vector<GpuVertex>& v) { return pos_of(v.back()) - local_of(v.back()); }

TEST(TrapMesh, RollingBoulderCradleAndBoulder) {
    // The batch is laid out as cradle first (four boxes and the lid stone), then the boulder: one
    // crag and two eyes. The ranges below rest on that order.
    const size_t cradle = 4 * kBoxVerts + stone_verts(procgen::MasonryStoneKind::RoughBlock, 10);
    const size_t boulder = stone_verts(procgen::MasonryStoneKind::Crag, 82) + 2 * mesh_test::ell_verts(4, 6);
    const Vec3 far{40.0f, 3.0f, -60.0f};
    struct Case {
        const char* name;
        uint8_t state, rolling;
        float yaw, time;
        bool drawn;
        Vec3 at;
        float spin;
    };
    // The linked flag decides before the state does: set, the boulder is at link_pos even while
    // armed; clear, it rests 2.2 above the trap when armed (1 + 2.2 = 3.2) and is gone once
    // sprung. A rolling stone spins by 6.5 x time, so 0.5 gives 3.25 and 0.2 gives 1.3, while a
    // resting one keeps spin 0 even at time 9.
    for (const Case& c : {Case{"armed rests above the trap", 0, 0, 0.8f, 9.0f, true, {2, 3.2f, 4}, 0.0f},
                          Case{"sprung and stopped: empty cradle", 2, 0, 0.8f, 9.0f, false, {}, 0.0f},
                          Case{"rolling far away", 1, 1, 0.0f, 0.5f, true, far, 3.25f},
                          Case{"rolling while armed", 0, 1, 0.3f, 0.2f, true, far, 1.3f}}) {
        TrapNet t = make_trap(0, c.state, 0.0f, c.yaw, {2, 1, 4});
        t.linked = c.rolling;
        // Set in every case, so the armed one also shows that link_pos is ignored while the flag
        // is clear.
        t.link_pos = far;
        const std::vector<GpuVertex> v = draw(t, c.time);
        ASSERT_EQ(v.size(), cradle + (c.drawn ? boulder : 0)) << c.name;
        const Transform T{t.pos, Quat::from_axis_angle({0, 1, 0}, c.yaw)};
        // The cradle stays at the trap's own pose, also when the boulder is far away.
        expect_placed_by(v, 0, cradle, T, c.name);
        if (!c.drawn) continue;
        // The eyes turn with the stone, placed by the boulder's frame B (the
        // stone's own local slots carry its rock shading instead).
        const Transform B{c.at, T.rot * Quat::from_axis_angle({1, 0, 0}, c.spin)};
        expect_placed_by(v, v.size() - 2 * mesh_test::ell_verts(4, 6), v.size(), B, c.name);
        // The mean of the last eye's local positions gives its centre in the boulder's frame. This
        // pins where the eye sits on the stone, which the placement check above can't tell, since
        // it holds for any local position.
        Vec3 eye_centre{};
        const size_t eye = mesh_test::ell_verts(4, 6);
        for (size_t i = v.size() - eye; i < v.size(); ++i) eye_centre += local_of(v[i]) * (1.0f / static_cast<float>(eye));
        EXPECT_NEAR(length(eye_centre - Vec3{0.26f, 0.2f, -0.74f}), 0.0f, 1e-3f) << c.name;
        // The crag is checked by the mean of its world positions, as its local slots can't be
        // used. Its shape is irregular, so the mean may lie up to 0.2 from the frame's origin.
        Vec3 stone_centre{};
        const size_t stone = boulder - 2 * eye;
        for (size_t i = cradle; i < cradle + stone; ++i) stone_centre += pos_of(v[i]) * (1.0f / static_cast<float>(stone));
        EXPECT_LT(length(stone_centre - c.at), 0.2f) << c.name;
    }
}

// The trap's masonry draws the stones its id seeds, stone for stone.
TEST(TrapMesh, MasonrySeedsFollowTheTrapId) {
    using procgen::MasonryStoneKind;
    struct Stone {
        MasonryStoneKind kind;
        Vec3 at, size, tint;
        uint32_t seed;
        float moss, material;
    };
    const Vec3 stone{0.34f, 0.33f, 0.36f};
    struct Case {
        const char* name;
        uint8_t kind;
        size_t first;  // vertices ahead of the stones
        std::vector<Stone> stones;
    };
    // The portcullis entry starts with no stones; its list is built by the loops below and put in
    // when its turn comes.
    const std::vector<Case> cases = {
        {"rolling boulder lid", 0, 4 * kBoxVerts,
         {{MasonryStoneKind::RoughBlock, {0, 3.05f, 0}, {0.95f, 0.12f, 0.95f}, stone, 10, 0.0f, 44.0f}}},
        {"portcullis jambs and lintel", 4, 0, {}},
    };
    std::vector<Stone> portcullis;
    const float jamb_y[] = {0.55f, 1.65f, 2.75f};
    // Left jamb first, bottom to top, with seeds 91, 92, 93, then the right one with 97, 98, 99.
    // The digest covers the stones as one run, so this order has to match the order of drawing.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 3; ++k)
            portcullis.push_back({MasonryStoneKind::RoughBlock, {side == 0 ? -1.45f : 1.45f, jamb_y[k], 0},
                                  {0.28f, 0.54f, 0.34f}, stone, static_cast<uint32_t>(side == 0 ? 91 + k : 97 + k), 0.1f,
                                  44.0f});
    // The two lintel stones follow the jambs with seeds 111 and 112. Their tint is the jamb tint
    // times 1.06: 0.34 becomes 0.3604.
    for (int k = 0; k < 2; ++k)
        portcullis.push_back({MasonryStoneKind::DressedBlock, {k == 0 ? -0.88f : 0.88f, 3.35f, 0}, {0.87f, 0.24f, 0.38f},
                              {0.3604f, 0.3498f, 0.3816f}, static_cast<uint32_t>(111 + k), 0.08f, 44.0f});
    // Taken by value because the portcullis case is filled in on the copy.
    for (Case c : cases) {
        if (c.kind == 4) c.stones = portcullis;
        const TrapNet t = make_trap(c.kind, 0, 0.0f, 0.4f, {1, 0, -2});
        const std::vector<GpuVertex> got = draw(t);
        const Transform T{t.pos, Quat::from_axis_angle({0, 1, 0}, t.yaw)};
        MeshBatch want;
        // The expected stones are placed in the world through T, and the inverse as object frame
        // brings their local slots back to trap space. Without it the local slots would differ
        // from the trap's and so would the digest.
        want.object_frame_active = 1;
        want.object_frame = T.inverse();
        for (const Stone& s : c.stones)
            want.add_masonry_stone(s.kind, T * Transform{s.at, Quat{}}, s.size, s.tint, s.seed, s.moss, s.material);
        // Guards the iterator range below: a batch that came out too short ends the test here
        // instead of being read past its end.
        ASSERT_LE(c.first + want.vertices.size(), got.size()) << c.name;
        const std::vector<GpuVertex> part(got.begin() + static_cast<long>(c.first),
                                          got.begin() + static_cast<long>(c.first + want.vertices.size()));
        EXPECT_EQ(vertex_digest(part), vertex_digest(want.vertices)) << c.name;
        if (c.kind != 0) continue;
        // The armed boulder: seed 11 x id + 5, in its own frame above the trap.
        const Transform B{t.pos + Vec3{0, 2.2f, 0}, T.rot * Quat::from_axis_angle({1, 0, 0}, 0.0f)};
        MeshBatch stone_b;
        // The boulder has an object frame of its own, so its local slots are relative to B and not
        // to the trap.
        stone_b.object_frame_active = 1;
        stone_b.object_frame = B.inverse();
        stone_b.add_masonry_stone(MasonryStoneKind::Crag, B, {0.84f, 0.84f, 0.84f}, {0.4f, 0.38f, 0.36f}, 82, 0.14f,
                                  26.0f);
        // The boulder's stone starts right after the lid, with no piece between them.
        const size_t at = c.first + want.vertices.size();
        ASSERT_LE(at + stone_b.vertices.size(), got.size());
        const std::vector<GpuVertex> boulder(got.begin() + static_cast<long>(at),
                                             got.begin() + static_cast<long>(at + stone_b.vertices.size()));
        EXPECT_EQ(vertex_digest(boulder), vertex_digest(stone_b.vertices)) << c.name;
    }
}

TEST(TrapMesh, TrapdoorTurnsAboutItsHingeAndShowsItsPlate) {
    // The door is the last thing in the batch and the plate is its last box, so both are found by
    // counting back from the end.
    constexpr size_t kDoorVerts = 7 * kBoxVerts;  // four planks, two straps, the plate
    const Vec3 hinge{0.0f, 0.02f, -0.98f};
    struct Case {
        const char* name;
        uint8_t state;
        float timer, angle;
        bool thick_plate;
    };
    // The angle is 1.25 x timer in radians, whatever the state: timer 1 gives 1.25 and timer 2
    // gives 2.5, past upright. The state picks the plate instead, thick while armed and thin once
    // sprung.
    for (const Case& c : {Case{"flat armed", 0, 0.0f, 0.0f, true}, Case{"flat sprung", 3, 0.0f, 0.0f, false},
                          Case{"open 71.6 degrees", 1, 1.0f, 1.25f, false},
                          Case{"armed plate at any angle", 0, 1.0f, 1.25f, true},
                          Case{"keeps opening", 1, 2.0f, 2.5f, false}}) {
        const TrapNet t = make_trap(1, c.state, c.timer, 1.1f, {3, 2, 1});
        const std::vector<GpuVertex> v = draw(t);
        // Sizes are unsigned, so a batch shorter than the door would wrap the start index round to
        // a huge number.
        ASSERT_GT(v.size(), kDoorVerts) << c.name;
        const Transform T{t.pos, Quat::from_axis_angle({0, 1, 0}, t.yaw)};
        // The door's own parts turn about the hinge line by -angle about +x.
        const Quat turn = Quat::from_axis_angle({1, 0, 0}, -c.angle);
        float far_edge_y = -1e9f;
        for (size_t i = v.size() - kDoorVerts; i < v.size(); ++i) {
            // Local positions describe the closed door. Turning them about the hinge line gives
            // trap space, and T then takes them to the world.
            const Vec3 in_t = hinge + turn.rotate(local_of(v[i]) - hinge);
            ASSERT_NEAR(length(pos_of(v[i]) - T.transform_point(in_t)), 0.0f, 2e-4f) << c.name << i;
            if (local_of(v[i]).z > 0.9f) far_edge_y = std::max(far_edge_y, in_t.y);
        }
        // The planks' +z edge, 1.94 m from the hinge, rises with the angle.
        EXPECT_NEAR(far_edge_y, 0.02f + 1.94f * std::sin(c.angle) + 0.052f * std::fabs(std::cos(c.angle)), 1e-4f)
            << c.name;
        float plate_lo = 1e9f, plate_hi = -1e9f;
        for (size_t i = v.size() - kBoxVerts; i < v.size(); ++i) {
            plate_lo = std::min(plate_lo, local_of(v[i]).y);
            plate_hi = std::max(plate_hi, local_of(v[i]).y);
        }
        EXPECT_NEAR(plate_hi - plate_lo, c.thick_plate ? 0.09f : 0.04f, 1e-5f) << c.name;
        const Vec3 want_colour = c.thick_plate ? Vec3{0.46f, 0.43f, 0.38f} : Vec3{0.22f, 0.23f, 0.26f};
        EXPECT_EQ(colour_of(v.back()), want_colour) << c.name;
        EXPECT_FLOAT_EQ(v.back().col[3], c.thick_plate ? 44.94f : 2.94f) << c.name;
    }
}

TEST(TrapMesh, ScytheSwingsWithTheTimerAlone) {
    // Chain, rod, mount, rivets and blade ride the swing frame.
    const size_t swing = 4 * kBoxVerts + mesh_test::tube_verts(8) + kBoxVerts + 6 * mesh_test::ell_verts(3, 6) +
                         16 * kBoxVerts;
    struct Case {
        const char* name;
        float timer, angle;
    };
    // The angle follows 0.92 x sin(timer), so 0 and pi both hang straight down and plus or minus
    // pi / 2 give the two extremes.
    for (const Case& c : {Case{"hangs at 0", 0.0f, 0.0f}, Case{"hangs at pi", kPi, 0.0f},
                          Case{"toward +x at pi/2", kPi / 2.0f, 0.92f}, Case{"toward -x at -pi/2", -kPi / 2.0f, -0.92f}}) {
        // State and time differ between the two draws while the timer is the same. Equal digests
        // show that neither of them moves the blade.
        const std::vector<GpuVertex> armed = draw(make_trap(2, 0, c.timer), 3.0f);
        const std::vector<GpuVertex> sprung = draw(make_trap(2, 2, c.timer), 7.0f);
        EXPECT_EQ(vertex_digest(armed), vertex_digest(sprung)) << c.name;
        ASSERT_GT(armed.size(), swing) << c.name;
        // The pivot lies 2.93 above the trap, and a positive turn about +z carries what hangs
        // below it toward +x.
        const Transform S{{0.0f, 2.93f, 0.0f}, Quat::from_axis_angle({0, 0, 1}, c.angle)};
        expect_placed_by(armed, armed.size() - swing, armed.size(), S, c.name);
        float blade_x = 0.0f;  // where the rod's foot hangs
        // Picks vertices on the rod's axis more than 1.5 below the pivot; the last match counts. A
        // foot 1.52 down moves sideways by 1.52 x sin(angle), about 1.21 at 0.92.
        for (size_t i = armed.size() - swing; i < armed.size(); ++i)
            if (std::fabs(local_of(armed[i]).x) < 1e-4f && local_of(armed[i]).y < -1.5f) blade_x = armed[i].pos[0];
        EXPECT_NEAR(blade_x, 1.52f * std::sin(c.angle), 2e-3f) << c.name;
    }
}

TEST(TrapMesh, BumperRamAndPortcullisGateFollowTheTimer) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        uint8_t kind, state;
        float timer;
        Vec3 offset;  // of the moving group
    };
    // A sprung ram peaks at timer 0.5 with z 1.1 and is back at 0.15 at timer 1 and outside the
    // stroke; armed it sits deeper, at 0.05. A sprung gate sinks by 1.4 x timer with the timer
    // held to 0..1, so 0.5 gives 2.55 - 0.7 = 1.85 and 9 still gives 1.15. Armed traps ignore the
    // timer.
    for (const Case& c : {Case{"armed ram stays in", 3, 0, 0.5f, {0, 0.85f, 0.05f}},
                          Case{"ram at full reach", 3, 1, 0.5f, {0, 0.85f, 1.1f}},
                          Case{"ram back at 1", 3, 1, 1.0f, {0, 0.85f, 0.15f}},
                          Case{"ram back past 1", 3, 1, 4.0f, {0, 0.85f, 0.15f}},
                          Case{"ram before the stroke", 3, 1, -0.4f, {0, 0.85f, 0.15f}},
                          Case{"ram on a NaN timer", 3, 1, nan, {0, 0.85f, 0.15f}},
                          Case{"armed gate up", 4, 0, 0.7f, {0, 2.55f, 0}},
                          Case{"gate half down", 4, 1, 0.5f, {0, 1.85f, 0}},
                          Case{"gate down at 1", 4, 1, 1.0f, {0, 1.15f, 0}},
                          Case{"gate down past 1", 4, 3, 9.0f, {0, 1.15f, 0}},
                          Case{"gate before the drop", 4, 1, -2.0f, {0, 2.55f, 0}}}) {
        // Yaw and position stay at their defaults of zero, as last_group_offset needs: under a
        // turn, world minus local would no longer be the same for the whole group.
        const std::vector<GpuVertex> v = draw(make_trap(c.kind, c.state, c.timer));
        ASSERT_FALSE(v.empty()) << c.name;
        const Vec3 got = last_group_offset(v);
        EXPECT_NEAR(length(got - c.offset), 0.0f, 1e-4f) << c.name << " got " << got.y << " " << got.z;
        if (c.kind == 4) {
            // The chains end 1.05 m above the gate's centre.
            float chain_lo = 1e9f, chain_hi = -1e9f;
            for (size_t i = v.size() - mesh_test::tube_verts(6); i < v.size(); ++i) {
                chain_lo = std::min(chain_lo, v[i].pos[1]);
                chain_hi = std::max(chain_hi, v[i].pos[1]);
            }
            // The other end of the chain is fixed at y 3.16. With the gate up the moving end is at
            // 2.55 + 1.05 = 3.60, above it, and with the gate down at 2.20, below it, so min and
            // max sort the two ends before comparing.
            const float end = c.offset.y + 1.05f;
            EXPECT_NEAR(std::min(end, 3.16f), chain_lo, 1e-4f) << c.name;
            EXPECT_NEAR(std::max(end, 3.16f), chain_hi, 1e-4f) << c.name;
        }
    }
}

TEST(TrapMesh, TarGrateGlowsWhileArmedAndAnyOtherKindIsAGrate) {
    // Drawn at the same time and timer, so the state alone accounts for the difference in size and
    // colour. The tar comes last in both batches and is read from the back.
    const std::vector<GpuVertex> sprung = draw(make_trap(5, 1, 0.0f), 0.0f);
    const std::vector<GpuVertex> armed0 = draw(make_trap(5, 0, 0.0f), 0.0f);
    ASSERT_EQ(armed0.size(), sprung.size() + 4 * kBoxVerts) << "an ember per head while armed";
    EXPECT_EQ(colour_of(sprung.back()), (Vec3{0.12f, 0.08f, 0.06f}));
    EXPECT_NE(normal_of(sprung.back()), Vec3{});
    struct Case {
        float time, gain;
    };
    // The gain is 0.72 + 0.28 x sin(6 x time): 1.0 at pi / 12, 0.44 at pi / 4, and back to 0.72
    // after a full period of pi / 3.
    for (const Case& c : {Case{0.0f, 0.72f}, Case{kPi / 12.0f, 1.0f}, Case{kPi / 4.0f, 0.44f},
                          Case{1.0471976f, 0.72f}}) {
        const std::vector<GpuVertex> v = draw(make_trap(5, 0, 0.0f), c.time);
        EXPECT_NEAR(v.back().col[0], 0.96f * c.gain, 1e-4f) << c.time;
        EXPECT_NEAR(v.back().col[1], 0.42f * c.gain, 1e-4f) << c.time;
        EXPECT_EQ(normal_of(v.back()), Vec3{}) << "the glowing tar is unlit";
        EXPECT_FLOAT_EQ(v.back().col[3], 42.85f);
    }
    for (const uint8_t kind : {7, 9, 255}) {
        TrapNet t = make_trap(kind, 1, 0.0f);
        EXPECT_EQ(vertex_digest(draw(t)), vertex_digest(sprung)) << int(kind);
    }
    EXPECT_NE(vertex_digest(draw(make_trap(6, 1, 0.0f))), vertex_digest(sprung));
}

TEST(TrapMesh, ChuteBoulderMovesTheCachedRock) {
    const std::vector<GpuVertex>& cache = chute_boulder_vertices();
    ASSERT_FALSE(cache.empty());
    ASSERT_EQ(cache.size() % 3, 0u);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const GpuVertex& g : cache) {
        lo = {std::min(lo.x, g.pos[0]), std::min(lo.y, g.pos[1]), std::min(lo.z, g.pos[2])};
        hi = {std::max(hi.x, g.pos[0]), std::max(hi.y, g.pos[1]), std::max(hi.z, g.pos[2])};
        // The cached rock is stored unplaced, so its world and local positions agree. That lets
        // the cases below use it as the shape before any turn or move.
        ASSERT_EQ(pos_of(g), local_of(g));
        ASSERT_GE(g.col[3], 26.34f);
        ASSERT_LE(g.col[3], 27.0f);
    }
    for (const float span : {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) EXPECT_NEAR(span, 2.8f, 1e-4f);
    EXPECT_NEAR(length(lo + hi), 0.0f, 1e-4f) << "centred on its box";

    const Vec3 axis{0.466f, 0.0f, -0.885f};
    const Vec3 far{-20.0f, 6.0f, 12.0f};
    struct Case {
        const char* name;
        uint8_t state, rolling;
        float timer;
        bool drawn;
        Vec3 at;
    };
    // Neither the trap's position of 100 nor its yaw of 1.3 shows up in the result. At rest the
    // rock lies at the fixed cradle point and when rolling at link_pos, turned by the timer in
    // radians.
    for (const Case& c : {Case{"sprung and stopped", 3, 0, 1.0f, false, {}},
                          Case{"armed in the cradle", 0, 0, 0.7f, true, procgen::spiral_boulder_cradle_world_pos()},
                          Case{"rolling down the chute", 3, 1, 2.4f, true, far}}) {
        TrapNet t = make_trap(6, c.state, c.timer, 1.3f, {100, 100, 100});
        t.linked = c.rolling;
        t.link_pos = far;
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.open_late_surface = 1;
        // The rock is still expected in full under this filter, as its vertices are copied from
        // the cache and not built from primitives.
        b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);  // rejects primitives here
        b.object_frame_active = 1;
        // A frame the rock has no use for: it must neither leak into the copied local slots nor be
        // changed by the call.
        b.object_frame = Transform{{5, 5, 5}, Quat{}};
        add_trap(b, t, 0.0f);
        EXPECT_EQ(b.object_frame_active, 1) << c.name;
        EXPECT_EQ(b.object_frame.pos, (Vec3{5, 5, 5})) << c.name;
        EXPECT_EQ(b.open_late_surface, 1) << c.name << ": the flags open before continue";
        if (!c.drawn) {
            EXPECT_TRUE(b.vertices.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(b.vertices.size(), cache.size()) << c.name;
        ASSERT_EQ(b.shadow_ranges.size(), 1u) << c.name << ": a range of its own";
        // The caller's late surface flag is 1, yet the rock's own range is recorded with 0 and the
        // flag reads 1 again afterwards.
        EXPECT_EQ(b.shadow_ranges[0].late_surface, 0) << c.name;
        const Quat R = Quat::from_axis_angle(axis, c.timer);
        for (size_t i = 0; i < cache.size(); ++i) {
            ASSERT_EQ(local_of(b.vertices[i]), local_of(cache[i])) << c.name;
            // The rock is turned about its own centre first and then moved; normals take the turn
            // alone.
            ASSERT_NEAR(length(pos_of(b.vertices[i]) - (R.rotate(pos_of(cache[i])) + c.at)), 0.0f, 5e-3f) << c.name;
            ASSERT_NEAR(length(normal_of(b.vertices[i]) - R.rotate(normal_of(cache[i]))), 0.0f, 5e-3f) << c.name;
        }
    }
}

TEST(TrapMesh, ObjectFrameRestoredAndHostileRecordsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Kind 6 is left out because it doesn't take its place from the trap's position; its own test
    // covers the restored frame.
    for (uint8_t kind = 0; kind < 6; ++kind) {
        MeshBatch b;
        b.object_frame_active = 0;
        b.object_frame = Transform{{1, 2, 3}, Quat{}};
        TrapNet t = make_trap(kind, 1, 0.6f, 0.5f, {4, 0, 4});
        t.linked = 1;
        t.link_pos = {9, 1, 9};
        add_trap(b, t, 1.0f);
        ASSERT_FALSE(b.vertices.empty()) << int(kind);
        EXPECT_EQ(b.object_frame_active, 0) << int(kind);
        EXPECT_EQ(b.object_frame.pos, (Vec3{1, 2, 3})) << int(kind);
        for (const GpuVertex& v : b.vertices) ASSERT_TRUE(finite3(pos_of(v))) << int(kind);
        // A NaN timer reads as 0; a NaN place draws nothing.
        TrapNet bad = t;
        bad.trap_values[3] = nan;
        TrapNet zero = t;
        zero.trap_values[3] = 0.0f;
        EXPECT_EQ(vertex_digest(draw(bad, 1.0f)), vertex_digest(draw(zero, 1.0f))) << int(kind);
        bad = t;
        bad.pos.y = nan;
        EXPECT_TRUE(draw(bad).empty()) << int(kind);
        bad = t;
        // An infinite yaw has no usable rotation, so the whole trap is refused, just as for a bad
        // position.
        bad.yaw = std::numeric_limits<float>::infinity();
        EXPECT_TRUE(draw(bad).empty()) << int(kind);
    }
    // A rolling boulder lost to NaN leaves the empty cradle.
    TrapNet lost = make_trap(0, 1, 0.0f);
    lost.linked = 1;
    // The boulder doesn't fall back to its resting place above the trap: the batch equals that of
    // a sprung trap with the flag clear.
    lost.link_pos = {nan, 0, 0};
    TrapNet stopped = make_trap(0, 1, 0.0f);
    EXPECT_EQ(vertex_digest(draw(lost)), vertex_digest(draw(stopped)));
}

TEST(TrapMesh, GoldenDigestsPerKind) {
    struct Case {
        uint8_t kind, state;
        float timer, time;
        uint64_t digest;
    };
    // Each kind is drawn away from the origin and turned by 0.6, so the digests also cover
    // placement. When a mesh is changed on purpose, the failure message prints the new digest in
    // hex, ready to be put here.
    for (const Case& c : {Case{0, 0, 0.0f, 1.5f, 0xc1fedb550d862b95ull}, Case{1, 1, 0.4f, 0.0f, 0x03e3fe36b887e03dull},
                          Case{2, 1, 0.9f, 0.0f, 0x02d16cdd450c2b75ull}, Case{3, 1, 0.3f, 0.0f, 0xffe8b9349f3beaefull},
                          Case{4, 1, 0.6f, 0.0f, 0xcf66bb85eafc319cull}, Case{5, 0, 0.0f, 2.25f, 0xb306b2c45fb0c399ull},
                          Case{6, 0, 1.1f, 0.0f, 0xd82a9ef19c7d5d47ull}}) {
        const std::vector<GpuVertex> v = draw(make_trap(c.kind, c.state, c.timer, 0.6f, {12, 3, -7}), c.time);
        EXPECT_EQ(vertex_digest(v), c.digest) << "kind " << int(c.kind) << std::hex << " 0x" << vertex_digest(v);
    }
}

}  // namespace trap_mesh_test
}  // namespace tw
