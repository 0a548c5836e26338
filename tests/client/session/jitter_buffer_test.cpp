#include "client/session/jitter_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace tw {
namespace {

WorldSnapshotMsg snap(uint32_t tick, uint64_t region = 1) {
    WorldSnapshotMsg s;
    s.region_id = region;
    s.tick = tick;
    return s;
}

struct Buffer {
    JitterBuffer jb;
    CurrentSnapshot cur;
    PushOutcome push(uint32_t tick, double now, uint64_t region = 1) {
        return push_snapshot_to_jitter_buffer(jb, cur, snap(tick, region), now);
    }
};

TEST(JitterBuffer, FirstSnapshotSeedsTheClock) {
    Buffer b;
    b.jb.jitter_s = 0.05;
    b.jb.delay_s = 0.09;
    EXPECT_EQ(b.push(600, 12.5), PushOutcome::BufferedAdopt);
    ASSERT_EQ(b.jb.entries.size(), 1u);
    EXPECT_TRUE(b.jb.seeded);
    EXPECT_EQ(b.jb.jitter_s, 0.008);
    EXPECT_EQ(b.jb.delay_s, 0.052);
    EXPECT_EQ(b.jb.entries[0].stamp_s, 12.5);
    EXPECT_EQ(b.jb.entries[0].arrival_s, 12.5);
    EXPECT_TRUE(b.cur.held);
    EXPECT_EQ(b.cur.snapshot.tick, 600u);
    // The tick factor is the float 1/60 widened, not the double 1/60.
    EXPECT_EQ(b.jb.offset_s, 12.5 - 600.0 * static_cast<double>(1.0f / 60.0f));
    EXPECT_NE(b.jb.offset_s, 12.5 - 600.0 / 60.0);
}

TEST(JitterBuffer, TicksBehindTheNewest) {
    struct Case {
        const char* name;
        uint32_t tick;
        PushOutcome want;
        size_t entries_after;
        bool reseeded;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"same tick is stale", 500, PushOutcome::DroppedStale, 3, false},
             {"one behind is stale", 499, PushOutcome::DroppedStale, 3, false},
             {"90 behind is stale", 410, PushOutcome::DroppedStale, 3, false},
             {"91 behind flushes and reseeds", 409, PushOutcome::BufferedAdopt, 1, true},
             {"next tick is buffered and adopted", 501, PushOutcome::BufferedAdopt, 4, false},
         }) {
        Buffer b;
        b.push(498, 1.0);
        b.push(499, 1.0167);
        b.push(500, 1.0333);
        b.jb.jitter_s = 0.02;
        const double offset = b.jb.offset_s;
        EXPECT_EQ(b.push(c.tick, 1.05), c.want) << c.name;
        EXPECT_EQ(b.jb.entries.size(), c.entries_after) << c.name;
        if (c.want == PushOutcome::DroppedStale) {
            EXPECT_EQ(b.cur.snapshot.tick, 500u) << c.name;  // the current snapshot stays
            EXPECT_EQ(b.jb.offset_s, offset) << c.name;
        } else {
            EXPECT_EQ(b.cur.snapshot.tick, c.tick) << c.name;
            EXPECT_EQ(b.jb.jitter_s == 0.008, c.reseeded) << c.name;
        }
    }
}

TEST(JitterBuffer, RegionChangeFlushes) {
    Buffer b;
    b.push(100, 1.0);
    b.push(101, 1.02);
    EXPECT_EQ(b.push(5, 1.04, 7), PushOutcome::BufferedAdopt);
    ASSERT_EQ(b.jb.entries.size(), 1u);
    EXPECT_EQ(b.jb.region_id, 7u);
    EXPECT_EQ(b.jb.entries[0].stamp_s, 1.04);
}

TEST(JitterBuffer, TheTwentyFifthEntryPushesOutTheOldest) {
    Buffer b;
    for (uint32_t i = 0; i < 24; ++i) b.push(100 + i, 1.0 + i * (1.0 / 60.0));
    ASSERT_EQ(b.jb.entries.size(), 24u);
    EXPECT_EQ(b.jb.entries.front().snapshot.tick, 100u);
    b.push(124, 1.0 + 24 * (1.0 / 60.0));
    ASSERT_EQ(b.jb.entries.size(), 24u);
    EXPECT_EQ(b.jb.entries.front().snapshot.tick, 101u);
    EXPECT_EQ(b.jb.entries.back().snapshot.tick, 124u);
}

TEST(JitterBuffer, StampSpacingPerTickOfGap) {
    struct Case {
        uint32_t second_tick;
        double min_gap_s;
    };
    for (const Case& c : std::initializer_list<Case>{{101, 0.85 * kTickS}, {102, 2 * 0.85 * kTickS},
                                                      {104, 4 * 0.85 * kTickS}}) {
        Buffer b;
        b.push(100, 3.0);
        b.push(c.second_tick, 3.0);  // the same instant
        ASSERT_EQ(b.jb.entries.size(), 2u);
        const double gap = b.jb.entries[1].stamp_s - b.jb.entries[0].stamp_s;
        EXPECT_GE(gap, c.min_gap_s - 1e-12) << c.second_tick;
    }
    // A re-based clock would stamp the next snapshot before the newest one:
    // the floor of 0.85 tick intervals per tick of gap holds it back.
    {
        Buffer b;
        b.push(100, 3.0);
        b.push(131, 3.0);  // 31 ticks early: the offset re-bases and the raw stamp is 3.0
        ASSERT_EQ(b.jb.entries.size(), 2u);
        EXPECT_DOUBLE_EQ(b.jb.entries[1].stamp_s - b.jb.entries[0].stamp_s, 31 * kTickS * 0.85);
    }
    // Stamps rise strictly even when snapshots bunch up.
    Buffer b;
    for (uint32_t i = 0; i < 10; ++i) b.push(200 + i, 5.0 + (i / 4) * 0.066);
    for (size_t i = 1; i < b.jb.entries.size(); ++i) {
        EXPECT_GT(b.jb.entries[i].stamp_s, b.jb.entries[i - 1].stamp_s);
    }
}

TEST(JitterBuffer, ClockSmoothingAndRebase) {
    Buffer b;
    b.push(60, 10.0);  // offset = 10 - 60 t
    const double offset0 = b.jb.offset_s;
    // Arriving 20 ms late: the offset moves 3.5 % of the way, the jitter rises at 0.18.
    b.push(61, 10.0 + kTickS + 0.02);
    EXPECT_NEAR(b.jb.offset_s, offset0 + 0.02 * 0.035, 1e-12);
    EXPECT_NEAR(b.jb.jitter_s, 0.008 + (0.02 - 0.008) * 0.18, 1e-12);
    // Arriving early: the offset follows at 0.12.
    const double o1 = b.jb.offset_s;
    b.push(62, 10.0 + 2 * kTickS);
    EXPECT_NEAR(b.jb.offset_s, o1 + ((10.0 + 2 * kTickS - 62 * kTickS) - o1) * 0.12, 1e-12);
    // An error above 0.35 s re-bases the offset and keeps the jitter and the queue.
    const double j = b.jb.jitter_s;
    b.push(63, 11.0);
    EXPECT_EQ(b.jb.offset_s, 11.0 - 63 * kTickS);
    EXPECT_EQ(b.jb.jitter_s, j);
    EXPECT_EQ(b.jb.entries.size(), 4u);
    // The jitter sample is capped at 0.1 s.
    Buffer c;
    c.push(60, 10.0);
    c.push(61, 10.0 + kTickS + 0.3);
    EXPECT_NEAR(c.jb.jitter_s, 0.008 + (0.1 - 0.008) * 0.18, 1e-12);
}

TEST(JitterBuffer, DeltaSectionsCarryOverFromTheCurrentSnapshot) {
    Buffer b;
    WorldSnapshotMsg full = snap(10);
    full.classes_included = 1;
    full.custom_classes.resize(2);
    full.custom_classes[1].crest = 9;
    full.vault_included = 1;
    full.vault.resize(3);
    full.vault[2].count = 7;
    full.armory_stands[3].has_build = 1;
    full.armory_stands[3].mainWeapon = 14;
    push_snapshot_to_jitter_buffer(b.jb, b.cur, std::move(full), 1.0);
    WorldSnapshotMsg delta = snap(11);  // both sections left out
    push_snapshot_to_jitter_buffer(b.jb, b.cur, std::move(delta), 1.02);
    ASSERT_EQ(b.cur.snapshot.custom_classes.size(), 2u);
    EXPECT_EQ(b.cur.snapshot.custom_classes[1].crest, 9);
    ASSERT_EQ(b.cur.snapshot.vault.size(), 3u);
    EXPECT_EQ(b.cur.snapshot.vault[2].count, 7);
    EXPECT_EQ(b.jb.entries.back().snapshot.vault.size(), 3u);
    // The stands travel with the vault: a delta keeps them too.
    EXPECT_EQ(b.cur.snapshot.armory_stands[3].has_build, 1);
    EXPECT_EQ(b.jb.entries.back().snapshot.armory_stands[3].mainWeapon, 14);
    // Without a current snapshot the record's own defaults stay.
    Buffer fresh;
    fresh.push(11, 1.0);
    EXPECT_TRUE(fresh.cur.snapshot.custom_classes.empty());
}

WorldSnapshotMsg with_stand_names(uint32_t tick, std::initializer_list<std::pair<int, const char*>> names) {
    WorldSnapshotMsg s = snap(tick);
    s.vault_included = 1;
    for (const auto& [i, n] : names) std::snprintf(s.armory_stands[i].standName, kStandNameCapacity, "%s", n);
    return s;
}

TEST(JitterBuffer, SavedBuildNameSlotsKeepTheirFirstName) {
    Buffer b;
    SavedBuildNames names;
    // The first snapshot carries the section before any is held.
    push_snapshot_to_jitter_buffer(b.jb, b.cur, with_stand_names(10, {{0, "Reaver"}, {2, "Tide"}}), 1.0, &names);
    EXPECT_STREQ(names.slots[0].data(), "Reaver");
    EXPECT_STREQ(names.slots[1].data(), "");
    EXPECT_STREQ(names.slots[2].data(), "Tide");
    // A filled slot keeps its text; an empty one takes the next name, even from
    // a snapshot that is dropped as stale.
    push_snapshot_to_jitter_buffer(b.jb, b.cur, with_stand_names(10, {{0, "Renamed"}, {1, "Bone"}}), 1.01, &names);
    EXPECT_STREQ(names.slots[0].data(), "Reaver");
    EXPECT_STREQ(names.slots[1].data(), "Bone");
    // A delta without the section names nothing, though it carries the stands over.
    WorldSnapshotMsg delta = snap(11);
    push_snapshot_to_jitter_buffer(b.jb, b.cur, std::move(delta), 1.02, &names);
    EXPECT_STREQ(names.slots[4].data(), "");
    // A name of 23 characters is kept whole, and a field without its
    // terminator is cut there.
    WorldSnapshotMsg full = with_stand_names(12, {{3, "ABCDEFGHIJKLMNOPQRSTUVW"}});
    std::memset(full.armory_stands[4].standName, 'x', kStandNameCapacity);
    push_snapshot_to_jitter_buffer(b.jb, b.cur, std::move(full), 1.03, &names);
    EXPECT_STREQ(names.slots[3].data(), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(std::strlen(names.slots[4].data()), 23u);
}

}  // namespace
}  // namespace tw
