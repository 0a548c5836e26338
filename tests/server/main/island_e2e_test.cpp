// End to end over the real server and its backend stand-in: an owner goes
// ashore on the island the backend keeps, trains a worker from its wallet
// and lays a foundation; the worker builds it; a visitor's blows lower its
// parts and the visitor springs the island's trap; and after a restart the
// same island hydrates back from the stand-in. The snapshot shows each step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"
#include "server/main/e2e_clients.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/world/building_damage.h"
#include "server/sync/island_state_sync.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/ground_queries.h"
#include "support/server_child.h"
#include "tools/backend_stand_in/stand_in.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr const char* kIeOwnerKey = "w-isle-owner";
constexpr const char* kIeVisitorKey = "w-isle-visitor";
constexpr Vec3 kIeHarbourLanding{4.4f, 0.02f, 78.4f};
constexpr uint8_t kIeBlueprint = 0;                 // the harbour store
constexpr uint32_t kIeWallet = 300;
// Prices the test expects the server to charge: 300 - 25 - 25 leaves 250, the sum checked on the
// client, in the backend and again after the restart.
constexpr uint32_t kIePeonGold = 25, kIeStoreGold = 25;
constexpr uint8_t kIeWallBumper = static_cast<uint8_t>(TrapKind::WallBumper);

// Keeps the client's inputs flowing (idle, or swinging when told) until
// done() or the deadline; `every` runs each half second.
// The other clients of the run, kept connected (and idle) while one acts,
// and each client's input sequence.
std::vector<EnetClient*> g_ie_others;
// Keyed by client and kept between pumps, so a client's sequence numbers go on rising from one
// call to the next instead of starting over.
std::map<const EnetClient*, uint32_t> g_ie_seq;

// Drives the acting client and the idle ones from a single thread: each pass services the
// connections, tests done(), then sends whatever is due. Nothing is received or sent outside such
// a loop, so every wait in the test goes through here. Returns true as soon as done() holds.
template <typename Done, typename Every>
bool ie_pump_every(EnetClient& c, int ms, Done done, Every every, float yaw = 0.0f, bool swing = false) {
    const int64_t end = test::now_ms() + ms;
    int64_t next_input = 0, next_every = 0;
    while (test::now_ms() < end) {
        c.service(0);
        for (EnetClient* o : g_ie_others) {
            // The list may hold the acting client too; without this skip it would send an idle
            // input beside its real one.
            if (o == &c) continue;
            o->service(0);
            // next_input moves on further down, after this loop, so all the idle clients send in
            // the same pass as the acting one.
            if (test::now_ms() >= next_input) o->send(testclient::make_input(o->report, ++g_ie_seq[o], 0.0f, 0.0f, 0.0f), false);
        }
        // Tested after servicing, so it sees the snapshot that has just come in.
        if (done()) return true;
        // next_every starts at 0, so the first run comes at once and the later ones half a second
        // apart.
        if (test::now_ms() >= next_every) {
            next_every = test::now_ms() + 500;
            every();
        }
        if (test::now_ms() >= next_input) {
            next_input = test::now_ms() + 16;
            ClientInputMsg in{};
            in.region_id = c.report.region_id;
            in.arrival_count = c.report.arrival_count;
            const uint32_t seq = ++g_ie_seq[&c];
            in.seq = seq;
            in.yaw = yaw;
            // Three inputs with an attack, then three without, so that each blow is a fresh press,
            // while the attack value cycles through 1 to 5. Sequence 6 to 8 gives 2, 9 to 11 gives
            // 0, 12 to 14 gives 3.
            if (swing) in.attack = (seq / 3) % 2 == 0 ? static_cast<uint8_t>(1 + (seq / 6) % 5) : 0;
            c.send(serialize_input(in), false);
        }
        usleep(1000);
    }
    // One last test after the deadline, for a condition that came true during the final pass.
    return done();
}

template <typename Done>
bool ie_pump(EnetClient& c, int ms, Done done, float yaw = 0.0f, bool swing = false) {
    return ie_pump_every(c, ms, done, [] {}, yaw, swing);
}

// Joins with a signed ticket, keeping every snapshot.
bool ie_join(test::StandInBackend& b, EnetClient& c, uint16_t port, const char* key, const char* name,
             uint64_t crypt_id) {
    // Set before joining, because the helpers below read everything from report.last_snapshot.
    c.report.keep_snapshot = true;
    return test::join_with_ticket(b, c, port, key, name, crypt_id);
}

// Only sends the request; the caller has to pump until the snapshot shows the new place.
void ie_teleport(EnetClient& c, const Vec3& to, float yaw = 0.0f) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(AdminCommand::Teleport);
    m.teleport_pos = to;
    m.teleport_yaw = yaw;
    c.send(serialize_admin(m), true);
}

void ie_island_action(EnetClient& c, PersonalIslandAction a, uint64_t target) {
    PersonalIslandActionMsg m{};
    m.action = static_cast<uint8_t>(a);
    m.target_id = target;
    c.send(serialize_personal_island_action(m), true);
}

// From the hub's harbour landing to the owner's island.
bool ie_go_ashore(EnetClient& c, uint64_t owner, uint64_t island) {
    ie_teleport(c, kIeHarbourLanding);
    // The disembark order waits until the client is seen within 1 unit of the landing, so it is
    // not sent from wherever the player stood before.
    if (!ie_pump(c, 3000, [&] {
            return std::hypot(c.report.last_pos.x - kIeHarbourLanding.x, c.report.last_pos.z - kIeHarbourLanding.z) < 1.0f;
        }))
        return false;
    ie_island_action(c, PersonalIslandAction::Disembark, owner);
    // Both conditions are needed: the region id shows the crossing, and the flag shows that the
    // snapshot carries island data.
    return ie_pump(c, 8000, [&] { return c.report.region_id == island && c.report.last_snapshot.has_personal_island; });
}

// The result points into the client's last snapshot, so use it before pumping again and copy what
// must last longer. Null when the id is not listed.
const IslandBuildingNet* ie_building(const EnetClient& c, uint16_t id) {
    for (const IslandBuildingNet& b : c.report.last_snapshot.personal_island.buildings)
        if (b.id == id) return &b;
    return nullptr;
}

// Looks the same id up in the list of destructible buildings, which carries the flags, part mask
// and hit points that the island's own list is not read for here.
const DestructibleBuildingNet* ie_live(const EnetClient& c, uint16_t id) {
    for (const DestructibleBuildingNet& b : c.report.last_snapshot.destructible_buildings)
        if (b.id == id) return &b;
    return nullptr;
}

// Where the owner's island takes a foundation and a trap: found on a copy of
// the same island made by the same hub code, so the server accepts them too.
struct IePlan {
    Vec3 store{};
    Vec3 trap{};
};

// Searches outward from the spawn point by really placing things on a local copy of the island:
// the first spot that takes the store is kept, then the first later spot that takes the trap. A
// plan with zero positions comes back when nothing fits.
IePlan ie_plan(uint64_t owner) {
    IePlan plan{};
    RegionManager local(0);
    local.local_sandbox = true;
    ArenaSim* isle = local.ensure_personal_island_region(owner, "Rookhold");
    if (isle == nullptr) return plan;
    isle->configure_personal_island(owner, "Rookhold", 0, 0);
    const Vec3 spawn = isle->layout.spawn_pos;
    bool have_store = false, have_trap = false;
    for (int ring = 4; ring <= 20 && !(have_store && have_trap); ++ring) {
        for (int k = 0; k < 16 && !(have_store && have_trap); ++k) {
            // Sixteen directions of 22.5 degrees on rings 2 units apart, from radius 8 (ring 4) to
            // 40 (ring 20).
            const float a = static_cast<float>(k) * 0.3926991f;
            const float r = 2.0f * static_cast<float>(ring);
            const float x = spawn.x + r * std::cos(a), z = spawn.z + r * std::sin(a);
            if (!have_store) {
                IslandRtsCommandMsg m{};
                m.command = static_cast<uint8_t>(IslandRtsCommand::Build);
                m.blueprint = kIeBlueprint;
                m.pos = Vec3{x, 0.0f, z};
                // Refilled for each attempt, so gold never decides whether a spot is accepted.
                uint32_t purse = 1000;
                if (isle->handle_island_rts_command(owner, m, nullptr, &purse)) {
                    plan.store = m.pos;
                    have_store = true;
                }
                // The trap search starts at the next direction, with the store already standing on
                // the local island.
                continue;
            }
            // Keeps the trap at least 9 units from the store, so the two do not share a spot.
            if (std::hypot(x - plan.store.x, z - plan.store.z) < 9.0f) continue;
            const Vec3 at{x, sample_island_rts_terrain_height(&isle->layout, ArenaId::PersonalIsland, x, z), z};
            // Probes for the floor from 1 unit above the terrain and takes the spot when the two
            // heights differ by less than 0.3, so the trap lies on the ground and not on something
            // standing there.
            const float floor = isle->eval_support_floor_y(x, at.y + 1.0f, z, nullptr);
            if (std::isfinite(at.y) && std::fabs(floor - at.y) < 0.3f &&
                isle->place_trap(TrapKind::WallBumper, at, 0.0f, nullptr, true, 0, false, TrapState::Armed, "")) {
                plan.trap = at;
                have_trap = true;
            }
        }
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(have_store && have_trap) << "no place found on the island";
    return plan;
}

// The island the backend keeps before the first visit: its stores and one armed trap.
std::string ie_stored_island(const Vec3& trap) {
    // The vault's 40 gold differs from the wallet's 300, so a mix-up of the two would show. The
    // trap's id is looked for again in the saved text in step 7.
    PersonalIslandStateSave save;
    save.island_id = "isle-e2e-1";
    save.owner_warrior_id = kIeOwnerKey;
    save.vault_gold = 40;
    save.timber = 20;
    save.traps = {IslandTrapRecord{"trap-seed-1", kIeWallBumper, trap.x, trap.y, trap.z, 0.0f, true}};
    return personal_island_state_body(save);
}

bool ie_request_seen(stand_in::StandIn& b, const char* path, std::string& seen) {
    // seen gathers text across calls, so a request picked up by an earlier poll still counts. The
    // cut at 400 characters keeps failure output short, and the path has to lie within it.
    for (const std::string& raw : b.take_raw_requests()) seen += raw.substr(0, 400) + "\n";
    return seen.find(path) != std::string::npos;
}

TEST(IslandEndToEnd, BuildStrikeTrapAndHydrateAgainAfterARestart) {
    test::StandInBackend b;
    ASSERT_TRUE(b.stand_in.start(0, b.internal));
    b.stand_in.set_wallet(kIeOwnerKey, kIeWallet);
    const test::PrivateDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string spool = dir.path + "/spool.jsonl";
    Vec3 built_at{}, trap_at{};
    uint16_t built_id = 0;
    {
        test::Child srv;
        uint16_t port = 0;
        ASSERT_TRUE(test::start_backed_server(b, srv, port, spool)) << srv.out();
        EnetClient owner;
        ASSERT_TRUE(ie_join(b, owner, port, kIeOwnerKey, "Rook", 20101)) << srv.out();
        // Waits for the full wallet before anything is spent, since the later sums count down from
        // it.
        ASSERT_TRUE(ie_pump(owner, 8000, [&] { return owner.report.last_wallet_gold == kIeWallet; }))
            << srv.out() << "wallet " << owner.report.last_wallet_gold << " fetches:\n"
            << [&] {
                   std::string all;
                   for (const std::string& f : b.stand_in.take_fetch_requests()) all += f.substr(0, 300) + "\n";
                   return all;
               }();
        const uint64_t me = owner.report.player_id;
        // The island's id and plan depend on the player id, which is known only after the join;
        // hence the stored island is prepared here and not before the server starts.
        const uint64_t island = personal_island_region_id(me);
        const IePlan plan = ie_plan(me);
        trap_at = plan.trap;
        {
            std::lock_guard<std::mutex> lk(b.stand_in.mu);
            b.stand_in.islands[kIeOwnerKey] = ie_stored_island(plan.trap);
        }

        // 1. Ashore on the island the backend keeps, its trap armed.
        ASSERT_TRUE(ie_go_ashore(owner, me, island)) << srv.out();
        ASSERT_TRUE(ie_pump(owner, 3000, [&] { return owner.report.last_snapshot.personal_island.owner_id == me; }));
        // A reference into the report, valid for these checks because nothing is pumped between
        // them.
        const WorldSnapshotMsg& seen = owner.report.last_snapshot;
        ASSERT_EQ(seen.traps.size(), 1u);
        EXPECT_EQ(seen.traps[0].kind, kIeWallBumper);
        EXPECT_EQ(seen.traps[0].state, static_cast<uint8_t>(TrapState::Armed));
        EXPECT_EQ(seen.personal_island.vault_gold, 40u);

        // 2. A worker trained from the wallet, then a foundation laid; the purse pays both.
        IslandRtsCommandMsg train{};
        train.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
        train.worker_role = static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon);
        owner.send(serialize_island_rts_command(train), true);
        // The stored island has no workers, so a list that is not empty means the order was
        // carried out.
        ASSERT_TRUE(ie_pump(owner, 3000, [&] { return !owner.report.last_snapshot.rts_workers.empty(); })) << srv.out();
        IslandRtsCommandMsg build{};
        build.command = static_cast<uint8_t>(IslandRtsCommand::Build);
        build.blueprint = kIeBlueprint;
        build.pos = plan.store;
        owner.send(serialize_island_rts_command(build), true);
        ASSERT_TRUE(ie_pump(owner, 3000, [&] { return !owner.report.last_snapshot.personal_island.buildings.empty(); }))
            << srv.out();
        // A copy, because the pumps below replace the snapshot. The stored island had no
        // buildings, so the first entry is the new one.
        const IslandBuildingNet laid = owner.report.last_snapshot.personal_island.buildings[0];
        built_id = laid.id;
        built_at = laid.position;
        EXPECT_EQ(laid.construction_stage, 0) << "a foundation";
        ASSERT_NE(ie_live(owner, built_id), nullptr);
        // Bit 0x08 is set while the building is unfinished and must be clear once the stage
        // reaches 1 in step 3.
        EXPECT_NE(ie_live(owner, built_id)->flags & 0x08, 0) << "unfinished";
        const uint32_t after = kIeWallet - kIePeonGold - kIeStoreGold;
        EXPECT_TRUE(ie_pump(owner, 3000, [&] { return owner.report.last_wallet_gold == after; }));
        // The backend's wallet paid the same, once per command.
        uint64_t wallet = 0;
        // Polled, since the backend can learn of the payment after the client does; wallet is
        // declared outside so the failure text shows the last value read.
        EXPECT_TRUE(ie_pump(owner, 5000, [&] { return b.stand_in.wallet_of(kIeOwnerKey, wallet) && wallet == after; }))
            << "backend wallet " << wallet;

        // 3. The worker builds it.
        ASSERT_TRUE(ie_pump(owner, 60000, [&] {
            const IslandBuildingNet* s = ie_building(owner, built_id);
            return s != nullptr && s->construction_stage == 1;
        })) << srv.out();
        ASSERT_NE(ie_live(owner, built_id), nullptr);
        EXPECT_EQ(ie_live(owner, built_id)->flags & 0x08, 0);
        // The starting point for step 4, where any other value counts as a hit.
        EXPECT_EQ(ie_live(owner, built_id)->destructible_value, kBuildingAllPartsIntact);

        // 4. A visitor's blows lower its parts.
        EnetClient visitor;
        // The visitor carries a flanged mace (walls take crushing blows).
        g_ie_others = {&owner, &visitor};
        // Set before the visitor joins, so that the read made for the join already returns the
        // mace.
        b.stand_in.set_answer("/api/internal/player-state-read", 200,
                              R"({"crypt":{"equippedLoadout":1,"buildConfig":{"mainWeapon":4,"offhand":0,"spellElement":0}}})");
        ASSERT_TRUE(ie_join(b, visitor, port, kIeVisitorKey, "Crow", 20102)) << srv.out();
        std::string reads;
        ASSERT_TRUE(ie_pump(visitor, 5000, [&] {
            // Gathered over the polls until a read naming the visitor turns up, which shows the
            // loadout was asked for.
            for (const std::string& f : b.stand_in.take_fetch_requests()) reads += f;
            return reads.find(kIeVisitorKey) != std::string::npos;
        }));
        // The condition is never true, so this simply runs 300 ms, time for the answer to reach
        // the server before the canned reply is removed.
        ie_pump(visitor, 300, [] { return false; });
        b.stand_in.clear_answer("/api/internal/player-state-read");
        ASSERT_TRUE(ie_go_ashore(visitor, me, island)) << srv.out();
        // Copied, so the approach points stay fixed while new snapshots arrive.
        const DestructibleBuildingNet live = *ie_live(visitor, built_id);
        // At each face in turn, facing it (the forward of a yaw t is (-sin t, -cos t)).
        const float hx = live.half_extents.x + 0.9f, hz = live.half_extents.z + 0.9f;
        // The first entry stands on the -z side with yaw pi, so its forward is (0, 1), towards the
        // building; the last stands on the +x side with yaw pi/2 and looks along -x.
        const struct { float dx, dz, yaw; } faces[] = {
            {0.0f, -hz, 3.1415927f}, {0.0f, hz, 0.0f}, {-hx, 0.0f, -1.5707964f}, {hx, 0.0f, 1.5707964f}};
        bool struck = false;
        for (int round = 0; round < 2 && !struck; ++round) {
            for (const auto& f : faces) {
                ie_teleport(visitor, Vec3{live.position.x + f.dx, live.position.y + 0.1f, live.position.z + f.dz}, f.yaw);
                // The yaw goes into every input as well as the teleport; with the default of 0 the
                // visitor would turn away from most faces before striking.
                struck = ie_pump(
                    visitor, 2500,
                    [&] {
                        const DestructibleBuildingNet* d = ie_live(visitor, built_id);
                        // A building missing from the snapshot does not count as struck.
                        return d != nullptr && d->destructible_value != kBuildingAllPartsIntact;
                    },
                    f.yaw, true);
                if (struck) break;
            }
        }
        EXPECT_TRUE(struck)
            << srv.out() << "visitor at " << visitor.report.last_pos.x << "," << visitor.report.last_pos.y << ","
            << visitor.report.last_pos.z << " building " << live.position.x << "," << live.position.y << ","
            << live.position.z;

        // 5. The visitor walks into the trap: it springs, and the backend hears of it.
        ie_teleport(visitor, plan.trap + Vec3{0.0f, 0.05f, 0.0f});
        EXPECT_TRUE(ie_pump(visitor, 5000, [&] {
            const auto& t = visitor.report.last_snapshot.traps;
            // Any state but armed will do here; step 7 and the restart check what it settles into.
            return !t.empty() && t[0].state != static_cast<uint8_t>(TrapState::Armed);
        })) << "visitor at " << visitor.report.last_pos.x << "," << visitor.report.last_pos.y << ","
            << visitor.report.last_pos.z << " trap " << plan.trap.x << "," << plan.trap.y << "," << plan.trap.z;
        std::string requests;
        EXPECT_TRUE(ie_pump(visitor, 5000, [&] {
            return ie_request_seen(b.stand_in, "/api/internal/personal-islands/traps/trigger", requests);
        })) << requests;
        // The visitor leaves the list before it disconnects, so the owner's pumps no longer
        // service it or send inputs for it.
        g_ie_others = {&owner};
        visitor.disconnect(1000);

        // 6. With the visitor gone (an island with an intruder refuses orders away
        // from the war-room table), the owner orders the worker to repair it:
        // whole again, part by part.
        ASSERT_TRUE(ie_pump(owner, 5000, [&] {
            return owner.report.last_snapshot.personal_island.intruder_count == 0;
        })) << "the visitor's body left the island";
        // Guards the index 0 used below to name the worker.
        ASSERT_FALSE(owner.report.last_snapshot.rts_workers.empty());
        IslandRtsCommandMsg mend{};
        mend.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
        mend.order_kind = static_cast<uint8_t>(RtsWorkerTask::Repair);
        mend.building_id = built_id;
        mend.pos = built_at;
        mend.unit_ids = {owner.report.last_snapshot.rts_workers[0].id};
        owner.send(serialize_island_rts_command(mend), true);
        std::string trail;
        // Whole means both the part mask and the hit points are back to full; one alone does not
        // end the wait. A line of state is noted each half second, about twenty over the 10 s, and
        // printed if the repair fails.
        const bool whole = ie_pump_every(
            owner, 10000,
            [&] {
                const DestructibleBuildingNet* d = ie_live(owner, built_id);
                return d != nullptr && d->destructible_value == kBuildingAllPartsIntact &&
                       d->destructible_word == kBuildingMaxHp;
            },
            [&] {
                const WorldSnapshotMsg& s = owner.report.last_snapshot;
                const DestructibleBuildingNet* d = ie_live(owner, built_id);
                char line[256];
                std::snprintf(line, sizeof line, "intruders %u alarm %u task %u parts %08x hp %u\n",
                              s.personal_island.intruder_count,
                              s.personal_island.alarm_raised,
                              s.rts_workers.empty() ? 99 : s.rts_workers[0].task,
                              d ? d->destructible_value : 0u, d ? d->destructible_word : 0u);
                trail += line;
            });
        EXPECT_TRUE(whole) << trail << srv.out();

        // 7. The island is saved with its building constructed and whole, and its trap spent.
        EXPECT_TRUE(ie_pump(owner, 10000, [&] {
            std::lock_guard<std::mutex> lk(b.stand_in.mu);
            const std::string& kept = b.stand_in.islands[kIeOwnerKey];
            // All four must hold in one saved body. With one building and one trap on the island,
            // plain text searches are enough to tell whose fields these are.
            return kept.find("\"constructionStage\":\"constructed\"") != std::string::npos &&
                   kept.find("\"integrityPct\":100") != std::string::npos &&
                   kept.find("\"id\":\"trap-seed-1\",\"trapKind\":\"wall_bumper\"") != std::string::npos &&
                   kept.find("\"armed\":false") != std::string::npos;
        })) << b.stand_in.islands[kIeOwnerKey];
        // The list holds pointers to clients local to this block, so it is emptied before they go
        // out of scope.
        g_ie_others.clear();
        EXPECT_TRUE(test::stop_server(srv, {&owner})) << srv.out();
    }

    // 8. A new server hydrates the same island from the backend: the repaired
    // building, its worker and the spent trap.
    {
        test::Child srv;
        uint16_t port = 0;
        ASSERT_TRUE(test::start_backed_server(b, srv, port, spool)) << srv.out();
        EnetClient owner;
        ASSERT_TRUE(ie_join(b, owner, port, kIeOwnerKey, "Rook", 20101)) << srv.out();
        ASSERT_TRUE(ie_pump(owner, 8000, [&] {
            // 250 again: the restart neither refunds the two purchases nor charges them twice.
            return owner.report.last_wallet_gold == kIeWallet - kIePeonGold - kIeStoreGold;
        })) << "the wallet the backend lowered";
        const uint64_t me = owner.report.player_id;
        ASSERT_TRUE(ie_go_ashore(owner, me, personal_island_region_id(me))) << srv.out();
        ASSERT_TRUE(ie_pump(owner, 3000, [&] { return !owner.report.last_snapshot.personal_island.buildings.empty(); }));
        const IslandBuildingNet& back = owner.report.last_snapshot.personal_island.buildings[0];
        EXPECT_EQ(back.construction_stage, 1);
        // A small tolerance, because the position has been through the saved text and back.
        EXPECT_NEAR(back.position.x, built_at.x, 0.01f);
        EXPECT_NEAR(back.position.z, built_at.z, 0.01f);
        EXPECT_EQ(back.integrity_pct, 100);
        EXPECT_EQ(owner.report.last_snapshot.personal_island.workers.size(), 1u) << "the trained worker";
        // Looked up by the id in this snapshot, not built_id, so the check does not rely on ids
        // surviving a restart.
        ASSERT_NE(ie_live(owner, back.id), nullptr) << "standing with its bodies";
        const std::vector<TrapNet>& traps = owner.report.last_snapshot.traps;
        ASSERT_EQ(traps.size(), 1u) << "the trap across the restart";
        EXPECT_EQ(traps[0].kind, kIeWallBumper);
        // The save holds "armed" as false, and it must come back as spent, not ready to spring
        // again.
        EXPECT_EQ(traps[0].state, static_cast<uint8_t>(TrapState::Spent));
        EXPECT_NEAR(traps[0].pos.x, trap_at.x, 0.01f);
        EXPECT_NEAR(traps[0].pos.z, trap_at.z, 0.01f);
        EXPECT_TRUE(test::stop_server(srv, {&owner})) << srv.out();
    }
    // Stopped last, since both servers use it up to their shutdown.
    b.stand_in.stop();
}

}  // namespace
}  // namespace tw
