// End-to-end over the real server: a player goes ashore on the own island
// (from the hub's harbour landing), hires a worker and orders it with the
// client's own smart order; and a foundation the client refuses is sent
// anyway, so that the server's refusal can be compared with the client's.
#include "client_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/world/world_requests.h"
#include "client/rts/rts_orders.h"
#include "client/rts/rts_placement.h"
#include "client/rts/rts_selection.h"
#include "client/session/session.h"
#include "shared/collision/island_building_obstacles.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ground_queries.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr Vec3 kRiHarbourLanding{4.4f, 0.02f, 78.4f};
constexpr uint8_t kRiRisingPhase = 12, kRiDeadPhase = 11;
constexpr uint8_t kRiDisembark = 0;

// The player's session, polled on the test's thread.
struct IslandPlayer {
    ClientSession s;
    std::vector<ChatRelayMsg> system_lines;

    bool start(uint16_t port) {
        s.player_name = "Ann";
        s.hooks.on_chat_relay = [this](const ChatRelayMsg& m) {
            if (m.channel == ChatChannel::System) system_lines.push_back(m);
        };
        if (!init_session_host(s)) return false;
        start_connection_to(s, "127.0.0.1", port, false);
        return true;
    }
    ~IslandPlayer() { shutdown_session(s); }

    // Polls until `done` holds or `timeout_s` passes.
    bool pump_until(double timeout_s, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        while (std::chrono::steady_clock::now() < deadline) {
            s.clock += 0.005;
            poll_network(s, 0.005);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const CombatantState* me() const {
        if (!s.current.held) return nullptr;
        for (const CombatantState& c : s.current.snapshot.combatants)
            if (c.entity_id == s.entity_id) return &c;
        return nullptr;
    }

    void send_rts(const IslandRtsCommandMsg& m) { send_message(s, serialize_island_rts_command(m), true); }

    // Welcomed in the hub, standing, then ashore on the own island.
    void go_ashore() {
        ASSERT_TRUE(pump_until(10.0, [&] { return s.welcomed && me() != nullptr; })) << "no welcome";
        ASSERT_TRUE(pump_until(20.0, [&] {
            const CombatantState* c = me();
            return c != nullptr && cf::phase_u8(*c) != kRiRisingPhase && cf::phase_u8(*c) != kRiDeadPhase;
        })) << "still rising";
        AdminTuningMsg tp;
        tp.command = static_cast<uint8_t>(AdminCommand::Teleport);
        tp.teleport_pos = kRiHarbourLanding;
        send_message(s, serialize_admin(tp), true);
        ASSERT_TRUE(pump_until(10.0, [&] {
            const CombatantState* c = me();
            return c != nullptr && std::hypot(c->pos.x - kRiHarbourLanding.x, c->pos.z - kRiHarbourLanding.z) < 1.5f;
        })) << "not at the landing";
        PersonalIslandActionMsg go;
        go.action = kRiDisembark;
        go.target_id = s.player_id;
        send_personal_island_action(s, go);
        ASSERT_TRUE(pump_until(15.0, [&] {
            return s.welcomed && session_current_arena(s) == ArenaId::PersonalIsland && me() != nullptr;
        })) << "not ashore: at " << (me() != nullptr ? me()->pos.x : 0.0f) << ","
             << (me() != nullptr ? me()->pos.y : 0.0f) << "," << (me() != nullptr ? me()->pos.z : 0.0f)
             << " phase " << (me() != nullptr ? int(cf::phase_u8(*me())) : -1) << " arena "
             << int(session_current_arena(s));
    }
};

TEST(ClientRtsE2E, AnOrderMovesAWorkerOnTheOwnIsland) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    IslandPlayer ann;
    ASSERT_TRUE(ann.start(srv.port));
    ann.go_ashore();
    if (HasFatalFailure()) return;
    // A peon to command. The card's hire slot stays disabled here (the
    // snapshot shows no gold; the sandbox purse is the server's), so the
    // hire is sent as the enabled slot would send it.
    rts::CommandCardSlot hire_slot;
    hire_slot.action = rts::CardAction::HirePeon;
    hire_slot.enabled = true;
    const rts::CardOutcome hire = rts::execute_card_slot_action(hire_slot, false, {});
    ASSERT_EQ(hire.commands.size(), 1u);
    ann.send_rts(hire.commands[0]);
    std::vector<rts::SelectableUnitView> units;
    ASSERT_TRUE(ann.pump_until(10.0, [&] {
        units = rts::collect_selectable_units(&ann.s.current.snapshot);
        return !units.empty();
    })) << "no worker hired";
    const rts::SelectableUnitView worker = units.front();
    // A right click 6 m from the worker toward the island's middle, through the client's smart order.
    const Vec3 to_middle = Vec3{0.0f, 0.0f, 4.0f} - worker.position;
    const float d = std::hypot(to_middle.x, to_middle.z);
    ASSERT_GT(d, 0.1f);
    Vec3 ground = worker.position + Vec3{to_middle.x / d * 6.0f, 0.0f, to_middle.z / d * 6.0f};
    ground.y = sample_island_rts_terrain_height(ann.s.level.layout_present ? &ann.s.level.layout : nullptr,
                                                ArenaId::PersonalIsland, ground.x, ground.z);
    rts::SmartOrderContext ctx;
    ctx.snapshot = &ann.s.current.snapshot;
    ctx.selection = {worker.id};
    ctx.own_entity = ann.s.entity_id;
    ctx.player_id = ann.s.player_id;
    const rts::CardOutcome order = rts::issue_smart_order(ctx, ground, rts::kGroundOrderNone);
    ASSERT_EQ(order.commands.size(), 1u);
    ann.send_rts(order.commands[0]);
    const float start = std::hypot(worker.position.x - ground.x, worker.position.z - ground.z);
    float now = start;
    EXPECT_TRUE(ann.pump_until(12.0, [&] {
        for (const rts::SelectableUnitView& u : rts::collect_selectable_units(&ann.s.current.snapshot))
            if (u.id == worker.id) now = std::hypot(u.position.x - ground.x, u.position.z - ground.z);
        return now < start - 2.0f;
    })) << "the worker stayed " << now << " m from the order point (was " << start << ")";
}

TEST(ClientRtsE2E, ARefusedFoundationShowsTheSameReasonOnBothSides) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    IslandPlayer ann;
    ASSERT_TRUE(ann.start(srv.port));
    ann.go_ashore();
    if (HasFatalFailure()) return;
    const ProcgenLayout* layout = ann.s.level.layout_present ? &ann.s.level.layout : nullptr;
    const auto height = [layout](float x, float z) {
        return sample_island_rts_terrain_height(layout, ArenaId::PersonalIsland, x, z);
    };
    // Sites the client's preview refuses: far out at sea, and on the shore line.
    struct Site {
        Vec3 ground;
        uint8_t kind;
    };
    const Site sites[] = {{{0.0f, 0.0f, 60.0f}, 0}, {{0.0f, 0.0f, -27.0f}, 1}, {{27.0f, 0.0f, 4.0f}, 2},
                          {{-27.0f, 0.0f, 4.0f}, 6}, {{0.0f, 0.0f, 35.0f}, 1}};
    std::vector<std::string> compared;
    for (const Site& site : sites) {
        rts::PlacementState st;
        st.active = true;
        st.kind = site.kind;
        st.ground = site.ground;
        st.ground.y = height(site.ground.x, site.ground.z);
        st.ground_known = true;
        rts::CommandCardContext rich;
        rich.timber = rich.cut_stone = rich.iron = rich.gold = 1000;
        rts::preview_placement(st, ArenaId::PersonalIsland, rich,
                               collect_island_building_obstacles(ArenaId::PersonalIsland, ann.s.level.desc.seed,
                                                                 ann.s.current.snapshot.destructible_buildings, 0),
                               height, 0.0f);
        if (st.valid) continue;  // the shore site may be buildable on this island's seed
        const std::string client_says = rts::placement_reject_reason_label(st.reason);
        // What a click would have sent, sent anyway.
        IslandRtsCommandMsg build;
        build.command = static_cast<uint8_t>(IslandRtsCommand::Build);
        build.blueprint = st.kind;
        build.pos = st.position;
        build.yaw = st.yaw;
        ann.system_lines.clear();
        ann.send_rts(build);
        ASSERT_TRUE(ann.pump_until(5.0, [&] { return !ann.system_lines.empty(); }))
            << "the server said nothing; the client said " << client_says;
        EXPECT_EQ(ann.system_lines.front().text, client_says);
        compared.push_back(client_says);
    }
    ASSERT_FALSE(compared.empty());
    EXPECT_EQ(compared.front(), "Outside Buildable Island Grounds");
    std::printf("[rts-e2e] reasons compared:");
    for (const std::string& r : compared) std::printf(" \"%s\"", r.c_str());
    std::printf("\n");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Pixels of the command view's window colour (22, 19, 17 over the lobby's
// clear colour) in a rectangle of the screenshot.
int card_coloured(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) {
        return std::abs(p[0] - 22) <= 3 && std::abs(p[1] - 19) <= 3 && std::abs(p[2] - 17) <= 3;
    });
}

TEST(ClientRtsWindow, TheCommandViewDrawsItsCardBarAndMap) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_rts_hud_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "rts.png").string();
    // Shift+M enters the command view in the sandbox hub; B opens the build page.
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "110", "--target-fps", "60",
         "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", "10:click;20:shift_down;22:key:M;26:shift_up;50:key:B;90:wait"}}, home);
    test::PngImage img;
    std::string why;
    const bool read = test::read_stored_png(test::read_whole_file(shot), img, why);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("rts=1 page=1"), std::string::npos) << r.out;
    ASSERT_TRUE(read) << why;
    const int W = img.width, H = img.height;
    EXPECT_GT(card_coloured(img, W - 260, H - 250, W - 14, H - 14), 10000) << "the 3x3 card";
    EXPECT_GT(card_coloured(img, 14, H - 204, 206, H - 14), 1500) << "the tactical map's frame";
    EXPECT_GT(card_coloured(img, W / 2 - 200, 10, W / 2 + 200, 40), 3000) << "the resource bar";
    EXPECT_LT(card_coloured(img, 0, 60, W / 3, H / 3), 50) << "nothing of it elsewhere";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Pixels that turned the placement ghost's red between two captures of the
// same command view: changed by more than 24 in a channel and now clearly red.
int ghost_red_pixels(const test::PngImage& before, const test::PngImage& after) {
    int n = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const uint8_t* a = after.at(x, y);
            const uint8_t* b = before.at(x, y);
            bool changed = false;
            for (int c = 0; c < 3; ++c) changed = changed || std::abs(a[c] - b[c]) > 24;
            if (changed && a[0] > a[1] + 60 && a[0] > a[2] + 60) ++n;
        }
    return n;
}

TEST(ClientRtsWindow, ThePlacementGhostIsDrawnInTheWorld) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_rts_ghost_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    // In the sandbox hub: the pointer clear of the command view's panels;
    // Shift+M opens the view; once it has settled overhead, one capture of
    // it, then one once the ghost of a Harbor Store placed under the pointer
    // is drawn. The hub holds no stores, so the site is never valid
    // (unaffordable where it is accepted) and the ghost is red.
    const std::string script =
        "2:click;4:mouse:290,130;5:shift_down;6:key:M;7:shift_up;8:await:overhead;10:capture;12:place:0;"
        "13:await:ghost;15:capture;17:wait;18:quit";
    const pid_t pid = test::start_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--gfx-tier", "0",
                                          "--window", "640x360", "--capture-at", "900,901,902", "--exit-after-frames",
                                          "5000", "--target-fps", "60"},
                                         {{"TW_INPUT_SCRIPT", script}}, home);
    // A score of frames of the hub: seconds each under the sanitizer on a
    // loaded machine.
    const test::RunResult r = test::wait_client(pid, home, 540);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("after=place:0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rts=1 page=0 placing=1 ghost=1 valid=0"), std::string::npos) << r.out;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    test::PngImage before, after;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_0.png").string()), before, why)) << why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_1.png").string()), after, why)) << why;
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    const int red = ghost_red_pixels(before, after);
    EXPECT_GT(red, 150) << "the ghost's red pixels: " << red;
    std::printf("[rts-ghost] %d red ghost pixels of %d\n", red, after.width * after.height);
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw
