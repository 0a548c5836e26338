#include "client/session/reconcile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/session/input_ticks.h"
#include "session_fixture.h"
#include "client/session/jitter_buffer.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/character/ship_frames.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using test::own_at;
using test::snapshot_with;

float dist(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST(Reconcile, FirstSnapshotAdoptsTheServerState) {
    ClientSession s;
    test::welcome_offline(s);
    CombatantState own = own_at(Vec3{3.0f, 0.0f, -4.0f});
    own.yaw = 1.25f;
    own.pitch = -0.2f;
    reconcile_prediction(s, snapshot_with(own, 100, 0));
    EXPECT_TRUE(s.pred.valid);
    EXPECT_EQ(s.pred.state.pos, own.pos);
    EXPECT_TRUE(s.pred.aim_initialised);
    EXPECT_EQ(s.pred.aim_yaw, 1.25f);
    EXPECT_EQ(s.pred.aim_pitch, -0.2f);
    EXPECT_EQ(s.telemetry.snapshots_received, 1u);
    EXPECT_EQ(s.telemetry.pred_err_mm.count, 0u);  // the first prediction is no error sample
    // A snapshot without the own warrior changes nothing.
    WorldSnapshotMsg other;
    other.tick = 101;
    reconcile_prediction(s, other);
    EXPECT_EQ(s.pred.state.pos, own.pos);
}

TEST(Reconcile, BelowTheSnapDistanceMovesPartOfTheWayAboveSnaps) {
    struct Case {
        float error_m;
        bool snaps;
    };
    for (const Case& c : std::initializer_list<Case>{{0.2f, false}, {1.39f, false}, {1.4f, true}, {3.0f, true}}) {
        ClientSession s;
        test::welcome_offline(s);
        const Vec3 old{0.0f, 0.0f, 10.0f};
        reconcile_prediction(s, snapshot_with(own_at(old), 100, 0));
        ASSERT_TRUE(s.pred.valid);
        const Vec3 server{c.error_m, 0.0f, 10.0f};
        CombatantState own = own_at(server);
        own.vel = Vec3{0.5f, 0.0f, 0.0f};
        own.yaw = 0.7f;
        reconcile_prediction(s, snapshot_with(own, 101, 0));  // nothing unacknowledged: no replay
        if (c.snaps) {
            EXPECT_EQ(s.pred.state.pos, server) << c.error_m;
            EXPECT_EQ(s.telemetry.hard_snaps, 1u) << c.error_m;
        } else {
            EXPECT_NEAR(s.pred.state.pos.x, c.error_m * 0.28f, 1e-6f) << c.error_m;
            EXPECT_EQ(s.telemetry.hard_snaps, 0u) << c.error_m;
        }
        EXPECT_EQ(s.pred.state.vel, own.vel);  // everything else is the server's
        EXPECT_EQ(s.pred.state.yaw, 0.7f);
        EXPECT_EQ(s.telemetry.pred_err_mm.count, 1u);
    }
}

TEST(Reconcile, TheServersDriverBytesCorrectTheDriverStates) {
    // Server bytes: charge c, flags f, sling angle a, cadence beat k; client
    // values before; the values after.
    struct Row {
        uint8_t c, f, a, k;
        float bow_draw, sling_whirl, sling_angle, rod_charge;
        float want_bow, want_whirl, want_angle, want_rod;
        uint8_t drawing, full, whirling, releasing, curve, overcharging;
        float since_cast;
    };
    const float turn = 6.28318531f;
    const Row rows[] = {
        // Bow draw: 128/255 x 2.2 = 1.10431; within 0.0206275 it stays, beyond it is replaced.
        // The conduit charge 0.58 is within a step of 128/255 x 1.16 and armed.
        {128, 0x01, 0, 1, 1.12f, 0, 0, 0.58f, 1.12f, 0.803137f, 0.0f, 0.58f, 1, 1, 1, 0, 0, 1, 5.0f},
        {128, 0x01, 0, 1, 1.13f, 0, 0, 0.58f, 1.104314f, 0.803137f, 0.0f, 0.58f, 1, 1, 1, 0, 0, 1, 5.0f},
        // A short draw is no full draw; the conduit charge 16/255 x 1.16 = 0.0728 is replaced, not armed.
        {16, 0x01, 0, 0, 0.3f, 0, 0, 0.5f, 0.138039f, 0.100392f, 0.0f, 0.072784f, 1, 0, 1, 0, 0, 0, 99.0f},
        // Sling whirl, angle and flags: a scheduled release on the curve's left side
        // (bit 0 with the charge reads as a drawn bow as well).
        {64, 0x61, 128, 1, 0, 0.40f, 3.05f, 0.29f, 0.552157f, 0.40f, 3.05f, 0.29f, 1, 1, 0, 1, 1, 1, 5.0f},
        {64, 0x21, 128, 1, 0, 0.43f, 3.3f, 0.29f, 0.552157f, 0.401569f, 3.153913f, 0.29f, 1, 1, 0, 1, 0, 1, 5.0f},
        // The angle difference is taken the short way round: 6.2 against 0.
        {64, 0x20, 0, 1, 0, 0.40f, 6.2f, 0.29f, 0.0f, 0.40f, 6.2f, 0.29f, 0, 0, 0, 1, 0, 1, 5.0f},
        {64, 0x20, 0, 1, 0, 0.40f, turn - 0.2f, 0.29f, 0.0f, 0.40f, 0.0f, 0.29f, 0, 0, 0, 1, 0, 1, 5.0f},
        // Idle bytes clear every driver; a cleared beat restarts the cadence clock.
        {0, 0x00, 90, 0, 1.5f, 0.9f, 2.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 99.0f},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        PredictedDriverState d;
        d.bow.draw_time = r.bow_draw;
        d.bow.drawing = 1;
        d.sling.whirl_time = r.sling_whirl;
        d.sling.whirl_angle = r.sling_angle;
        d.sling.whirling = 1;
        d.sling.curve_sense = 1;
        d.conduit.overcharge_s = r.rod_charge;
        d.conduit.since_cast_s = 5.0f;
        CombatantState server;
        cf::driver_charge(server) = r.c;
        cf::driver_flags(server) = r.f;
        cf::sling_whirl(server) = r.a;
        server.conduit_charge = r.k;
        apply_driver_corrections(d, server);
        EXPECT_NEAR(d.bow.draw_time, r.want_bow, 1e-5f) << i;
        EXPECT_EQ(d.bow.drawing, r.drawing) << i;
        EXPECT_EQ(d.bow.sweet_latch, r.full) << i;
        EXPECT_NEAR(d.sling.whirl_time, r.want_whirl, 1e-5f) << i;
        EXPECT_NEAR(d.sling.whirl_angle, r.want_angle, 1e-5f) << i;
        EXPECT_EQ(d.sling.whirling, r.whirling) << i;
        EXPECT_EQ(d.sling.releasing, r.releasing) << i;
        EXPECT_EQ(d.sling.curve_sense, r.curve) << i;
        EXPECT_NEAR(d.conduit.overcharge_s, r.want_rod, 1e-5f) << i;
        EXPECT_EQ(d.conduit.overcharging, r.overcharging) << i;
        EXPECT_EQ(d.conduit.since_cast_s, r.since_cast) << i;
    }
}

TEST(Reconcile, WithoutAReplayTheCorrectionsReachTheCurrentDrivers) {
    ClientSession s;
    test::welcome_offline(s);
    CombatantState own = own_at(Vec3{});
    reconcile_prediction(s, snapshot_with(own, 100, 0));
    s.pred.drivers.bow.draw_time = 0.4f;
    cf::driver_charge(own) = 200;
    cf::driver_flags(own) = cf::kDriverDrawnOrLoaded;
    reconcile_prediction(s, snapshot_with(own, 101, 0));  // nothing unacknowledged
    EXPECT_NEAR(s.pred.drivers.bow.draw_time, 200.0f / 255.0f * 2.2f, 1e-5f);
    EXPECT_EQ(s.pred.drivers.bow.drawing, 1);
}

struct ReplayRun {
    ClientSession s;
    CombatantState at_ack;  // the prediction after the acknowledged input
    uint32_t ack = 0;
    Vec3 predicted{};
};

// Predicts 25 ticks of walking and turning from a server state; the server has
// acknowledged the first 8.
void run_walk(ReplayRun& r) {
    ClientSession& s = r.s;
    test::welcome_offline(s);
    reconcile_prediction(s, snapshot_with(own_at(Vec3{2.0f, 0.0f, 6.0f}), 50, 0));
    HeldControls held;
    for (int i = 0; i < 25; ++i) {
        held.forward = true;
        held.right = i > 12;
        held.sprint = i > 4;
        s.pred.aim_yaw = 0.05f * static_cast<float>(i);
        run_one_input_tick(s, held);
        if (i == 7) {
            r.at_ack = s.pred.state;
            r.ack = s.next_input_seq - 1;
        }
    }
    r.predicted = s.pred.state.pos;
}

TEST(Reconcile, ReplayOfUnacknowledgedInputsReproducesThePrediction) {
    ReplayRun r;
    run_walk(r);
    ASSERT_GT(dist(r.predicted, r.at_ack.pos), 0.5f);  // the warrior did walk
    reconcile_prediction(r.s, snapshot_with(r.at_ack, 58, r.ack));
    EXPECT_LT(dist(r.s.pred.state.pos, r.predicted), 1e-4f);
    EXPECT_LT(r.s.telemetry.pred_err_mm.last, 0.1f);
    EXPECT_EQ(r.s.telemetry.cmd_lead_ticks, 18u);  // 25 sent, 8 acknowledged
}

TEST(Reconcile, ARingSlotOfAnotherSequenceIsSkipped) {
    ReplayRun r;
    run_walk(r);
    // The slot of one unacknowledged input now holds another sequence (as after
    // more than 128 unacknowledged inputs): that input is not replayed.
    InputHistoryEntry& e = r.s.history[(r.ack + 3) % kInputHistorySize];
    e.seq += kInputHistorySize;
    reconcile_prediction(r.s, snapshot_with(r.at_ack, 58, r.ack));
    EXPECT_GT(r.s.telemetry.pred_err_mm.last, 1.0f);  // one step fewer than predicted
}

// A server that fell more than a ring's worth of inputs behind (a stall of
// over two seconds): the inputs the ring still holds, the newest 128, are
// replayed onto its state, so the warrior keeps the ground it walked since
// instead of snapping back to where the server last saw it.
TEST(Reconcile, AServerFarBehindGetsTheNewestRingOfInputsReplayed) {
    ClientSession s;
    test::welcome_offline(s);
    const Vec3 start{2.0f, 0.0f, 6.0f};
    reconcile_prediction(s, snapshot_with(own_at(start), 50, 0));
    HeldControls held;
    held.forward = true;
    CombatantState ring_start;  // the prediction just before the oldest input the ring still holds
    const uint32_t sent = 200;
    for (uint32_t i = 0; i < sent; ++i) {
        if (s.next_input_seq == sent + 1 - kInputHistorySize) ring_start = s.pred.state;
        run_one_input_tick(s, held);
    }
    const Vec3 predicted = s.pred.state.pos;
    ASSERT_GT(dist(predicted, start), 2.0f);  // the warrior did walk
    // The server acknowledges only the first input and still shows the start.
    // Replaying the newest 128 inputs from there walks as far as those 128 did.
    reconcile_prediction(s, snapshot_with(own_at(start), 60, 1));
    const float walked_in_ring = dist(predicted, ring_start.pos);
    ASSERT_GT(walked_in_ring, 1.5f);
    // From rest the replay walks a little less far than the ring's inputs
    // did from their stride.
    EXPECT_GT(dist(s.pred.state.pos, start), walked_in_ring * 0.9f);
    EXPECT_LT(dist(s.pred.state.pos, start), walked_in_ring + 0.25f);
}

TEST(Reconcile, TheReplayWindowReachesNoFurtherThanTheRing) {
    struct Case {
        uint32_t ack, next, first, end;
    };
    const Case cases[] = {
        {8, 26, 9, 26},            // the usual lead
        {25, 26, 26, 26},          // everything acknowledged
        {0, 129, 1, 129},          // exactly a ring's worth
        {1, 201, 73, 201},         // far behind: the newest 128
        {40, 26, 26, 26},          // an acknowledgement of inputs never sent
        {0xFFFFFFFFu, 26, 26, 26}, // a hostile acknowledgement replays nothing
    };
    for (const Case& c : cases) {
        const ReplayWindow w = replay_window(c.ack, c.next);
        EXPECT_EQ(w.first, c.first) << c.ack << " " << c.next;
        EXPECT_EQ(w.end, c.end) << c.ack << " " << c.next;
    }
}

TEST(Reconcile, ShipBoardingIsMeasuredInTheShipsFrame) {
    ClientSession s;
    test::welcome_offline(s, ArenaId::OpenOcean);
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = Vec3{100.0f, 0.0f, 50.0f};
    ship.yaw = 1.1f;
    const Vec3 deck{0.5f, 1.2f, -1.0f};
    const Vec3 world = ship_world_transform(ship).transform_point(deck);
    reconcile_prediction(s, snapshot_with(own_at(world), 10, 0));  // in the water beside it
    CombatantState aboard = own_at(deck);
    aboard.parent_ship_id = 5;
    WorldSnapshotMsg snap = snapshot_with(aboard, 11, 0);
    snap.ships.push_back(ship);
    reconcile_prediction(s, snap);
    EXPECT_EQ(cf::ship_id(s.pred.state), 5u);
    EXPECT_LT(dist(s.pred.state.pos, deck), 1e-3f);  // no error: the old prediction was converted
    EXPECT_EQ(s.telemetry.pred_err_mm.count, 0u);    // a frame change is no error sample
    EXPECT_FALSE(is_self_helmsman(s));               // no current snapshot held in this test
}

TEST(Reconcile, StudioPreviewPlacesTheWarriorAndThenKeepsItsOwnPrediction) {
    ClientSession s;
    test::welcome_offline(s);
    s.studio.active = true;
    s.studio.half_extent = 20.0f;
    s.studio.resolution = 2;
    s.studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};  // z = -20 at 3 m, z = +20 at 1 m
    s.studio_place_request = true;
    CombatantState own = own_at(Vec3{50.0f, 7.0f, 50.0f});
    own.vel = Vec3{1.0f, -2.0f, 3.0f};
    own.flags = 0;
    // A snapshot without the warrior keeps the request.
    WorldSnapshotMsg empty;
    empty.tick = 9;
    reconcile_prediction(s, empty);
    EXPECT_TRUE(s.studio_place_request);
    reconcile_prediction(s, snapshot_with(own, 10, 0));
    EXPECT_FALSE(s.studio_place_request);
    ASSERT_TRUE(s.pred.valid);
    const float r = 20.0f * 0.62f;  // 12.4 m out along +z
    EXPECT_FLOAT_EQ(s.pred.state.pos.x, 0.0f);
    EXPECT_FLOAT_EQ(s.pred.state.pos.z, r);
    EXPECT_FLOAT_EQ(s.pred.state.pos.y, s.studio.sample_height(0.0f, r));
    EXPECT_EQ(s.pred.state.vel, Vec3{});
    EXPECT_NE(s.pred.state.flags & cf::kStatusGrounded, 0);
    // A small preview is placed as if 10 m across, never below 0.25 m.
    s.studio.half_extent = 4.0f;
    s.studio.heights = {-1.0f, -1.0f, -1.0f, -1.0f};
    s.studio_place_request = true;
    reconcile_prediction(s, snapshot_with(own, 11, 0));
    EXPECT_FLOAT_EQ(s.pred.state.pos.z, 6.2f);
    EXPECT_FLOAT_EQ(s.pred.state.pos.y, 0.25f);
    // Without a request the preview keeps its own prediction: no reconciliation.
    const Vec3 placed = s.pred.state.pos;
    reconcile_prediction(s, snapshot_with(own, 12, 0));
    EXPECT_EQ(s.pred.state.pos, placed);
    EXPECT_EQ(s.telemetry.snapshots_received, 0u);
}

// The walker reads the lift, pit-cover and flood bytes of the held snapshot
// and the lift byte of the snapshot before it, as the server's mover reads
// its region's; before any snapshot they are zeros.
TEST(Reconcile, TheWalkerReadsTheHeldSnapshotsHubBytes) {
    ClientSession s;
    test::welcome_offline(s, ArenaId::GraveyardHub);
    const auto hub_snapshot = [](uint32_t tick, uint8_t lift, uint64_t region) {
        WorldSnapshotMsg m = snapshot_with(own_at(Vec3{0.0f, 0.0f, 0.0f}), tick, 0);
        m.region_id = region;
        ColosseumSnapshotView v;
        v.lift_level = lift;
        v.floor_doors = 200;
        v.water_level = 90;
        pack_colosseum_view(v, m.structure_values);
        return m;
    };
    const struct {
        uint32_t tick;
        uint8_t lift;
        uint64_t region;
        uint8_t want_prev;
    } steps[] = {
        {10, 255, 1, 255},  // the first snapshot: its own byte
        {12, 180, 1, 255},  // the lift rises
        {14, 120, 1, 180},
        {16, 40, 2, 40},    // another region: nothing before it
    };
    for (const auto& st : steps) {
        push_snapshot_to_jitter_buffer(s.jitter, s.current, hub_snapshot(st.tick, st.lift, st.region), 0.1 * st.tick);
        const ClientLocomotionContext c = build_locomotion_context(s);
        EXPECT_EQ(c.mausoleum_lift, st.lift) << st.tick;
        EXPECT_EQ(c.mausoleum_lift_prev, st.want_prev) << st.tick;
        EXPECT_EQ(c.colosseum_pit, 200) << st.tick;
        EXPECT_EQ(c.colosseum_flood, 90) << st.tick;
    }

    // Standing on the lift at its bottom stop, the walker stays there.
    ClientSession b;
    test::welcome_offline(b, ArenaId::GraveyardHub);
    push_snapshot_to_jitter_buffer(b.jitter, b.current, hub_snapshot(10, 255, 1), 1.0);
    push_snapshot_to_jitter_buffer(b.jitter, b.current, hub_snapshot(12, 255, 1), 1.1);
    CombatantState on_lift = own_at(Vec3{-72.0f, 30.8f, -9.5f});
    on_lift.flags = cf::kStatusGrounded;
    ClientLocomotionState memory;
    predict_collide_arena(build_locomotion_context(b), memory, on_lift, 1.0f / 60.0f);
    EXPECT_NEAR(on_lift.pos.y, 30.8f, 1e-3f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Each input tick keeps the ridden steed as it stood before the tick, so the
// frame can draw the own steed between the last two predicted ticks: after
// two ticks the record before is the one the first tick left.
TEST(Reconcile, EachInputTickKeepsTheSteedAsTheTickBeforeLeftIt) {
    ClientSession s;
    test::welcome_offline(s);
    CombatantState own = test::own_at(Vec3{2.0f, 0.0f, 6.0f});
    own.mount_id = 40;
    WorldSnapshotMsg snap = test::snapshot_with(own, 50, 0);
    SkeletalMountNet steed;
    steed.mount_id = 40;
    steed.rider_id = own.entity_id;
    steed.position = own.pos;
    snap.mounts.push_back(steed);
    reconcile_prediction(s, snap);
    ASSERT_TRUE(s.pred.valid);
    ASSERT_TRUE(s.pred.mounted);
    EXPECT_FALSE(s.pred.mounted_before) << "no tick predicted yet";
    HeldControls held;
    held.forward = true;
    run_one_input_tick(s, held);
    const SkeletalMountNet after_first = s.pred.mount;
    run_one_input_tick(s, held);
    EXPECT_TRUE(s.pred.mounted_before);
    EXPECT_EQ(s.pred.mount_before, after_first);
}

}  // namespace
}  // namespace tw
