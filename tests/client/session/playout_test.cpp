/*
 * Fills a JitterBuffer by hand and asks choose_playout_pair what to draw at a chosen time. That
 * call moves the buffer's delay toward its jitter target, then fills a PlayoutFrame with two
 * snapshots, a blend factor and any extrapolation. PlayoutState carries the stall count from one
 * call to the next, so the order of calls matters. The filled frame then feeds interpolate_ships,
 * playout_world_time and playout_wind, whose results depend on the pair and alpha chosen before
 * them.
 */
#include "client/session/playout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

// Arrival equals the stamp, so the entries carry no network delay of their own; tests set jitter_s
// directly. Entries are appended as given, and callers add them in rising stamp order.
void add(JitterBuffer& jb, uint32_t tick, double stamp) {
    TimedSnapshot e;
    e.stamp_s = stamp;
    e.arrival_s = stamp;
    e.snapshot.tick = tick;
    jb.entries.push_back(std::move(e));
}

TEST(Playout, TargetDelayFromJitter) {
    struct Case { double jitter, want; };
    // The target is 0.052 + 2.1 x jitter, held to 0.052..0.11: jitter 0.01 gives 0.073, while 0.03
    // would give 0.115 and is capped. A negative jitter gets the floor.
    for (const Case& c : std::initializer_list<Case>{{0.0, 0.052}, {0.01, 0.073}, {0.02, 0.094},
                                                      {0.03, 0.11}, {0.5, 0.11}, {-1.0, 0.052}}) {
        EXPECT_NEAR(playout_target_delay(c.jitter), c.want, 1e-12) << c.jitter;
    }
}

TEST(Playout, DelayRisesFastAndFallsSlowly) {
    JitterBuffer jb;
    add(jb, 10, 0.0);
    PlayoutState st;
    PlayoutFrame f;
    const double frame = 1.0 / 60.0;
    jb.delay_s = 0.052;
    jb.jitter_s = 0.03;  // target 0.11
    choose_playout_pair(jb, st, 1.0, frame, f);
    EXPECT_NEAR(jb.delay_s, 0.052 + frame * 0.18, 1e-12);  // 3 ms per frame at 60 fps
    jb.delay_s = 0.11;
    jb.jitter_s = 0.0;  // target 0.052
    choose_playout_pair(jb, st, 1.0, frame, f);
    EXPECT_NEAR(jb.delay_s, 0.11 - frame * 0.035, 1e-12);  // 0.58 ms per frame
    // A hitch counts as at most 50 ms of step; a step never overshoots the target.
    jb.delay_s = 0.052;
    jb.jitter_s = 0.001;  // target 0.0541
    // The 1 s frame counts as 50 ms, which at 0.18 per second allows a rise of 9 ms. The target is
    // only 2.1 ms away, so the delay lands on it exactly.
    choose_playout_pair(jb, st, 2.0, 1.0, f);
    EXPECT_NEAR(jb.delay_s, playout_target_delay(0.001), 1e-12);
}

TEST(Playout, PairAlphaAndExtrapolation) {
    JitterBuffer jb;
    jb.delay_s = jb.jitter_s = 0.0;
    PlayoutState st;
    PlayoutFrame f;
    // Empty: nothing drawn.
    choose_playout_pair(jb, st, 1.0, 0.016, f);
    EXPECT_EQ(f.drawn, nullptr);
    EXPECT_EQ(f.alpha, 1.0f);
    add(jb, 100, 1.00);
    add(jb, 101, 1.02);
    add(jb, 102, 1.021);  // 1 ms after the one before
    add(jb, 103, 1.06);
    const double d = 0.052;  // the delay at the jitter of 0 stays at the floor
    struct Case {
        const char* name;
        double now;
        uint32_t prev, drawn;
        float alpha;
        float extrap;
    };
    // Playback time is now minus the delay. At 1.005 it is 5 ms into the 20 ms gap from 1.00 to
    // 1.02, so alpha is 0.25. At 1.0205 it is 0.5 ms past tick 101, divided by 4 ms rather than
    // the real 1 ms: 0.125. Past the newest stamp of 1.06 both pointers name tick 103, and the
    // 0.44 s overrun of the last case is cut to 0.085.
    for (const Case& c : std::initializer_list<Case>{
             {"before the oldest", 0.99 + d, 100, 100, 1.0f, 0.0f},
             {"a quarter in", 1.005 + d, 100, 101, 0.25f, 0.0f},
             {"three quarters in", 1.015 + d, 100, 101, 0.75f, 0.0f},
             {"tiny gap uses 4 ms", 1.0205 + d, 101, 102, 0.125f, 0.0f},
             {"extrapolating", 1.10 + d, 103, 103, 1.0f, 0.04f},
             {"held after 85 ms", 1.50 + d, 103, 103, 1.0f, 0.085f},
         }) {
        // The empty-buffer call began from a delay of 0, so the delay is set here to keep playback
        // time at exactly now - d.
        jb.delay_s = d;
        choose_playout_pair(jb, st, c.now, 0.016, f);
        ASSERT_NE(f.drawn, nullptr) << c.name;
        EXPECT_EQ(f.previous->snapshot.tick, c.prev) << c.name;
        EXPECT_EQ(f.drawn->snapshot.tick, c.drawn) << c.name;
        EXPECT_NEAR(f.alpha, c.alpha, 1e-4f) << c.name;
        EXPECT_NEAR(f.extrapolation_s, c.extrap, 1e-6f) << c.name;
    }
}

TEST(Playout, ExtrapolationCountsOncePerStall) {
    JitterBuffer jb;
    jb.jitter_s = 0.0;
    jb.delay_s = 0.052;
    add(jb, 1, 1.0);
    add(jb, 2, 1.0167);
    PlayoutState st;
    PlayoutFrame f;
    // Playback runs from 1.048 upward, already past the newest stamp of 1.0167, so all 30 frames
    // belong to one stall.
    for (int i = 0; i < 30; ++i) choose_playout_pair(jb, st, 1.1 + i * 0.0167, 0.0167, f);
    EXPECT_EQ(st.extrapolation_starts, 1u);
    EXPECT_TRUE(st.extrapolating);
    EXPECT_EQ(st.buffer_lead_ms, 0.0f);
    add(jb, 3, 2.0);  // the stall ends
    // Playback at about 1.848 falls between 1.0167 and 2.0 again, which clears the flag and lets
    // the next overrun count as a second start.
    choose_playout_pair(jb, st, 1.9, 0.0167, f);
    EXPECT_FALSE(st.extrapolating);
    for (int i = 0; i < 5; ++i) choose_playout_pair(jb, st, 2.2 + i * 0.0167, 0.0167, f);
    EXPECT_EQ(st.extrapolation_starts, 2u);
}

TEST(Playout, ShipsWorldTimeAndWind) {
    JitterBuffer jb;
    jb.jitter_s = 0.0;
    jb.delay_s = 0.052;
    add(jb, 600, 1.0);
    add(jb, 601, 1.02);
    ShipState a;
    a.ship_id = 5;
    a.pos = Vec3{0.0f, 0.0f, 0.0f};
    a.yaw = 3.0f;
    ShipState b = a;
    b.pos = Vec3{2.0f, 0.0f, -4.0f};
    b.yaw = -3.0f;
    ShipState only_new;
    only_new.ship_id = 9;
    only_new.pos = Vec3{7.0f, 1.0f, 7.0f};
    jb.entries[0].snapshot.ships = {a};
    jb.entries[1].snapshot.ships = {b, only_new};
    jb.entries[1].snapshot.wind_dir_x = 0.0f;
    // Deliberately not unit length: the wind direction must come out normalised.
    jb.entries[1].snapshot.wind_dir_z = 2.0f;
    jb.entries[1].snapshot.wind_speed = 23.0f;
    PlayoutState st;
    PlayoutFrame f;
    choose_playout_pair(jb, st, 1.01 + 0.052, 0.016, f);
    ASSERT_NEAR(f.alpha, 0.5f, 1e-5f);
    interpolate_ships(f, f.ships);
    ASSERT_EQ(f.ships.size(), 2u);
    EXPECT_NEAR(f.ships[0].pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.ships[0].pos.z, -2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(f.ships[0].yaw), 3.14159f, 1e-3f);  // the short way, across pi
    EXPECT_EQ(f.ships[1].pos, only_new.pos);
    // Halfway between ticks 600 and 601 at 60 ticks per second; the 99.0 passed in plays no part
    // while a pair is drawn.
    EXPECT_NEAR(playout_world_time(f, 99.0), 600.5 / 60.0, 1e-9);
    f.world_time_s = playout_world_time(f, 99.0);
    const OceanWindState w = playout_wind(f);
    EXPECT_NEAR(w.dir.z, 1.0f, 1e-6f);
    EXPECT_EQ(w.speed_mps, 23.0f);
    EXPECT_EQ(w.strength, 1.45f);
    // The agent override sets strength and speed; direction stays the snapshot's.
    struct Case {
        float level;
        float strength;
    };
    // A level from 0 to 1 maps to 0.25 + 1.45 x level, so 0.5 gives 0.975, and larger levels count
    // as 1. Negative and NaN levels leave the snapshot's wind in force.
    for (const Case& c : std::initializer_list<Case>{{0.0f, 0.25f}, {0.5f, 0.975f}, {1.0f, 1.7f}, {-0.5f, 1.45f},
                                                     {NAN, 1.45f}, {1e30f, 1.7f}}) {
        const OceanWindState o = playout_wind(f, c.level);
        EXPECT_FLOAT_EQ(o.strength, c.strength) << c.level;
        EXPECT_FLOAT_EQ(o.speed_mps, c.level >= 0.0f ? 11.5f * c.strength : 23.0f) << c.level;
        EXPECT_NEAR(o.dir.z, 1.0f, 1e-6f);
    }
    // The local warrior aboard ship 5 is drawn where the interpolated ship carries it.
    const Vec3 r = local_render_position(true, Vec3{0.0f, 0.0f, 0.0f}, 5, f.ships);
    EXPECT_NEAR(r.x, 1.0f, 1e-4f);
    EXPECT_EQ(local_render_position(false, Vec3{3.0f, 3.0f, 3.0f}, 0, f.ships), (Vec3{}));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Playout, OpenOceanShipsStayClearOfThePinnedIsle) {
    JitterBuffer jb;
    add(jb, 10, 0.0);
    WorldSnapshotMsg& s = jb.entries[0].snapshot;
    s.chart_pin_active = 1;
    s.chart_pin_x = 3;
    s.chart_pin_z = -2;
    const Vec3 isle = seachart_island_pos(3, -2);
    ShipState own;
    own.ship_id = 4;
    own.owner_id = 77;
    own.pos = Vec3{isle.x + 1.0f, 0.0f, isle.z};
    s.ships = {own};
    PlayoutState st;
    PlayoutFrame f;
    // With a single entry, previous and drawn are the same snapshot, so no blending shifts the
    // ship before the isle check.
    choose_playout_pair(jb, st, 1.0, 0.016, f);
    interpolate_ships(f, f.ships, ArenaId::OpenOcean, 77);
    ASSERT_EQ(f.ships.size(), 1u);
    EXPECT_GE(std::hypot(f.ships[0].pos.x - isle.x, f.ships[0].pos.z - isle.z), 13.0f);
    // Someone else's ship is not held off the viewer's pinned isle; nor is any ship outside the ocean.
    interpolate_ships(f, f.ships, ArenaId::OpenOcean, 78);
    // An exact match also shows that the ships are rebuilt from the snapshot, since f.ships still
    // held the pushed-out position.
    EXPECT_EQ(f.ships[0].pos.x, own.pos.x);
    interpolate_ships(f, f.ships, ArenaId::GraveyardHub, 77);
    EXPECT_EQ(f.ships[0].pos.x, own.pos.x);
}

}  // namespace
}  // namespace tw
