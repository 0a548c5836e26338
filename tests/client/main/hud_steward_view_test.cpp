// The steward view as the HUD runs it: a besieged fortress's steward who
// steps away from the war-room table is ejected with the red feed line in
// the same frame; at the table the bar stays.
#include "client/main/hud_steward_view.h"

#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"
#include "client/input/gameplay_chords.h"
#include "client/main/client_app.h"
#include "client/windows/steward_bar.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

TEST(StewardViewHosting, TheBesiegedFortressEjectsAStewardAwayFromTheTable) {
    HudHarness h;
    ClientApp& a = g_app;
    a.qa_act_drive = true;
    a.tome_open = false;
    a.pocket_mode = false;
    a.session.welcomed = true;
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
    a.session.tuning.arena = ReraTuning{}.arena;
    a.session.current.snapshot = WorldSnapshotMsg{};
    a.session.pred.state = CombatantState{};
    a.steward = StewardViewInput{};
    a.qa_act_drive = false;
}

}  // namespace
}  // namespace tw
