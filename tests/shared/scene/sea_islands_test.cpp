/*
 * Checks where an ocean seed puts its islands, and how ships and zone queries react to them. The
 * charted and procedural generators are tested as pure functions of seed and cell: fixed
 * positions, pinned hashes and names, and equal results from several threads. The collision tests
 * build a ShipState, let the callee change it in place, then compare position, velocity and yaw
 * with hand-worked numbers. The last tests feed points on both sides of a boundary to the bank,
 * vault and ocean zone queries.
 */
#include "shared/scene/sea_islands.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/terrain_noise.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

TEST(SeaIslands, ChartedPlacementDocksAndCells) {
    const float h = static_cast<float>(1000.0 * 0.8660254037844386);
    struct Case { float x, z; int32_t q, r; };
    // The chart cell is the world position in steps of 125, rounded, with r running against z. For
    // the first row, -1500 / 125 = -12, and 2598.08 / 125 = 20.78 rounds to 21, positive because z
    // is negative.
    const Case want[6] = {{-1500, -3 * h, -12, 21}, {3000, 0, 24, 0},  {-3000, 0, -24, 0},
                          {2000, 4 * h, 16, -28},   {1500, -3 * h, 12, 21}, {-1500, 3 * h, -12, -21}};
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{0xDEADBEEFCAFEull}}) {
        const ChartedSeaIslands isles = charted_sea_islands(seed);
        for (int i = 0; i < 6; ++i) {
            const SeaIsland& s = isles[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(s.pos.x, want[i].x);
            // h is already rounded to float, so 3 * h rounds a second time and may miss the
            // island's z by a last bit. x is a whole number and can be compared exactly.
            EXPECT_FLOAT_EQ(s.pos.z, want[i].z);
            EXPECT_EQ(s.pos.y, 0.0f);
            EXPECT_EQ(s.chart_q, want[i].q);
            EXPECT_EQ(s.chart_r, want[i].r);
            EXPECT_EQ(static_cast<int>(s.biome), s.kind + 1);
            // The first four islands have a fixed kind equal to their index, under each seed tried
            // here. The last two take a hashed kind, so for them just the link between biome and
            // kind is checked.
            if (i < 4) {
                EXPECT_EQ(s.kind, i);
            }
            EXPECT_EQ(s.radius, island_biome_config(s.biome).radius);
            // The dock faces the origin, radius + 14 out.
            const Vec3 d = s.dock - s.pos;
            EXPECT_NEAR(hypot_f(d.x, d.z), s.radius + 14.0f, 1e-3f);
            // The cross product is near zero when the dock lies on the line through the origin and
            // the island. The products reach about 129 * 3000, where float rounding is coarse,
            // hence the tolerance of 1.
            EXPECT_NEAR(d.x * s.pos.z - d.z * s.pos.x, 0.0f, 1.0f);
            // A dock on the far side would pass the two checks above as well; the negative dot
            // product picks the side towards the origin.
            EXPECT_LT(d.x * s.pos.x + d.z * s.pos.z, 0.0f);
            EXPECT_NE(s.seed, 0u);
            EXPECT_LT(std::strlen(s.name), 40u);
        }
    }
    // Exact z bits: the product is taken in double and rounded once.
    EXPECT_EQ(bits(charted_sea_islands(0)[3].pos.z), bits(static_cast<float>(4.0 * 0.8660254037844386 * 1000.0)));
}

TEST(SeaIslands, DefaultSeedTablesAndGolden) {
    const ChartedSeaIslands a = charted_sea_islands(0);
    const ChartedSeaIslands b = charted_sea_islands(kDefaultOceanSeed);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i].seed, b[i].seed);
        EXPECT_STREQ(a[i].name, b[i].name);
        // STREQ stops at the NUL. The byte compare also covers what lies behind it, so leftover
        // bytes in the buffer must be reproducible too.
        EXPECT_EQ(0, std::memcmp(a[i].name, b[i].name, sizeof(a[i].name)));
    }
    // The order matches kinds 0 to 3, so index i serves as both island and kind. The market id is
    // built from the same word, as in "earth_isle".
    const char* elems[4] = {"earth", "wind", "fire", "aether"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(a[i].elem_id, elems[i]);
        EXPECT_EQ(std::string(a[i].market_id), std::string(elems[i]) + "_isle");
    }
    EXPECT_EQ(a[2].beacon_color[0], 1.0f);
    EXPECT_EQ(a[2].beacon_color[1], 0.36f);
    // Golden: hashed kinds, seeds and names of the default ocean.
    struct Golden { uint8_t kind; uint64_t seed; const char* name; };
    // Any change to the hashing or to the choice of name words shows up here, and it would also
    // change the default ocean that players see.
    const Golden golden[6] = {
    {0, 0x186BAB4439EE3202ull, "Thornroot Isle"},
    {1, 0xDEDC8838EACD776Aull, "Stormcrest Reach"},
    {2, 0x5E2F3D85A6FB0935ull, "Ashen Isle"},
    {3, 0x2424EBC46301FF0Full, "Obsidian Isle"},
    {0, 0x9D5134D096F56E9Cull, "Cragholm Atoll"},
    {1, 0x539C1DC5B3616597ull, "Zephyr Atoll"},
    };
    for (int i = 0; i < 6; ++i) {
        // Setting this variable, even to an empty value, prints rows ready to paste into the table
        // and skips the golden checks, so a pass in that mode says nothing about these values.
        if (std::getenv("TW_PRINT_GOLDEN")) {
            std::printf("    {%u, 0x%016llXull, \"%s\"},\n", a[i].kind, static_cast<unsigned long long>(a[i].seed),
                        a[i].name);
            continue;
        }
        EXPECT_EQ(a[i].kind, golden[i].kind);
        EXPECT_EQ(a[i].seed, golden[i].seed);
        EXPECT_STREQ(a[i].name, golden[i].name);
    }
}

TEST(SeaIslands, NameBufferStartsAsProceduralIsle) {
    // Names shorter than "Procedural Isle" leave its tail after their NUL.
    for (int32_t q = -6; q <= 6; ++q) {
        const SeaIsland s = procedural_sea_island(7, q, 3);
        const size_t n = std::strlen(s.name);
        ASSERT_GT(n, 0u);
        const char* pre = "Procedural Isle";
        // With "Ashen Isle" n is 10 and the NUL sits at index 10, so indices 11 to 14 must still
        // read "Isle" from the longer default text.
        for (size_t i = n + 1; i < 15; ++i) EXPECT_EQ(s.name[i], pre[i]);
        // Behind both the name and the 15 letters of the default text, the rest of the 40 bytes
        // must be zero.
        for (size_t i = std::max<size_t>(n + 1, 15); i < 40; ++i) EXPECT_EQ(s.name[i], 0);
    }
}

TEST(SeaIslands, ChartCellsAndProceduralIsles) {
    // 100 cells * 125 would be 12500; the position is pulled back to a distance of 10500 from the
    // origin.
    EXPECT_EQ(seachart_island_pos(100, 0), (Vec3{10500, 0, 0}));
    // r counts against z: -3 * 125 gives -375, which is flipped to +375.
    EXPECT_EQ(seachart_island_pos(0, -3), (Vec3{0, 0, 375}));
    // The centre cell has length zero, so limiting the distance must not divide by it.
    EXPECT_EQ(seachart_island_pos(0, 0), (Vec3{0, 0, 0}));
    // The extreme cells must be scaled in a type wider than int32_t, since INT32_MAX * 125 does
    // not fit. The limit then applies as for any far cell.
    const Vec3 far = seachart_island_pos(INT32_MIN, INT32_MAX);
    EXPECT_NEAR(hypot_f(far.x, far.z), 10500.0f, 0.01f);
    struct Case { int32_t q, r; int kind; };
    // On an axis the direction alone picks the kind: +r gives 0, +q gives 1, -q gives 2 and -r
    // gives 3.
    for (const Case c : {Case{0, 5, 0}, Case{4, 0, 1}, Case{-7, 0, 2}, Case{0, -2, 3}}) {
        const SeaIsland s = procedural_sea_island(12345, c.q, c.r);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.chart_q, c.q);
        EXPECT_EQ(s.chart_r, c.r);
        EXPECT_EQ(s.pos, seachart_island_pos(c.q, c.r));
    }
    // Off the axes (the origin included) the kind is hashed; seed 0 is the default ocean.
    const SeaIsland o0 = procedural_sea_island(0, 0, 0);
    const SeaIsland o1 = procedural_sea_island(kDefaultOceanSeed, 0, 0);
    // The kind is the low two bits of the cell hash. Seed 0 has to be replaced by the default seed
    // before hashing, or this would differ.
    EXPECT_EQ(o0.kind, sea_detail::cell_hash_a(kDefaultOceanSeed, 0, 0) & 3u);
    EXPECT_EQ(o0.seed, o1.seed);
    EXPECT_EQ(o0.dock, (Vec3{0, 0, o0.radius + 14.0f}));  // at the origin the dock lies towards +z
    // Extreme cells hash without overflow.
    const SeaIsland e = procedural_sea_island(1, INT32_MAX, INT32_MIN);
    EXPECT_LT(e.kind, 4);
}

TEST(SeaIslands, ChartedIslandsAgreeAcrossThreads) {
    const ChartedSeaIslands want_a = charted_sea_islands(0);
    const ChartedSeaIslands want_b = charted_sea_islands(0x1234567ull);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 200; ++k) {
                // Adding t staggers the threads, so at the same k some ask for one seed and some
                // for the other. A result cached without regard to the seed would be caught.
                const bool use_a = ((k + t) % 3) != 0;
                const ChartedSeaIslands got = charted_sea_islands(use_a ? 0 : 0x1234567ull);
                const ChartedSeaIslands& want = use_a ? want_a : want_b;
                for (int i = 0; i < 6; ++i) {
                    if (got[i].seed != want[i].seed || got[i].pos != want[i].pos ||
                        std::strcmp(got[i].name, want[i].name) != 0) {
                        // Each thread writes just its own int, so no lock is needed. A
                        // vector<bool> would not do here, because its neighbouring elements share
                        // memory.
                        ++failures[t];
                    }
                }
            }
        });
    }
    // The counters may be read only after the join. The threads also hold references to locals,
    // and destroying a thread that is still joinable ends the program.
    for (std::thread& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

ShipState ship_at_sea_islands(float x, float z, float yaw = 0.0f) {
    ShipState s;
    s.pos = Vec3{x, 0.0f, z};
    s.yaw = yaw;
    return s;
}

TEST(ShipIslandCollision, ChartIsleDiscAndSinking) {
    // Cell (40, -40) lies at (5000, 0, 5000), short of the 10500 limit.
    const Vec3 c = seachart_island_pos(40, -40);
    ShipState s = ship_at_sea_islands(c.x, c.z);
    s.vel = Vec3{0, 0, -3};
    collide_ship_with_islands(s, true, 40, -40);
    EXPECT_EQ(s.pos.x, c.x);
    // A ship at the exact centre has no outward direction, so +z is taken: z goes from 5000 to
    // 5013.1.
    EXPECT_EQ(s.pos.z, c.z + 13.1f);
    EXPECT_EQ(s.vel.z, 0.0f);  // inward velocity removed
    // Without the chart isle nothing moves there; a sinking ship never moves.
    ShipState free = ship_at_sea_islands(c.x, c.z);
    collide_ship_with_islands(free, false, 40, -40);
    EXPECT_EQ(free.pos, (Vec3{c.x, 0, c.z}));
    ShipState sinking = ship_at_sea_islands(c.x, c.z);
    sinking.flags = 0x04;
    float yaw_rate = 0.3f;
    collide_ship_with_islands(sinking, yaw_rate, true, 40, -40);
    EXPECT_EQ(sinking.pos, (Vec3{c.x, 0, c.z}));
    EXPECT_EQ(yaw_rate, 0.3f);
    // This is the middle of the harbour pier, so the sinking exemption is checked for the pier as
    // well as for the chart isle.
    ShipState at_pier = ship_at_sea_islands(4.4f, 75.5f);
    at_pier.flags = 0x04;
    collide_ship_with_islands(at_pier, false, 0, 0);
    EXPECT_EQ(at_pier.pos, (Vec3{4.4f, 0, 75.5f}));
}

TEST(ShipIslandCollision, ShoreRingAndCoveChannel) {
    const SeaIsland wind = charted_sea_islands(0)[1];  // (3000, 0), radius 115
    // The expected numbers below depend on this radius, for example 115 + 3.6 = 118.6, so the test
    // stops here if it changes.
    ASSERT_EQ(wind.radius, 115.0f);
    const float cx = wind.pos.x;
    const float cz = wind.pos.z;
    struct Case {
        const char* name;
        float lx, y, lz;
        Vec3 vel;
        float want_lx, want_lz;
        Vec3 want_vel;
    };
    // Positions are relative to the island centre. The cove opens towards -x, where the dock faces
    // the origin, and there the shore ring gives way to a channel. Its side limit is 18 + 2.6 =
    // 20.6 for a tall mast and 18 + 4.7 = 22.7 for one lowered by y = -3. A push removes just the
    // velocity that runs against it: +1 in z is lost at the side, while -1 is kept.
    const Case cases[] = {
        {"shore ring pushes out to R + 3.6", 100, 0, 0, {-5, 0, 1}, 118.6f, 0, {0, 0, 1}},
        {"outside the ring nothing happens", 130, 0, 0, {-5, 0, 1}, 130, 0, {-5, 0, 1}},
        {"ring at the very centre goes +z", 0, 0, 0, {0, 0, 0}, 0, 118.6f, {0, 0, 0}},
        {"cove mouth caps local x at w + 6.4", -60, 0, 28, {2, 0, 1}, -62.6f, 28, {0, 0, 1}},
        {"tall mast keeps within 2.6 of the cove line", -80, 0, 26, {0, 0, 1}, -80, 20.6f, {0, 0, 0}},
        {"low mast may use 4.7", -80, -3, 26, {0, 0, -1}, -80, 22.7f, {0, 0, -1}},
        {"low mast below the side line is left", -80, -3, 22, {0, 0, 1}, -80, 22, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipState s = ship_at_sea_islands(cx + c.lx, cz + c.lz);
        s.pos.y = c.y;
        s.vel = c.vel;
        float yaw_rate = 0.0f;
        collide_ship_with_islands(s, yaw_rate, false, 0, 0);
        // Near x = 3000 floats are about 0.00024 apart, so subtracting the centre cannot give back
        // the local value exactly.
        EXPECT_NEAR(s.pos.x - cx, c.want_lx, 1e-3f);
        EXPECT_NEAR(s.pos.z - cz, c.want_lz, 1e-3f);
        EXPECT_EQ(s.vel, c.want_vel);
        // Shore and cove contacts shift the ship without turning it, unlike the pier.
        EXPECT_EQ(s.yaw, 0.0f);
    }
}

TEST(ShipIslandCollision, PierRectangleProbes) {
    // Harbour-pier shape at the origin: axis +z, half-width 2.6, half-length 10.5.
    ShipState s = ship_at_sea_islands(4.0f, 0.0f);
    s.vel = Vec3{-2, 0, 0.5f};
    float yaw_rate = 0.0f;
    // The ship's centre is 4.0 from the pier axis but needs 2.6 + 2.65 = 5.25, so it overlaps by
    // 1.25.
    sea_detail::push_ship_out_of_rect(s, yaw_rate, 0, 0, 0, 1, 2.6f, 10.5f, 2.65f);
    // The centre probe ends 2.65 outside the side face; the inward velocity is gone.
    EXPECT_NEAR(s.pos.x, 5.25f, 0.01f);
    EXPECT_EQ(s.vel.x, 0.0f);
    EXPECT_EQ(s.vel.z, 0.5f);
    // The bow probe touched first (turning to port), then the stern (back).
    EXPECT_LT(std::fabs(s.yaw), 0.01f);
    // The two opposite nudges nearly cancel. A remainder other than zero shows that the probes did
    // turn the ship and not just move it.
    EXPECT_NE(s.yaw, 0.0f);
    EXPECT_LT(yaw_rate, 0.0f);
    // Inside the rectangle a probe leaves by the nearer side; sign(0) is +1.
    ShipState mid = ship_at_sea_islands(0.0f, 0.0f, kPi * 0.5f);
    // A yaw of pi/2 lays the hull across the pier with its bow towards +x.
    sea_detail::push_ship_out_of_rect(mid, yaw_rate, 0, 0, 0, 1, 2.6f, 10.5f, 2.65f);
    EXPECT_LE(mid.pos.x, -2.6f);
    // A zero axis reads (0, 1); the yaw rate stays within +-0.65.
    ShipState hard = ship_at_sea_islands(0.0f, -1.0f);
    hard.vel = Vec3{0, 0, 50};
    // Starting 0.01 below the limit lets even a small positive nudge cross it if the rate is not
    // clamped.
    float fast = 0.64f;
    sea_detail::push_ship_out_of_rect(hard, fast, 0, 0, 0, 0, 2.6f, 10.5f, 2.65f);
    EXPECT_LE(std::fabs(fast), 0.65f);
}

TEST(ShipIslandCollision, PierContactTurnsTheRecordsYawRate) {
    // The record's own yaw rate (the member the wire calls heave) takes the
    // pier's turning nudge, the same as the motion step's explicit one.
    ShipState s = ship_at_sea_islands(4.4f + 4.0f, 75.5f);
    s.vel = Vec3{-2, 0, 0.5f};
    s.heave = 0.2f;
    // Copied after heave is set, so both ships enter the contact with the same 0.2.
    ShipState twin = s;
    float yaw_rate = twin.heave;
    collide_ship_with_islands(twin, yaw_rate, false, 0, 0);
    collide_ship_with_islands(s, false, 0, 0);
    // Proves that the pier was touched; without contact the comparisons below would hold
    // trivially.
    EXPECT_NE(yaw_rate, 0.2f);
    EXPECT_EQ(bits(s.heave), bits(yaw_rate));
    EXPECT_EQ(s.pos, twin.pos);
    EXPECT_EQ(bits(s.yaw), bits(twin.yaw));
    EXPECT_LE(std::fabs(s.heave), 0.65f);
}

TEST(ShipIslandCollision, ArchClearance) {
    struct Case {
        const char* name;
        Vec3 pos;
        Vec3 vel;
        uint8_t flags;
        bool blocked, steered;
        float clearance;
        Vec3 want_pos, want_vel;
    };
    // The clearance is read at the ship's starting point: 16.5 near the middle, 6.4 at the side,
    // and 1000 where no limit applies. A mast top of 8 + 8.6 = 16.6 fits nowhere, so the ship goes
    // back along the axis and loses its forward speed. At the side 8.6 exceeds 6.4 but fits under
    // 16.5, so the ship is moved sideways from z = 10.8 to 8.0 and keeps its forward speed.
    const Case cases[] = {
        {"mast top exactly at the crown passes", {10, 7.9f, 0.8f}, {3, 0, 0}, 0, false, false, 16.5f,
         {10, 7.9f, 0.8f}, {3, 0, 0}},
        {"too tall everywhere is pushed back to the entrance", {10, 8, 0.8f}, {3, 0, 1}, 0, true, false, 16.5f,
         {-2.2f, 8, 0.8f}, {0, 0, 1}},
        {"too tall at the side is steered to the crown", {10, 0, 10.8f}, {1, 0, 1}, 0, false, true, 6.4f,
         {10, 0, 8.0f}, {1, 0, 0}},
        {"steering keeps an inward velocity", {10, 0, 10.8f}, {1, 0, -1}, 0, false, true, 6.4f,
         {10, 0, 8.0f}, {1, 0, -1}},
        {"beyond the arch", {40, 20, 0.8f}, {1, 0, 0}, 0, false, false, 1000.0f, {40, 20, 0.8f}, {1, 0, 0}},
        {"sinking ships are left alone", {10, 8, 0.8f}, {3, 0, 0}, 0x04, false, false, 1000.0f,
         {10, 8, 0.8f}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipState s;
        s.pos = c.pos;
        s.vel = c.vel;
        s.flags = c.flags;
        // The direction has length 2 on purpose of the expected distances: x = -2.2 comes out only
        // if it is normalised first.
        const ShipArchClearance r =
            evaluate_ship_arch_clearance(s, Vec3{0, 0, 0}, Vec3{2, 0, 0}, 30, 13, 7.2f, 16.5f, 6.4f, 8.6f);
        EXPECT_EQ(r.blocked, c.blocked);
        EXPECT_EQ(r.steered, c.steered);
        EXPECT_EQ(r.clearance_y, c.clearance);
        // A sinking ship returns before its mast is measured and reports 0; one beyond the arch
        // still reports its mast top.
        EXPECT_EQ(r.mast_top_y, c.flags ? 0.0f : c.pos.y + 8.6f);
        EXPECT_NEAR(s.pos.x, c.want_pos.x, 1e-5f);
        EXPECT_NEAR(s.pos.z, c.want_pos.z, 1e-5f);
        EXPECT_EQ(s.vel, c.want_vel);
        EXPECT_EQ(s.pos - c.pos, r.push);
    }
}

TEST(ShipIslandCollision, WorldTransform) {
    ShipState s = ship_at_sea_islands(1, 2);
    s.pos.y = 3;
    s.yaw = kPi * 0.5f;
    const Transform t = ship_world_transform(s);
    EXPECT_EQ(t.pos, (Vec3{1, 3, 2}));
    const Vec3 bow = t.transform_vector({0, 0, 1});
    // Positive yaw turns local +z towards +x, positive pitch dips it towards -y, and positive roll
    // lifts local +x towards +y.
    EXPECT_NEAR(bow.x, 1.0f, 1e-6f);
    EXPECT_NEAR(bow.z, 0.0f, 1e-6f);
    s.yaw = 0.0f;
    s.pitch = kPi * 0.5f;
    const Vec3 pitched = ship_world_transform(s).transform_vector({0, 0, 1});
    EXPECT_NEAR(pitched.y, -1.0f, 1e-6f);
    s.pitch = 0.0f;
    s.roll = kPi * 0.5f;
    const Vec3 rolled = ship_world_transform(s).transform_vector({1, 0, 0});
    EXPECT_NEAR(rolled.y, 1.0f, 1e-6f);
    // Order q_yaw * q_pitch * q_roll: roll applies first.
    s.yaw = 0.3f;
    s.pitch = 0.2f;
    s.roll = 0.1f;
    // Each factor holds half its angle, as in 0.3 / 2 = 0.15, with w last. The product is compared
    // exactly, so the code must multiply in this same grouping.
    const Quat want = quat_mul(quat_mul(Quat{0, sin_f(0.15f), 0, cos_f(0.15f)},
                                        Quat{sin_f(0.1f), 0, 0, cos_f(0.1f)}),
                               Quat{0, 0, sin_f(0.05f), cos_f(0.05f)});
    EXPECT_EQ(ship_world_transform(s).rot, want);
}

TEST(SafeAutoBank, Zones) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 p;
        bool restricted;
        IslandBiome biome;
        bool want;
    };
    // The restricted flag closes the harbour, the home waters and the docks, but not the crypts or
    // the personal island. Height matters at the dueling ring: y = 9.5 is refused, while y = 5
    // beneath it is allowed. The earth dock reaches 18 from z = 116, hence the pair at 17.9 and
    // 18.1.
    const Case cases[] = {
        {"empty crypt cell", ArenaId::EmptyCryptCell, {50, 0, 50}, true, IslandBiome::HomeFjord, true},
        {"personal crypt", ArenaId::PersonalCrypt, {50, 0, 50}, true, IslandBiome::HomeFjord, true},
        {"hub open ground", ArenaId::GraveyardHub, {-100, 0, 50}, false, IslandBiome::HomeFjord, true},
        {"hub dueling ring", ArenaId::GraveyardHub, {16, 9.5f, 4}, false, IslandBiome::HomeFjord, false},
        {"hub under the dueling ring", ArenaId::GraveyardHub, {16, 5.0f, 4}, false, IslandBiome::HomeFjord, true},
        {"hub cove ring", ArenaId::GraveyardHub, {-59, 0.8f, 31.5f}, false, IslandBiome::HomeFjord, false},
        {"hub colosseum floor", ArenaId::GraveyardHub, {68, 0, 24}, false, IslandBiome::HomeFjord, false},
        {"hub corner", ArenaId::GraveyardHub, {0, 0, -50}, false, IslandBiome::HomeFjord, false},
        {"hub harbour, free", ArenaId::GraveyardHub, {0, 0, 50}, false, IslandBiome::HomeFjord, true},
        {"hub harbour, restricted", ArenaId::GraveyardHub, {0, 0, 50}, true, IslandBiome::HomeFjord, false},
        {"ocean near home", ArenaId::OpenOcean, {0, 0, 0}, false, IslandBiome::HomeFjord, true},
        {"ocean near home, restricted", ArenaId::OpenOcean, {0, 0, 0}, true, IslandBiome::HomeFjord, false},
        {"open sea", ArenaId::OpenOcean, {700, 0, 700}, false, IslandBiome::HomeFjord, false},
        {"biome island 0", ArenaId::BiomeIsland, {90, 0, -90}, false, IslandBiome::HomeFjord, true},
        {"earth dock", ArenaId::BiomeIsland, {0, 0, 116 + 17.9f}, false, IslandBiome::Earth, true},
        {"beyond the earth dock", ArenaId::BiomeIsland, {0, 0, 116 + 18.1f}, false, IslandBiome::Earth, false},
        {"earth dock, restricted", ArenaId::BiomeIsland, {0, 0, 116}, true, IslandBiome::Earth, false},
        {"personal island", ArenaId::PersonalIsland, {500, 0, 500}, true, IslandBiome::HomeFjord, true},
        {"temple courtyard", ArenaId::TempleCourtyard, {50, 0, 50}, false, IslandBiome::HomeFjord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_in_safe_auto_bank_zone(c.arena, c.p, c.restricted, nullptr, 7, 99, c.biome), c.want);
    }
}

TEST(PointTests, VaultsAndSafeZone) {
    // In a personal crypt the position does not matter, not even one far outside the room.
    EXPECT_TRUE(is_near_any_friendly_vault_or_stand(ArenaId::PersonalCrypt, {999, -50, 999}, false, nullptr, 0));
    EXPECT_TRUE(is_near_any_friendly_vault_or_stand(ArenaId::GraveyardHub, {-48.5f, 0.8f, 34.5f}, true, nullptr, 0));
    // The same point counts once the flag is false, as the next check shows; the spots before and
    // after this pair count even with it set.
    EXPECT_FALSE(is_near_any_friendly_vault_or_stand(ArenaId::GraveyardHub, {28, 9.5f, -2.5f}, true, nullptr, 0));
    EXPECT_TRUE(is_near_any_friendly_vault_or_stand(ArenaId::GraveyardHub, {28, 9.5f, -2.5f}, false, nullptr, 0));
    EXPECT_TRUE(is_near_any_friendly_vault_or_stand(ArenaId::GraveyardHub, {26.2f, 9.5f, 6.2f}, true, nullptr, 0));
    EXPECT_FALSE(is_near_any_friendly_vault_or_stand(ArenaId::OpenOcean, {26.2f, 9.5f, 3.4f}, false, nullptr, 0));
    EXPECT_TRUE(is_near_any_friendly_vault_or_stand(ArenaId::PersonalIsland, {-3.4f, 0, 8.5f}, false, nullptr, 0));

    EXPECT_TRUE(is_in_ocean_safe_zone({0, 5, 96}, 0));
    // Depth is ignored: y = -40 is still inside. On this axis the home zone ends between z = 130
    // and 131.
    EXPECT_TRUE(is_in_ocean_safe_zone({0, -40, 130}, 0));
    EXPECT_FALSE(is_in_ocean_safe_zone({0, 0, 131}, 0));
    EXPECT_FALSE(is_in_ocean_safe_zone({700, 0, 700}, 0));
    // Island 0 sits at hex cell (0, -3): (-1500, -2598.08); radius 120 (biome 1).
    const SeaIsland isle = charted_sea_islands(0)[0];
    EXPECT_EQ(isle.radius, 120.0f);
    EXPECT_TRUE(is_in_ocean_safe_zone({isle.pos.x + 151.0f, 0, isle.pos.z}, 0));
    // Taken on the side away from the dock, so the dock's own zone cannot cover it. With the check
    // above, this puts the island's edge between 151 and 153.
    EXPECT_FALSE(is_in_ocean_safe_zone({isle.pos.x - 153.0f, 0, isle.pos.z}, 0));
    // The dock is 134 from the centre, at about (67, 116). Adding 45 in x gives (112, 116), about
    // 161 out and past the island's own zone, so the dock's zone must cover it. The dock from seed
    // 0 can be used with another seed because placement does not depend on it.
    EXPECT_TRUE(is_in_ocean_safe_zone(isle.dock + Vec3{45.0f, 0, 0}, 0x7E5EA1420001ull));
}

}  // namespace
}  // namespace tw
