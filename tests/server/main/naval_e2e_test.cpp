// End to end over the real server, at sea: a player aboard a skiff while the
// kraken is at a galley takes the helm, raises sail and sails; the snapshot
// shows the skiff under way on the waves and the kraken's arms on the galley;
// the skiff crosses into the harbour's ring and comes ashore in the hub with
// its arrival logged. Another player swims into the elder whale's open maw
// and is swallowed into the belly. A helmsman picks an island on the sea
// chart and the skiff runs there in wind warp, furling its sails on arrival
// and coming ashore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "server/hub/travel/region_ids.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr uint8_t kNeSeaScene = 1;          // the sandbox's open-ocean scene: a skiff, a galley and the kraken
constexpr uint8_t kNeSkiff = static_cast<uint8_t>(ShipHullClass::OarSkiff);
constexpr uint8_t kNeGalley = static_cast<uint8_t>(ShipHullClass::ArgonautGalley);
constexpr uint8_t kNeSailUp = 1;
constexpr float kNeHarbourRingM = 235.0f;   // a ship crossing inside this of the hub comes ashore
constexpr float kNeMawAheadM = 29.92f;      // the whale's mouth lies this far ahead of its body
constexpr float kNeMawOpen = 0.5f;          // the gape from which the maw swallows
constexpr uint8_t kNeThrowSplash = 1;       // the splash of a warrior the kraken hurls
constexpr float kNeSweepDamage = 18.0f;     // a sweeping arm's blow
constexpr float kNePortCannonX = 2.18f;      // a brig's cannons stand this far to either side of the deck centre
constexpr uint64_t kNeOceanSeed = 0x7E5EA1420001ull;  // the charted islands' ocean
constexpr uint8_t kNeSailFurled = 1;
constexpr uint8_t kNeSailWindWarp = 4;
constexpr float kNeWarpArriveM = 20.0f;     // a warp ends this near its destination
constexpr float kNeWarpDockOffsetM = 8.0f;  // an island's destination: this far inside its dock
constexpr float kNeWarpTopSpeed = 210.0f;
constexpr int kNeWaitMs = 20000;            // generous: the server may run slow on a loaded machine

std::string ne_moved(uint64_t player, uint64_t from, uint64_t to) {
    return "[server] player " + std::to_string(player) + " moved region " + std::to_string(from) + " -> " +
           std::to_string(to) + " (arena=";
}

float ne_wrap(float a) {
    constexpr float kPi = 3.14159265f;
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// The first ship of a hull class in the last snapshot, or null.
const ShipState* ne_ship_of_class(const EnetClient& c, uint8_t hull) {
    for (const ShipState& s : c.report.last_snapshot.ships)
        if (s.hull_class == hull) return &s;
    return nullptr;
}

// An arm of the visible kraken holding the ship.
bool ne_kraken_holds(const EnetClient& c, uint64_t ship_id) {
    const WorldSnapshotMsg& m = c.report.last_snapshot;
    if ((m.optional_blocks & kOptKraken) == 0 || m.kraken.visible == 0) return false;
    for (const KrakenTentacleNet& t : m.kraken.tentacles)
        if (t.tentacle_state != 0 && t.target_ship_id == ship_id) return true;
    return false;
}

// Each run: the sandbox server and one client that keeps its last snapshot
// whole, joined in the hub.
class NavalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        c.report.keep_other = true;
        c.report.keep_world = true;
        c.report.keep_snapshot = true;
        ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
        ASSERT_TRUE(test::join_server(c, port));
    }
    test::Child srv;
    uint16_t port = 0;
    EnetClient c;
    uint32_t seq = 1u << 20;  // above every idle input the join sent
    static void idle(ClientInputMsg&) {}
};

TEST_F(NavalEndToEnd, AtTheHelmASkiffSailsPastTheKrakensAttackAndComesAshore) {
    const uint64_t me = c.report.player_id;

    // To sea, aboard the scene's skiff, with the kraken's arms on the galley.
    test::send_admin(c, AdminCommand::QaWave6Scene, {}, kNeSeaScene);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
        const CombatantState* w = test::own_warrior(c);
        const ShipState* skiff = ne_ship_of_class(c, kNeSkiff);
        return c.report.region_id == kOceanRegionId && w != nullptr && skiff != nullptr &&
               w->parent_ship_id == skiff->ship_id;
    })) << srv.out();
    const uint64_t skiff_id = ne_ship_of_class(c, kNeSkiff)->ship_id;
    const ShipState* galley = ne_ship_of_class(c, kNeGalley);
    ASSERT_NE(galley, nullptr);
    const uint64_t galley_id = galley->ship_id;
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] { return ne_kraken_holds(c, galley_id); }))
        << "the kraken attacks the galley";

    // Along the deck to the helm; the interact key takes it.
    ASSERT_TRUE(test::take_helm(c, seq, skiff_id, kOarSkiffSpec, kNeWaitMs)) << "the helm taken";

    // Turned on the oars away from the galley and the kraken, sail raised,
    // then steered east along the ring and in across it. The ship's height,
    // pitch and roll change as it rides the waves.
    const Vec3 start = find_ship(&c.report.last_snapshot.ships, skiff_id)->pos;
    const Vec3 legs[2] = {{45.0f, 0.0f, 255.0f}, {70.0f, 0.0f, 190.0f}};
    int leg = 0;
    bool turned = false, raised = false;
    float y_lo = 1e9f, y_hi = -1e9f, tilt = 0.0f, travelled = 0.0f;
    uint8_t sail = 0;
    const bool ashore = test::pump_with_shaped_inputs(
        c, seq, 6 * kNeWaitMs,
        [&](ClientInputMsg& in) {
            const ShipState* s = find_ship(&c.report.last_snapshot.ships, skiff_id);
            if (s == nullptr) return;
            if (leg == 0 && std::hypot(legs[0].x - s->pos.x, legs[0].z - s->pos.z) < 12.0f) leg = 1;
            const Vec3& aim = legs[leg];
            const float error = ne_wrap(std::atan2(-(aim.x - s->pos.x), -(aim.z - s->pos.z)) - s->yaw);
            in.move_right = -std::clamp(2.0f * error, -1.0f, 1.0f);
            turned = turned || std::fabs(error) < 0.25f;
            if (!turned) return;  // turning in place on the oars
            in.sail_step = raised ? 0 : kNeSailUp;
            raised = true;
            in.move_forward = 1.0f;
        },
        [&] {
            if (c.report.region_id != kOceanRegionId) return true;
            if (const ShipState* s = find_ship(&c.report.last_snapshot.ships, skiff_id)) {
                y_lo = std::min(y_lo, s->pos.y);
                y_hi = std::max(y_hi, s->pos.y);
                tilt = std::max({tilt, std::fabs(s->pitch), std::fabs(s->roll)});
                travelled = std::max(travelled, std::hypot(s->pos.x - start.x, s->pos.z - start.z));
                sail = std::max(sail, s->sail_state);
            }
            return false;
        });
    ASSERT_TRUE(ashore) << "travelled " << travelled << " m; " << srv.out();
    EXPECT_GT(travelled, 10.0f) << "the skiff sailed";
    EXPECT_GT(y_hi - y_lo, 0.01f) << "it rode the waves";
    EXPECT_GT(tilt, 0.001f);
    EXPECT_GE(std::hypot(start.x, start.z), kNeHarbourRingM) << "it started outside the ring";
    EXPECT_EQ(c.report.region_id, kHubRegionId);
    EXPECT_TRUE(srv.wait_for(ne_moved(me, kOceanRegionId, kHubRegionId), 5000)) << srv.out();
    // Ashore aboard its own skiff.
    EXPECT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
        const CombatantState* w = test::own_warrior(c);
        return w != nullptr && w->parent_ship_id != 0 && find_ship(&c.report.last_snapshot.ships, w->parent_ship_id);
    }));

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

// The open sea, at the skiff's helm: the helmsman picks the nearest of the
// chart's four great isles (destinations 1-4, the way the client sends them,
// with every input). The snapshot shows the skiff's sails go to wind warp,
// the skiff running fast toward the island's destination, and the warp ending
// with furled sails within 20 m of it; there it comes ashore on the island.
TEST_F(NavalEndToEnd, AtTheHelmAChartPickTakesTheSkiffInWindWarpToTheIsland) {
    test::send_admin(c, AdminCommand::QaWave6Scene, {}, kNeSeaScene);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
        const CombatantState* w = test::own_warrior(c);
        const ShipState* skiff = ne_ship_of_class(c, kNeSkiff);
        return c.report.region_id == kOceanRegionId && w != nullptr && skiff != nullptr &&
               w->parent_ship_id == skiff->ship_id;
    })) << srv.out();
    const uint64_t skiff_id = ne_ship_of_class(c, kNeSkiff)->ship_id;
    ASSERT_TRUE(test::take_helm(c, seq, skiff_id, kOarSkiffSpec, kNeWaitMs)) << "the helm taken";

    // The nearest great isle and its destination: 8 m inside its dock.
    const Vec3 start = find_ship(&c.report.last_snapshot.ships, skiff_id)->pos;
    const ChartedSeaIslands isles = charted_sea_islands(kNeOceanSeed);
    uint8_t pick = 1;
    for (uint8_t k = 1; k <= 4; ++k) {
        const Vec3 a = isles[k - 1u].pos, b = isles[pick - 1u].pos;
        if (std::hypot(a.x - start.x, a.z - start.z) < std::hypot(b.x - start.x, b.z - start.z)) pick = k;
    }
    const SeaIsland& isle = isles[pick - 1u];
    const float il = std::hypot(isle.pos.x, isle.pos.z);
    const Vec3 dest{isle.dock.x - kNeWarpDockOffsetM * isle.pos.x / il, 0.0f,
                    isle.dock.z - kNeWarpDockOffsetM * isle.pos.z / il};
    const float first_gap = std::hypot(dest.x - start.x, dest.z - start.z);

    // First turned on the oars to face the island: the warp runs at once, and
    // the scene's galley lies ahead of the skiff.
    const float heading = std::atan2(-(dest.x - start.x), -(dest.z - start.z));
    ASSERT_TRUE(test::pump_with_shaped_inputs(
        c, seq, kNeWaitMs,
        [&](ClientInputMsg& in) {
            if (const ShipState* s = find_ship(&c.report.last_snapshot.ships, skiff_id))
                in.move_right = -std::clamp(2.0f * ne_wrap(heading - s->yaw), -1.0f, 1.0f);
        },
        [&] {
            const ShipState* s = find_ship(&c.report.last_snapshot.ships, skiff_id);
            return s != nullptr && std::fabs(ne_wrap(heading - s->yaw)) < 0.2f;
        }))
        << "turned toward the island";

    // Picked and held; the run ends when the warp has ended.
    const WorldSnapshotMsg& m = c.report.last_snapshot;
    bool warped = false;
    float top_speed = 0.0f, warp_yaw = 0.0f, nearest = first_gap, off_course = 0.0f;
    const float ux = (dest.x - start.x) / first_gap, uz = (dest.z - start.z) / first_gap;
    Vec3 at = start, warp_at = start;
    uint8_t sail_after = 0;
    const bool ended = test::pump_with_shaped_inputs(
        c, seq, 6 * kNeWaitMs, [&](ClientInputMsg& in) { in.*kInputChartTarget = pick; },
        [&] {
            const ShipState* s = find_ship(&m.ships, skiff_id);
            if (s == nullptr || c.report.region_id != kOceanRegionId) return false;
            at = s->pos;
            nearest = std::min(nearest, std::hypot(dest.x - s->pos.x, dest.z - s->pos.z));
            if (s->sail_state == kNeSailWindWarp) {
                if (!warped) warp_at = s->pos;
                warp_yaw = s->yaw;
                warped = true;
                off_course = std::max(off_course, std::fabs((s->pos.x - start.x) * uz - (s->pos.z - start.z) * ux));
                top_speed = std::max(top_speed, std::hypot(s->vel.x, s->vel.z));
                return false;
            }
            sail_after = s->sail_state;
            return warped;
        });
    const float stop_gap = std::hypot(dest.x - at.x, dest.z - at.z);
    std::printf("[ wind warp ] isle %u (%s) destination (%.1f, %.1f), %.0f m from the skiff at (%.1f, %.1f), "
                "course %.3f rad; warp from (%.1f, %.1f), last warp yaw %.3f rad, top speed %.1f m/s, at most %.1f m off the straight "
                "course; stopped at (%.1f, %.1f), %.1f m from it, sail state %u\n",
                unsigned(pick), isle.name, dest.x, dest.z, first_gap, start.x, start.z, heading, warp_at.x, warp_at.z,
                warp_yaw, top_speed, off_course, at.x, at.z, stop_gap, unsigned(sail_after));
    ASSERT_TRUE(warped) << "the sails never went to wind warp; " << srv.out();
    ASSERT_TRUE(ended) << "still warping " << stop_gap << " m from the destination";
    EXPECT_GT(top_speed, 54.0f) << "faster than any sail runs";
    EXPECT_LE(top_speed, kNeWarpTopSpeed + 1.0f);
    EXPECT_EQ(sail_after, kNeSailFurled) << "arrived: the sails furled";
    EXPECT_LE(stop_gap, kNeWarpArriveM + 6.0f) << "it stopped at the destination";
    EXPECT_LT(off_course, 2.0f * kNeWarpArriveM) << "straight there: nothing lies between";
    EXPECT_GT(first_gap, 10.0f * kNeWarpArriveM) << "a real voyage";
    EXPECT_EQ(c.report.region_id, kOceanRegionId) << "still at sea";

    // At the dock the skiff comes ashore on the island, its warp over.
    const uint64_t island = biome_island_region_id(isle.biome);
    EXPECT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, [&](ClientInputMsg& in) { in.*kInputChartTarget = pick; },
                                              [&] { return c.report.region_id == island; }))
        << "region " << c.report.region_id;
    EXPECT_TRUE(srv.wait_for(ne_moved(c.report.player_id, kOceanRegionId, island), 5000)) << srv.out();
    if (const ShipState* s = find_ship(&m.ships, skiff_id))
        std::printf("[ wind warp ] ashore in region %llu: the skiff at (%.1f, %.1f), sail state %u\n",
                    static_cast<unsigned long long>(c.report.region_id), s->pos.x, s->pos.z, unsigned(s->sail_state));

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

// The kraken at the galley: its arms hold the ship and strike at the crew.
// A player over the side with a Dane axe hacks at its maw until it sinks
// away slain; the snapshot shows its health falling and the calm seas.
TEST_F(NavalEndToEnd, TheKrakenAttacksAndFallsToAnAxeAtItsMaw) {
    const WorldSnapshotMsg& m = c.report.last_snapshot;

    test::send_admin(c, AdminCommand::QaWave6Scene, {}, kNeSeaScene);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
        return c.report.region_id == kOceanRegionId && ne_ship_of_class(c, kNeGalley) != nullptr &&
               ne_kraken_holds(c, ne_ship_of_class(c, kNeGalley)->ship_id);
    })) << "the kraken attacks the galley; " << srv.out();
    ASSERT_EQ(m.kraken.slain, 0);
    const uint8_t whole = m.kraken.health_pct;
    // Its own step works the arms: the crewmate it holds is hurled into the
    // sea, or a sweep strikes the galley's deck (events without an actor).
    int64_t next_look = 0;
    auto kraken_struck = [&] {
        if (testclient::now_ms() < next_look) return false;
        next_look = testclient::now_ms() + 100;  // decoding the kept messages is not free
        for (const CombatEventMsg& e : test::received<CombatEventMsg, deserialize_event>(c, MsgType::CombatEvent)) {
            if (e.actor_id != 0) continue;
            if (e.kind == CombatEventKind::WaterSplash && e.detail == kNeThrowSplash) return true;
            if (e.kind == CombatEventKind::Hit && e.value == kNeSweepDamage) return true;
        }
        return false;
    };
    EXPECT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, kraken_struck)) << "the arms strike";

    // Beside the maw, facing it, swinging overhead blows; a warrior who sinks
    // out of reach is put back at the surface.
    uint8_t lowest = whole;
    int inputs = 0;
    int64_t next_lift = 0;
    const bool slain = test::pump_with_shaped_inputs(
        c, seq, 9 * kNeWaitMs,
        [&](ClientInputMsg& in) {
            const CombatantState* w = test::own_warrior(c);
            const Vec3 at = m.kraken.position;
            const bool sunk = w == nullptr || w->pos.y < -1.5f || std::hypot(w->pos.x - at.x, w->pos.z - at.z) > 4.0f;
            if (sunk && testclient::now_ms() >= next_lift) {
                next_lift = testclient::now_ms() + 1500;
                test::send_admin(c, AdminCommand::Teleport, Vec3{at.x + 2.5f, 0.0f, at.z});
            }
            if (w != nullptr) in.yaw = std::atan2(-(at.x - w->pos.x), -(at.z - w->pos.z));
            if (inputs++ % 20 == 0) in.attack = 3;
        },
        [&] {
            if ((m.optional_blocks & kOptKraken) != 0 && m.kraken.visible != 0)
                lowest = std::min(lowest, m.kraken.health_pct);
            return m.kraken.slain != 0;
        });
    const CombatantState* w = test::own_warrior(c);
    ASSERT_TRUE(slain) << "health " << int(lowest) << " of " << int(whole) << "; kraken at " << m.kraken.position.x
                       << ", " << m.kraken.position.y << ", " << m.kraken.position.z << " depth " << m.kraken.depth
                       << "; me at " << (w ? w->pos.x : 0.0f) << ", " << (w ? w->pos.y : 0.0f) << ", "
                       << (w ? w->pos.z : 0.0f);
    EXPECT_LT(lowest, whole) << "wounded before it fell";
    EXPECT_GT(m.kraken.calm_seas_remaining, 0.0f) << "calm seas while it hides";
    bool calm = false;
    for (const CombatEventMsg& e : test::received<CombatEventMsg, deserialize_event>(c, MsgType::CombatEvent))
        calm = calm || (e.kind == CombatEventKind::KrakenRetreats && e.text == "CALM SEAS");
    EXPECT_TRUE(calm) << "the kill announced";

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

// Sends one input with the interact key and keeps idle inputs flowing until
// done() or the wait ends.
template <typename Done>
bool ne_interact_until(EnetClient& c, uint32_t& seq, Done done) {
    bool sent = false;
    return test::pump_with_shaped_inputs(
        c, seq, kNeWaitMs,
        [&](ClientInputMsg& in) {
            in.interact = sent ? 0 : 1;
            sent = true;
        },
        done);
}

// The brigs are the only ships with cannons: the two of the hub's colosseum.
// The sluice floods the pool and raises them; aboard the red brig a player
// takes a cannonball from the rack, loads the port cannon that faces the blue
// brig and lights its fuse. The shot flies in the snapshot and holes the blue
// brig's hull.
TEST_F(NavalEndToEnd, ABrigsCannonShotHolesTheRivalBrigInTheFloodedColosseum) {
    const WorldSnapshotMsg& m = c.report.last_snapshot;
    auto brig = [&](float z) -> const ShipState* {
        for (const ShipState& s : m.ships)
            if (s.hull_class == static_cast<uint8_t>(ShipHullClass::BroadsideBrig) && std::fabs(s.pos.z - z) < 3.0f)
                return &s;
        return nullptr;
    };
    constexpr float kRedZ = 17.2f, kBlueZ = 30.8f;
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle,
                                              [&] { return brig(kRedZ) != nullptr && brig(kBlueZ) != nullptr; }));
    const uint64_t red = brig(kRedZ)->ship_id, blue = brig(kBlueZ)->ship_id;

    // The sluice winch floods the pool; the brigs come up with the water.
    ASSERT_TRUE(test::teleport_and_wait(c, seq, Vec3{68.0f, 6.4f, 40.2f}, 1.0f, kNeWaitMs));
    ASSERT_TRUE(ne_interact_until(c, seq, [&] { return brig(kRedZ) != nullptr && brig(kRedZ)->pos.y > -1.0f; }));
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 3 * kNeWaitMs, idle, [&] {
        const ShipState* r = brig(kRedZ);
        const ShipState* b = brig(kBlueZ);
        return r != nullptr && b != nullptr && r->rig_angle == 0 && b->rig_angle == 0 && r->pos.y > 3.0f;
    })) << "the brigs afloat";

    // Aboard the red brig at its deck centre: the rack hands out a cannonball.
    auto aboard_red = [&] {
        const CombatantState* w = test::own_warrior(c);
        return w != nullptr && w->parent_ship_id == red;
    };
    // A warrior set down on a deck may stand on it already (deck metres) or
    // still be in the world; either way it must be at the deck point.
    auto onto_red_deck = [&](float deck_x) {
        const ShipState* r = brig(kRedZ);
        if (r == nullptr) return false;
        // The red brig heads along -x: its port side (deck -x) looks to +z.
        const Vec3 world{r->pos.x, r->pos.y + 0.2f, r->pos.z - deck_x};
        test::send_admin(c, AdminCommand::Teleport, world);
        return test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
            const CombatantState* w = test::own_warrior(c);
            if (w == nullptr) return false;
            if (w->parent_ship_id == red) return std::hypot(w->pos.x - deck_x, w->pos.z) < 0.8f;
            return w->parent_ship_id == 0 && std::hypot(w->pos.x - world.x, w->pos.z - world.z) < 0.8f;
        });
    };
    ASSERT_TRUE(onto_red_deck(0.0f)) << "at the rack";
    ASSERT_TRUE(ne_interact_until(c, seq, [&] { return aboard_red() && cf::carried_ordnance(*test::own_warrior(c)) != 0; }))
        << "aboard " << aboard_red();

    // The port cannon amidships (deck x -2.18) points at the blue brig.
    ASSERT_TRUE(onto_red_deck(-kNePortCannonX)) << "at the cannon";
    ASSERT_TRUE(ne_interact_until(c, seq, [&] { return aboard_red() && cf::carried_ordnance(*test::own_warrior(c)) == 0; }))
        << "loaded";
    const float hull = brig(kBlueZ)->hull_hp;
    bool shot_seen = false;
    ASSERT_TRUE(ne_interact_until(c, seq, [&] {
        shot_seen = shot_seen || !m.projectiles.empty();
        return brig(kBlueZ) != nullptr && brig(kBlueZ)->hull_hp < hull;
    })) << "the blue brig's hull " << (brig(kBlueZ) ? brig(kBlueZ)->hull_hp : -1.0f) << " of " << hull;
    EXPECT_TRUE(shot_seen) << "the cannonball flew in the snapshot";
    EXPECT_EQ(find_ship(&m.ships, blue)->hull_max_hp, kBroadsideBrigSpec.max_hull_points);

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

TEST_F(NavalEndToEnd, ASwimmerAtTheElderWhalesOpenMawIsSwallowedIntoTheBelly) {
    const uint64_t me = c.report.player_id;

    test::send_admin(c, AdminCommand::QaWave6Scene, {}, kNeSeaScene);
    const WorldSnapshotMsg& m = c.report.last_snapshot;
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle, [&] {
        return c.report.region_id == kOceanRegionId && (m.optional_blocks & kOptElderWhale) != 0;
    })) << srv.out();

    // Wait for the mouth to open (the feeding part of its 26 s breath), then
    // over the side right in front of it.
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 3 * kNeWaitMs, idle, [&] {
        return (m.optional_blocks & kOptElderWhale) != 0 && m.elder_whale.dive >= kNeMawOpen + 0.2f;
    })) << "the whale never opened its mouth";
    const ElderWhaleOceanNet& w = m.elder_whale;
    const Vec3 maw{w.position.x - kNeMawAheadM * std::sin(w.heading), 0.0f,
                   w.position.z - kNeMawAheadM * std::cos(w.heading)};
    test::send_admin(c, AdminCommand::Teleport, maw);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kNeWaitMs, idle,
                                              [&] { return c.report.region_id == kWhaleBellyRegionId; }))
        << "region " << c.report.region_id << "; " << srv.out();
    EXPECT_TRUE(srv.wait_for(ne_moved(me, kOceanRegionId, kWhaleBellyRegionId), 5000)) << srv.out();

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

}  // namespace
}  // namespace tw
