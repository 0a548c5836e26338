// The command view's overlay drawn through the harness over a small snapshot:
// which workers get a ring and a bar, the carried-goods label, the drag box's
// 6 px rule, the resource bar and the tactical map's title.
#include "client/hud/hud_rts_overlay.h"

#include "client/hud/support/hud_harness.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

namespace tw::hud {
namespace {

using test::DrawRecord;
using test::HudHarness;
using test::Rgba;

constexpr Rgba kRing{58, 248, 112, 235}, kBarFill{62, 236, 108, 240}, kBoxFill{46, 228, 98, 42};

// The pieces of the application the overlay reads, held as the shell holds them.
struct OverlayPieces {
    ClientSession session;
    RtsUiState rts;
    bool rts_view = false;
    bool tome_open = true;
    bool auto_server = true;
    input::Keymap keymap;
    struct {
        struct {
            Mat4 view_proj = Mat4::identity();
        } matrices;
    } world;
};

RtsOverlayApp overlay_app(OverlayPieces& a) {
    RtsOverlayApp o{RtsViewApp{a.session, a.rts, a.rts_view}, a.keymap};
    o.tome_open = a.tome_open;
    o.view_proj = a.world.matrices.view_proj;
    o.auto_server = a.auto_server;
    o.push_feed = [](const std::string&, ImVec4) {};
    o.release_all_input = [] {};
    o.set_mouse_lock = [](bool) {};  // no window: the pointer calls stay off
    return o;
}

struct OverlayRun {
    HudHarness h;
    OverlayPieces a;
    OverlayRun() {
        a.tome_open = false;
        a.session.welcomed = true;
        a.session.tuning.arena = ArenaId::PersonalIsland;
        a.session.current.held = true;
        a.rts.rig.active = true;
        Mat4 vp = Mat4::identity();
        vp.m[0] = vp.m[5] = vp.m[10] = 0.1f;  // 10 m to the edge of the view
        a.world.matrices.view_proj = vp;
        WorldSnapshotMsg& s = a.session.current.snapshot;
        s.has_personal_island = 1;
        for (int i = 0; i < 2; ++i) {
            RtsWorkerSnapshotNet w;
            w.id = static_cast<uint16_t>(7 + i);
            w.entity_id = 100 + i;
            s.rts_workers.push_back(w);
            IslandWorkerNet iw;  // the selectable side of the same worker
            iw.id = w.id;
            iw.entity_id = w.entity_id;
            s.personal_island.workers.push_back(iw);
            CombatantState c;
            c.entity_id = w.entity_id;
            c.pos = Vec3{i == 0 ? -3.0f : 3.0f, 0.0f, 0.0f};
            c.hp = i == 0 ? 100.0f : 99.5f;  // selected at full health; unselected at 99.5 %
            cf::set_phase(c, 0);
            s.combatants.push_back(c);
        }
        a.rts.selection.selection = {7};
    }
    ~OverlayRun() {
        a.session.welcomed = a.session.current.held = false;
        a.session.current.snapshot = WorldSnapshotMsg{};
        a.rts = RtsUiState{};
    }
    DrawRecord frame() {
        for (int i = 0; i < 2; ++i) {  // windows that size themselves show from their second frame
            h.new_frame();
            draw_rts_overlay(overlay_app(a), h.width(), h.height());
            h.end_frame();
        }
        return h.rendered();
    }
    static size_t shapes_of(const DrawRecord& d, Rgba c) {
        size_t n = 0;
        for (const auto& s : d.shapes) n += s.colour == c;
        return n;
    }
};

TEST(RtsOverlay, RingsBarsLabelsAndBox) {
    OverlayRun r;
    DrawRecord d = r.frame();
    EXPECT_EQ(OverlayRun::shapes_of(d, kRing), 1u) << "the selected worker only";
    EXPECT_EQ(OverlayRun::shapes_of(d, kBarFill), 1u) << "a whole, unselected worker at 99.5 % has no bar";
    const test::DrawnShape* bar = d.shape(kBarFill);
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(bar->max.x, r.h.width() / 2) << "over the left worker";
    EXPECT_NE(d.text("Homestead Tactical Map"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Timber: 0"), nullptr);
    EXPECT_EQ(d.text_containing(" x"), nullptr) << "no cargo, no label";

    // A carried count with its kind shows the label; a kind with count 0 does not.
    r.a.session.current.snapshot.rts_workers[1].cargo = 1;
    r.a.session.current.snapshot.rts_workers[1].worker_byte = 3;
    r.a.session.current.snapshot.rts_workers[0].cargo = 2;
    d = r.frame();
    EXPECT_NE(d.text("Timber x3"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Stone x"), nullptr);

    // The drag box appears once the pointer has moved 6 px.
    rts::MarqueeBox& m = r.a.rts.marquee;
    m.active = true;
    m.x0 = m.y0 = 300.0f;
    m.x1 = m.y1 = 304.0f;  // 5.7 px away
    EXPECT_EQ(OverlayRun::shapes_of(r.frame(), kBoxFill), 0u);
    m.x1 = 306.0f;
    m.y1 = 300.0f;  // 6 px
    EXPECT_EQ(OverlayRun::shapes_of(r.frame(), kBoxFill), 1u);

    // A selection id that is no longer selectable is pruned in the frame.
    r.a.rts.selection.selection = {8, 99, 7};
    r.frame();
    EXPECT_EQ(r.a.rts.selection.selection, (std::vector<uint16_t>{8, 7}));
}

// With the view closed, a warrior at the island's command table sees the
// prompt with the keys bound now, not the default ones.
TEST(RtsOverlay, TheWarTablePromptShowsTheBoundKey) {
    OverlayRun r;
    r.a.rts.rig.active = false;
    r.a.session.pred.valid = true;
    r.a.session.pred.state.pos = Vec3{-3.4f, 0.0f, 11.6f};
    const input::Keymap saved = r.a.keymap;
    r.a.keymap.set_binding(input::GameActionId::Interact, input::BindSlot::Primary, input::key_chord(6));  // F
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("[F] Open Command Table (Command View [O])"), nullptr) << d.all_texts();
    r.a.keymap.set_binding(input::GameActionId::Interact, input::BindSlot::Primary, input::key_chord(8));  // H
    d = r.frame();
    EXPECT_NE(d.text("[H] Open Command Table (Command View [O])"), nullptr) << d.all_texts();
    r.a.keymap = saved;
    r.a.session.pred.valid = false;
    r.a.session.pred.state = CombatantState{};
}

}  // namespace
}  // namespace tw::hud
