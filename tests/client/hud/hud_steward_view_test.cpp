// The steward view as the HUD runs it: a besieged fortress's steward who
// steps away from the war-room table is ejected with the red feed line in
// the same frame; at the table the bar stays.
#include "client/hud/hud_steward_view.h"

#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"
#include "client/input/gameplay_chords.h"
#include "client/hud/corner_readouts.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/rts/rts_view.h"
#include "client/hud/steward_bar.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace tw {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

constexpr const char* kRemoteHost = "isles.example.net";

// The pieces of the application the steward view's HUD takes, with the
// application's starting values, and the feed its lines go to.
struct StewardPieces {
    ClientSession session;
    RtsUiState rts;
    bool rts_view = false;
    bool tome_open = true, pocket_mode = false;
    StewardViewInput steward;
    bool steward_view = false;
    input::Keymap keymap;
    std::deque<FeedEntry> feed;
    operator StewardHudApp() {
        StewardHudApp v{RtsViewApp{session, rts, rts_view}, steward, steward_view, keymap};
        v.tome_open = tome_open;
        v.pocket_mode = pocket_mode;
        v.push_feed = [this](const std::string& text, ImVec4 colour) { hud::push_feed_entry(feed, text, colour); };
        v.release_all_input = [] {};
        v.set_mouse_lock = [](bool) {};  // no window: the pointer calls stay off
        return v;
    }
};

// One set of pieces for the suite, as the application is one.
StewardPieces g_steward_pieces;

TEST(StewardViewHosting, TheBesiegedFortressEjectsAStewardAwayFromTheTable) {
    HudHarness h;
    StewardPieces& a = g_steward_pieces;
    a.tome_open = false;
    a.pocket_mode = false;
    a.session.welcomed = true;
    a.session.server_host = kRemoteHost;  // local play would admit anyone
    a.session.tuning.arena = ArenaId::GuildFortress;
    a.session.current.held = true;
    a.session.current.snapshot.has_personal_island = 1;
    a.session.current.snapshot.fortress_flags = input::kFortressSiege;
    a.session.pred.valid = true;
    a.session.pred.state.guild_id = 9;
    a.feed.clear();
    hud::HudFrame f;
    f.width = h.width();
    f.height = h.height();
    f.arena = ArenaId::GuildFortress;
    for (uint8_t phase : {input::kMoveStateWarTable, input::kMoveStateIdle}) {
        SCOPED_TRACE(int(phase));
        a.steward_view = true;
        a.steward.placement_kind = 12;
        a.steward.marquee.active = true;
        cf::set_phase(a.session.pred.state, phase);
        DrawRecord d;
        for (int frame = 0; frame < 2; ++frame) {  // a window that sizes itself shows from its second frame
            h.new_frame();
            draw_steward_view_for_app(a, f);
            h.end_frame();
            d = h.rendered();
        }
        const bool table = phase == input::kMoveStateWarTable;
        EXPECT_EQ(a.steward_view, table);
        EXPECT_EQ(d.text("ISLAND STEWARD [STAGE 1]") != nullptr, table) << d.all_texts();
        EXPECT_EQ(a.feed.empty(), table);
        if (!table) {
            EXPECT_EQ(a.feed.front().text, steward::kEjectLine);
            EXPECT_FLOAT_EQ(a.feed.front().colour.y, 0.34f);
            EXPECT_EQ(a.steward.placement_kind, -1);
            EXPECT_FALSE(a.steward.marquee.active);
        }
    }
    // An unauthorised steward (no guild) is dropped without a line.
    a.feed.clear();
    a.steward_view = true;
    a.session.pred.state.guild_id = 0;
    h.new_frame();
    draw_steward_view_for_app(a, f);
    h.end_frame();
    EXPECT_FALSE(a.steward_view);
    EXPECT_TRUE(a.feed.empty());
    a.session.welcomed = a.session.current.held = a.session.pred.valid = false;
    a.session.server_host = ClientSession{}.server_host;
    a.session.tuning.arena = ReraTuning{}.arena;
    a.session.current.snapshot = WorldSnapshotMsg{};
    a.session.pred.state = CombatantState{};
    a.steward = StewardViewInput{};
}

// The siege that ejects a steward away from the table is the one the
// command view's entry reads: the fortress flags' siege while the standard
// is not retaken, or raiders ashore on the island, each with a held
// snapshot. A retaken standard and a quiet island keep the bar.
TEST(StewardViewHosting, RaidersAshoreEjectAsTheSiegeFlagDoes) {
    HudHarness h;
    StewardPieces& a = g_steward_pieces;
    a.tome_open = false;
    a.pocket_mode = false;
    a.session.welcomed = true;
    a.session.server_host = kRemoteHost;
    a.session.tuning.arena = ArenaId::GuildFortress;
    a.session.pred.valid = true;
    a.session.pred.state.guild_id = 9;
    cf::set_phase(a.session.pred.state, input::kMoveStateIdle);
    hud::HudFrame f;
    f.width = h.width();
    f.height = h.height();
    f.arena = ArenaId::GuildFortress;
    struct Case {
        const char* name;
        uint8_t fortress_flags;
        uint8_t raiders;
        bool ejected;
    };
    const Case cases[] = {
        {"the flags' siege", input::kFortressSiege, 0, true},
        {"raiders ashore", 0, 1, true},
        {"raiders ashore, standard retaken", input::kFortressSiege | input::kFortressSiegeCleared, 1, true},
        {"standard retaken", input::kFortressSiege | input::kFortressSiegeCleared, 0, false},
        {"no siege", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.session.current.held = true;
        a.session.current.snapshot.has_personal_island = 1;
        a.session.current.snapshot.fortress_flags = c.fortress_flags;
        a.session.current.snapshot.personal_island.intruder_count = c.raiders;
        a.steward_view = true;
        a.feed.clear();
        h.new_frame();
        draw_steward_view_for_app(a, f);
        h.end_frame();
        EXPECT_EQ(a.steward_view, !c.ejected);
        ASSERT_EQ(a.feed.size(), c.ejected ? 1u : 0u);
        if (c.ejected) EXPECT_EQ(a.feed.front().text, steward::kEjectLine);
        EXPECT_EQ(fortress_siege_active(a.session), c.ejected) << "the command view reads the same siege";
    }
    a.feed.clear();
    a.session.welcomed = a.session.current.held = a.session.pred.valid = false;
    a.session.server_host = ClientSession{}.server_host;
    a.session.tuning.arena = ReraTuning{}.arena;
    a.session.current.snapshot = WorldSnapshotMsg{};
    a.session.pred.state = CombatantState{};
    a.steward = StewardViewInput{};
    a.steward_view = false;
}

// The ring colour's vertices within `reach` of a screen point.
size_t ring_vertices_near(const DrawRecord& d, ImVec2 at, float reach) {
    size_t n = 0;
    for (const ImDrawVert& v : d.solid) {
        const hud::test::Rgba c = hud::test::unpack(v.col);
        if (c != hud::test::Rgba{84, 238, 152, 235}) continue;
        if (std::hypot(v.pos.x - at.x, v.pos.y - at.y) <= reach) ++n;
    }
    return n;
}

// A ring of 16 px rounds each selected worker, 0.35 m above its feet as the
// world frame's view-projection puts it; a worker not selected, or one whose
// clip w is at or below 0.05, gets none. The drag box spans its two corners
// whichever way it was dragged. With nothing selected there is no ring.
TEST(StewardViewHosting, RingsRoundTheSelectedWorkersAndTheBoxSpansTheDrag) {
    HudHarness h;
    StewardPieces& a = g_steward_pieces;
    a.tome_open = false;
    a.pocket_mode = false;
    a.session.welcomed = true;
    a.session.server_host = kRemoteHost;
    a.session.player_id = 41;
    a.session.tuning.arena = ArenaId::PersonalIsland;
    a.session.current.held = true;
    WorldSnapshotMsg& snap = a.session.current.snapshot;
    snap.has_personal_island = 1;
    snap.personal_island.owner_id = 41;
    // Clip w is the world z: a worker's depth decides whether it is shown.
    const auto worker = [](uint16_t id, Vec3 p) {
        IslandWorkerNet w;
        w.id = id;
        w.position = p;
        return w;
    };
    snap.personal_island.workers = {worker(1, {0.4f, 0.1f, 2.0f}), worker(2, {-0.5f, 0.0f, 2.0f}),
                                    worker(3, {0.01f, -0.35f, 0.05f}), worker(4, {0.0f, -0.35f, 0.06f})};
    StewardHudApp app = a;
    app.view_proj = Mat4::identity();
    app.view_proj[11] = 1.0f;
    app.view_proj[15] = 0.0f;
    hud::HudFrame f;
    f.width = h.width();
    f.height = h.height();
    f.arena = ArenaId::PersonalIsland;
    const float W = f.width, H = f.height;
    const ImVec2 first(0.6f * W, (0.5f - 0.1125f) * H), second(0.375f * W, 0.4125f * H);
    const ImVec2 fourth(0.5f * W, 0.5f * H);
    const auto run = [&] {
        a.steward_view = true;
        h.new_frame();
        draw_steward_view_for_app(app, f);
        h.end_frame();
        return h.rendered();
    };

    a.steward.selected_workers = {1, 3, 4};
    a.steward.marquee = {true, 300.0f, 200.0f, 100.0f, 120.0f};
    const DrawRecord d = run();
    ASSERT_TRUE(a.steward_view) << "the owner's island keeps the view";
    EXPECT_GT(ring_vertices_near(d, first, 18.5f), 10u) << "the first selected worker's ring";
    EXPECT_EQ(ring_vertices_near(d, first, 14.0f), 0u) << "a ring, not a disc, of radius 16";
    EXPECT_GT(ring_vertices_near(d, fourth, 18.5f), 10u) << "clip w 0.06 is shown";
    EXPECT_EQ(ring_vertices_near(d, second, 18.5f), 0u) << "a worker not selected";
    EXPECT_EQ(ring_vertices_near(d, ImVec2(-1.0e4f, -1.0e4f), 1.0e9f),
              ring_vertices_near(d, first, 18.5f) + ring_vertices_near(d, fourth, 18.5f))
        << "clip w 0.05 is not shown";
    const hud::test::DrawnShape* fill = d.shape(hud::test::Rgba{84, 238, 152, 34});
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->min.x, 100.0f, 0.5f);
    EXPECT_NEAR(fill->min.y, 120.0f, 0.5f);
    EXPECT_NEAR(fill->max.x, 300.0f, 0.5f);
    EXPECT_NEAR(fill->max.y, 200.0f, 0.5f);
    EXPECT_NE(d.shape(hud::test::Rgba{84, 238, 152, 220}), nullptr) << "the box's outline";

    a.steward.selected_workers.clear();
    a.steward.marquee.active = false;
    run();
    const DrawRecord none = run();  // the bar sizes itself over its first frames
    EXPECT_EQ(ring_vertices_near(none, ImVec2(-1.0e4f, -1.0e4f), 1.0e9f), 0u);
    EXPECT_EQ(none.shape(hud::test::Rgba{84, 238, 152, 34}), nullptr);
    EXPECT_NE(none.text_containing("Selected: 0"), nullptr) << none.all_texts();

    a.steward_view = false;
    a.session.welcomed = a.session.current.held = false;
    a.session.server_host = ClientSession{}.server_host;
    a.session.player_id = 0;
    a.session.tuning.arena = ReraTuning{}.arena;
    snap = WorldSnapshotMsg{};
    a.steward = StewardViewInput{};
}

// The island command authority that the steward bar and the command view
// share, one case per rule and its near miss.
TEST(IslandCommandAuthority, ByArenaOwnerGuildAndLocalPlay) {
    constexpr uint64_t kMe = 41, kOther = 42;
    struct Case {
        const char* name;
        bool local;
        ArenaId arena;
        bool own_valid;
        uint32_t guild;
        bool held;
        uint64_t owner;
        bool allowed;
    };
    const Case cases[] = {
        {"own island", false, ArenaId::PersonalIsland, true, 0, true, kMe, true},
        {"unowned island", false, ArenaId::PersonalIsland, true, 0, true, 0, true},
        {"another's island", false, ArenaId::PersonalIsland, true, 7, true, kOther, false},
        {"island before a snapshot", false, ArenaId::PersonalIsland, true, 0, false, 0, false},
        {"fortress, in a guild", false, ArenaId::GuildFortress, true, 7, true, kOther, true},
        {"fortress, no guild", false, ArenaId::GuildFortress, true, 0, true, 0, false},
        {"fortress, no own warrior", false, ArenaId::GuildFortress, false, 7, true, 0, false},
        {"fortress before a snapshot", false, ArenaId::GuildFortress, true, 7, false, 0, true},
        {"hub", false, ArenaId::GraveyardHub, true, 7, true, kMe, false},
        {"local play, another's island", true, ArenaId::PersonalIsland, false, 0, false, kOther, true},
        {"local play, fortress without a guild", true, ArenaId::GuildFortress, false, 0, false, 0, true},
        {"local play, hub", true, ArenaId::GraveyardHub, false, 0, false, 0, true},
        {"local play, open ocean", true, ArenaId::OpenOcean, true, 7, true, kMe, false},
    };
    for (const Case& c : cases) {
        IslandCommandFacts f;
        f.local_play = c.local;
        f.arena = c.arena;
        f.own_valid = c.own_valid;
        f.own_guild = c.guild;
        f.snapshot_held = c.held;
        f.island_owner = c.owner;
        f.player_id = kMe;
        EXPECT_EQ(may_command_island(f), c.allowed) << c.name;
    }
}

// The bar's figures come from the island record's named slots, and its
// stock line shows each where it belongs; authorisation follows the owner.
TEST(StewardViewHosting, TheBarReadsEachFigureFromItsNamedSlot) {
    StewardPieces& a = g_steward_pieces;
    a.session.welcomed = true;
    a.session.server_host = kRemoteHost;
    a.session.player_id = 41;
    a.session.tuning.arena = ArenaId::PersonalIsland;
    a.session.current.held = true;
    WorldSnapshotMsg& snap = a.session.current.snapshot;
    snap.has_personal_island = 1;
    PersonalIslandNet& isle = snap.personal_island;
    isle.owner_id = 41;
    isle.tech_stage = 2;
    isle.dueling_ring_law = 0;
    isle.alarm_raised = 1;
    isle.starter_mine_iron = 11;
    isle.timber = 22;
    isle.cut_stone = 33;
    isle.iron = 44;
    isle.vault_gold = 555;
    isle.worker_count = 3;
    isle.worker_supply_cap = 9;
    const steward::BarView v = steward_bar_view(a, false);
    EXPECT_EQ(v.stage, 2);
    EXPECT_EQ(v.ring_mode, 0) << "the ring law, not the alarm";
    EXPECT_EQ(steward::steward_stock_line(v),
              "| Timber: 22  Stone: 33  Iron: 44 (Vein: 11)  Vault: 555g  Supply: 3/9  Selected: 0");
    EXPECT_TRUE(steward_authorized(a));
    isle.owner_id = 42;
    EXPECT_FALSE(steward_authorized(a));
    a.session.server_host = "127.0.0.1";
    EXPECT_TRUE(steward_authorized(a)) << "a loopback host is local play";
    a.session.server_host = kRemoteHost;
    a.session.current.held = false;
    isle.owner_id = 41;
    EXPECT_FALSE(steward_authorized(a)) << "no snapshot, no steward";
    a.session.welcomed = false;
    a.session.server_host = ClientSession{}.server_host;
    a.session.player_id = 0;
    a.session.tuning.arena = ReraTuning{}.arena;
    snap = WorldSnapshotMsg{};
}

}  // namespace
}  // namespace tw
